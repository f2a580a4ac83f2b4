#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <algorithm>
#include <cstdlib>

/// Left half red, right half blue: which way up an image came out can be read from it.
inline QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

inline bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

inline bool isBlue(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}

/// The difference of two premultiplied images, channel by channel.
struct Difference
{
    int worst = 0;    ///< the largest difference of one channel, 0…255
    double share = 0; ///< the share of pixels differing by more than 6 in some channel
    QPoint where;     ///< a pixel that differs the most
};

/// How far two images of the same size differ.
inline Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int most =
                std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                          std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
            if (most > d.worst) {
                d.worst = most;
                d.where = QPoint(x, y);
            }
            differing += most > 6;
        }
    }
    d.share = double(differing) / (double(a.width()) * a.height());
    return d;
}
