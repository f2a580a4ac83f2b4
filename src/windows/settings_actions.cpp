/*
 * Turns an action into a name, a file URL or its effect. perform() posts a notification for the
 * two string actions and sends the others through actionUrl(), which looks for the file or folder
 * at the moment of the click. An empty URL stands for "nothing to open" all the way through.
 */
#include "windows/settings_actions.h"

#include "store/resources.h"
#include "string/notifications.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

QUrl existing(const QString& path, bool folder)
{
    // The kind must match as well: a folder where a file is expected counts as missing.
    const QFileInfo info(path);
    const bool there = folder ? info.isDir() : info.isFile();
    return there ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl();
}

// The README is installed inside the resource folder; in the source tree it sits one folder
// above it.
QUrl readme()
{
    const QString resources = resourceFolder();
    // With an empty folder name the path would become "/README.md", at the root of the file
    // system. actionUrl() guards its own paths the same way.
    if (resources.isEmpty()) return {};
    const QUrl inside = existing(resources + QStringLiteral("/README.md"), false);
    if (!inside.isEmpty()) return inside;
    return existing(QDir(resources).absoluteFilePath(QStringLiteral("../README.md")), false);
}

} // namespace

// Buttons can be looked up by these names, so changing one affects whatever finds a button by it.
QString actionName(Action action)
{
    switch (action) {
    case Action::removeNails:
        return QStringLiteral("removeNails");
    case Action::resetString:
        return QStringLiteral("resetString");
    case Action::writeToUs:
        return QStringLiteral("writeToUs");
    case Action::privacyPolicy:
        return QStringLiteral("privacyPolicy");
    case Action::showLicences:
        return QStringLiteral("showLicences");
    }
    return {};
}

QUrl actionUrl(Action action)
{
    const QString resources = resourceFolder();
    switch (action) {
    case Action::writeToUs:
        return readme();
    case Action::privacyPolicy:
        return resources.isEmpty() ? QUrl() : existing(resources + QStringLiteral("/Help/privacy.md"), false);
    case Action::showLicences:
        return resources.isEmpty() ? QUrl() : existing(resources + QStringLiteral("/Fonts"), true);
    // These two act through notifications and have no file, so they end in the empty URL.
    case Action::removeNails:
    case Action::resetString:
        break;
    }
    return {};
}

void perform(Action action)
{
    switch (action) {
    case Action::removeNails:
        Notifications::center().post(Notifications::removeNails);
        return;
    case Action::resetString:
        Notifications::center().post(Notifications::resetString);
        return;
    case Action::writeToUs:
    case Action::privacyPolicy:
    case Action::showLicences:
        // When the file is not found, the click does nothing and shows no message.
        if (const QUrl url = actionUrl(action); !url.isEmpty()) QDesktopServices::openUrl(url);
        return;
    }
}
