#pragma once

#include "store/palettes.h"

#include <QString>
#include <QWidget>

#include <span>
#include <string_view>

/// One colour on offer: the value the setting stores and the colour it is shown in.
struct Swatch
{
    std::string_view id;
    Rgb color;
};

/// A row of colour circles, one per option, the selected one ringed in the accent colour.
/// A click selects a circle and reports its id.
class Swatches : public QWidget
{
    Q_OBJECT

public:
    Swatches(std::span<const Swatch> options, QWidget* parent = nullptr);

    /// The id of the ringed option; no option is ringed when it matches none.
    QString selection() const { return selection_; }
    void setSelection(const QString& id);

    int count() const { return int(options_.size()); }
    QString id(int index) const;
    /// The circle of option `index`, which is also where it takes clicks.
    QRectF circle(int index) const;
    /// What hovering over option `index` shows: its id with a capital first letter.
    QString tip(int index) const;

    QSize sizeHint() const override;

    static constexpr double diameter = 18, spacing = 6, ringGap = 3, ringWidth = 2;

signals:
    /// The user chose option `id`.
    void chosen(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int optionAt(QPointF point) const;

    std::span<const Swatch> options_;
    QString selection_;
};
