#pragma once

#include <QImage>

class Photo;
class StringHost;

/// Lifts `photo` off the string into the large view above all windows (the simulation asks for
/// it when a press on the photo has been held still long enough). `gray` is the picture's grey
/// copy for a print still developing. When it comes back, the photo is put on the string again
/// with a snap and a little swing, if it still hangs there.
void startLift(StringHost& host, Photo& photo, const QImage* gray);
