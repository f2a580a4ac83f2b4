#pragma once

#include "store/photo_record.h"
#include "string/photo.h"

#include <QImage>
#include <QPointF>

#include <functional>
#include <optional>

class StringHost;
class StringState;

/// Photos come onto the string here and go off it here: the user's own, the samples that keep
/// their place until the user's own arrive, and the demonstration string of the welcome window.
namespace Hanging {

/// How far apart the photos of one drop or one choice of files hang, in points.
inline constexpr double dropSpacing = 150;

/// Stores the picture, hangs it at a free point near `p`, saves and snaps the clip. A photo of
/// the user's own needs room and pushes the first sample off. `edit` may adjust the new record
/// before the photo is made. Whether a photo was hung.
bool add(StringHost& host, const QImage& image, std::optional<ReferenceSeconds> date, QPointF p,
         bool onThisDay = false, bool isSample = false, const std::function<void(PhotoRecord&)>& edit = {});
/// Hangs the picture in the file near `p`, or says that it isn't a photo, once a worker has
/// read it (see PhotoImports): the string keeps moving meanwhile. A `temporary` copy (of a
/// download or of dropped picture data) is deleted once read.
void addFile(StringHost& host, const QString& path, QPointF p, bool temporary = false);
/// Takes the photo down: its stored copy is deleted (never a file named by absolute path).
void remove(StringState& s, const PhotoId& id);
/// Hangs up to five sample photos, one after another, starting 0.6 s from now.
void hangSamples(StringHost& host);
/// Hangs the photo of the day near the middle of the string, captioned with the day it was taken
/// and noting how many `years` ago that was. It takes down the first sample, if any, and needs no
/// room: the string's limit is for the user's own photos. Whether it was hung.
bool addOnThisDay(StringHost& host, const QImage& image, std::optional<QDateTime> date, int years);
/// Takes down every photo of the day (those the user kept are ordinary photos by now).
void removeOnThisDay(StringState& s);
/// Hangs the samples on a demonstration string, small, developed and at rest.
void hangDemoSamples(StringState& s);

} // namespace Hanging
