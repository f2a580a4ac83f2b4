#pragma once

#include <QString>
#include <QWidget>

/// A line of handwriting on a card-coloured panel, in the font the `font` setting names, so the
/// choice can be seen before a card is written with it.
class HandwritingPreview : public QWidget
{
    Q_OBJECT

public:
    explicit HandwritingPreview(const QString& fontName, QWidget* parent = nullptr);

    QString fontName() const { return fontName_; }
    void setFontName(const QString& fontName);
    /// The font the sample is written in.
    QFont sampleFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double sampleSize = 24, padding = 12, cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fontName_;
};
