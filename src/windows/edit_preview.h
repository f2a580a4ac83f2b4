#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

/// The small card at the top of the Caption & Note window: the photo cropped to a square over a
/// strip with the caption in handwriting, on print paper with a soft shadow, so the caption can
/// be seen as it is typed.
///
/// Sizes are the window's points (logical pixels); the handwriting is sized in the same unit so
/// the caption fits its strip as it will on the card.
class EditPreview : public QWidget
{
    Q_OBJECT

public:
    EditPreview(const QImage& image, const QString& fontName, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    /// Writes `caption` on the strip (an empty one leaves the strip blank).
    void setCaption(const QString& caption);
    /// The font the caption is written in now: the handwriting at `captionSize`, made smaller
    /// (to no less than half) while the caption is wider than the strip.
    QFont captionFont() const;

    static constexpr int pictureSide = 112, stripHeight = 30, pad = 7;
    static constexpr double captionSize = 16;

    QSize sizeHint() const override { return {pad + pictureSide + pad, pad + pictureSide + stripHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QString fontName_;
    QString caption_;
};

/// A handwriting font whose size is `points` of a window's points (logical pixels) on
/// `widget`'s screen, whatever that screen's dots per inch.
QFont handwritingInWindowPoints(double points, const QString& fontName, const QWidget& widget);
