#pragma once

#include "store/photo_record.h"
#include "string/photo.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

/// The rendered cards of the photos on the string, so that the scene draws every card on every
/// frame without painting it again: per photo and side the card with its shadow, the same card
/// brought to the screen's pixel density, and the grey copy the develop effect starts from.
///
/// Entries are keyed by photo id; a photo's entry is remade when anything it was made for
/// changes (frame, size, font, edit version, develop stage, festival tint, density), and dropped
/// by `keepOnly` once the photo no longer hangs.
class CardCache
{
public:
    /// The card image of one side of `photo`, with its shadow, at `now`. Null when rendering
    /// fails.
    const QImage* card(const Photo& photo, bool back, bool holi, ReferenceSeconds now);
    /// `card` brought to the screen's pixel density once, so that each frame only rotates it
    /// instead of also shrinking it.
    const QImage& onScreen(const Photo& photo, bool back, const QImage& card, double pixelRatio);
    /// The grey copy of the photo's picture; made on first use, none once the print has fully
    /// developed (the grey stage can never be shown again).
    const QImage* gray(const Photo& photo);
    /// How many card sides were rendered for the photo (not served from the cache).
    int renders(const PhotoId& id) const;
    /// Forgets every photo not in `ids`.
    void keepOnly(const QList<PhotoId>& ids);
    /// How many photos have entries.
    qsizetype size() const { return entries_.size(); }

private:
    struct Side
    {
        QString key;
        QImage img;
        qint64 screenSource = 0;
        double pixelRatio = 0;
        QImage screenImg;
    };
    struct Entry
    {
        Side sides[2];
        std::optional<QImage> gray;
        bool grayReleased = false;
        int renders = 0;
    };
    QHash<PhotoId, Entry> entries_;
};
