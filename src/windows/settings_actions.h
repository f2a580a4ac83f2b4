#pragma once

#include <QUrl>

/// What the Settings window's plain buttons and links do.
enum class Action {
    removeNails,   // posts the notification that takes every nail but the two ends out
    resetString,   // posts the notification that puts the string back where it first hung
    writeToUs,     // opens the program's README: there is no mail address to write to
    privacyPolicy, // opens the privacy note shipped with the resources
    showLicences,  // opens the folder of the bundled fonts and their licences
};

/// The name a button of `action` goes by (its objectName).
QString actionName(Action action);

/// The file an action opens, or an empty URL when it opens none or the file cannot be found.
QUrl actionUrl(Action action);

/// Does `action`: posts its notification or opens its file with the desktop's handler.
void perform(Action action);
