#pragma once

#include "store/photo_record.h"
#include "string/photo.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

/// The rendered cards of the photos on the string, so that the scene draws every card on every
/// frame without painting it again: per photo and side one card with its shadow, at the screen's
/// pixel density, and the grey copy the develop effect starts from.
///
/// Cards are rendered at density 2 and brought to the screen's density once, when they are made;
/// only that copy is kept (on a screen of density 2 it is the rendered card itself).
///
/// Entries are keyed by photo id; a photo's entry is remade when anything it was made for
/// changes (frame, size, font, edit version, develop stage, festival tint, density), and dropped
/// by `keepOnly` once the photo no longer hangs.
class CardCache
{
public:
    /// The density cards are rendered at, whatever the screen's.
    static constexpr double renderDensity = 2;

    /// The card image of one side of `photo`, with its shadow, at `now`, at `pixelRatio` device
    /// pixels per point. Null when rendering fails.
    const QImage* card(const Photo& photo, bool back, bool holi, ReferenceSeconds now,
                       double pixelRatio = renderDensity);
    struct Request
    {
        const Photo* photo;
        bool back;
        bool holi;
    };
    /// Runs two pieces of work at the same time and returns when both are done.
    using InParallel = std::function<void(const std::function<void()>&, const std::function<void()>&)>;
    /// Makes and keeps the cards `card` would make for `requests`, half of them on each side of
    /// `inParallel` (one after another without it): the first frame's twelve cards in half the
    /// time. The photos' pictures and their cards' settings must not change meanwhile.
    void prepare(const std::vector<Request>& requests, ReferenceSeconds now, double pixelRatio,
                 const InParallel& inParallel);
    /// The grey copy of the photo's picture; made on first use, none once the print has fully
    /// developed (the grey stage can never be shown again).
    const QImage* gray(const Photo& photo);
    /// How many card sides were rendered for the photo (not served from the cache).
    int renders(const PhotoId& id) const;
    /// Forgets every photo not in `ids`.
    void keepOnly(const QList<PhotoId>& ids);
    /// How many photos have entries.
    qsizetype size() const { return entries_.size(); }
    /// The bytes of the images kept (cards and grey copies).
    qint64 bytes() const;

private:
    /// What a card was made for. Compared field by field on every frame's lookup (a key spelt out
    /// as text cost a fiftieth of a breeze's frame, most of it writing the numbers).
    struct Key
    {
        QString frame;
        QString font;
        double width = 0;
        int version = 0;
        int developStep = 0;
        bool holi = false;
        double pixelRatio = 0;
        bool operator==(const Key&) const = default;
    };
    /// One side of one card to be made: what it is made from and the key it is kept under.
    struct Job
    {
        const Photo* photo;
        bool back;
        bool holi;
        double develop;
        double pixelRatio;
        const QImage* grey;
        Key key;
    };
    Job job(const Photo& photo, bool back, bool holi, ReferenceSeconds now, double pixelRatio);
    /// The card kept for `j`, if it was made for the same key.
    const QImage* cached(const Job& j);
    /// Keeps the card made for `j` (counted as a render, also when it failed).
    const QImage* keep(const Job& j, std::optional<QImage> made);

    struct Side
    {
        Key key;
        QImage img;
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
