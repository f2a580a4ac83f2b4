#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

/// `a` moved `t` (0…1) of the way towards `b`.
QColor mix(const QColor& a, const QColor& b, double t);
/// The colour of text that explains rather than labels (blurbs, footers, slider ends), from the
/// window's palette so it reads in light and dark colour schemes.
QColor secondaryText(const QPalette& palette);
/// A font `steps` points larger (or smaller) than `font`.
QFont resized(QFont font, double steps);

/// A group of form rows on one rounded panel, with a thin line between rows, as desktop settings
/// dialogs show related settings together.
class FormSection : public QWidget
{
    Q_OBJECT

public:
    explicit FormSection(QWidget* parent = nullptr);

    void addRow(QWidget* row);

    static constexpr double cornerRadius = 10;
    /// Where a row's label starts, and so where the line between rows starts.
    static constexpr int inset = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// One row of a form: the label on the left and the control on the right, vertically centred.
/// A row without a label gives its control the whole width.
class FormRow : public QWidget
{
    Q_OBJECT

public:
    FormRow(const QString& label, QWidget* control, QWidget* parent = nullptr);

    static constexpr int minimumHeight = 42;
};
