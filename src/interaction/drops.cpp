#include "interaction/drops.h"

#include "interaction/hanging.h"
#include "interaction/string_host.h"
#include "interaction/url_fetch.h"
#include "store/image_import.h"
#include "string/string_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTemporaryFile>
#include <QUuid>

// Photos dropped on the string: files from a file manager, links to pictures elsewhere (fetched
// first), or the bare picture data another program offers.

namespace {

// Picture data handed over in a drop is decoded with the same guards as a file: the first
// picture format offered is written to a temporary file, read through the ordinary loader on the
// import worker (so a hostile header gets no further here than it would from disk) and removed.
// Whether there was such data.
bool takeImageData(StringHost& host, const QMimeData& data, QPointF p)
{
    const QStringList formats = data.formats();
    bool offered = false;
    for (const QString& format : formats) {
        if (!format.startsWith(QStringLiteral("image/"))) continue;
        offered = true;
        const QByteArray bytes = data.data(format);
        if (bytes.isEmpty() || bytes.size() > UrlFetch::defaultMaxBytes) continue;
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/strandel-drop-XXXXXX"));
        if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) continue;
        file.setAutoRemove(false);
        Hanging::addFile(host, file.fileName(), p, true);
        return true;
    }
    // A picture only Qt's own drag format carries (dragged within a Qt program).
    if (!offered && data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull()) return Hanging::add(host, scaled(image, importSize), std::nullopt, p);
    }
    return false;
}

// A dropped path worth handing to the decoder: it resolves (symbolic links followed, loops and
// dangling links refused) to a regular, readable file whose content says it is an image. Special
// files (a FIFO would block the reader), folders and everything else are left out before they
// use up the string's room.
bool isImageFile(const QString& path)
{
    const QFileInfo info(path);
    const QString target = info.canonicalFilePath();
    if (target.isEmpty()) return false;
    const QFileInfo resolved(target);
    if (!resolved.isFile() || !resolved.isReadable()) return false;
    static const QMimeDatabase types;
    return types.mimeTypeForFile(target, QMimeDatabase::MatchContent)
        .name()
        .startsWith(QStringLiteral("image/"));
}

} // namespace

bool takeDrop(StringHost& host, const QMimeData& dropped, QPointF p)
{
    QStringList files;
    QList<QUrl> links;
    const QList<QUrl> urls = dropped.urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
        else if (url.isValid() && !url.isEmpty())
            links.append(url);
    }

    if (!files.isEmpty()) {
        files.removeIf([](const QString& file) { return !isImageFile(file); });
        if (files.isEmpty()) {
            host.state().showToast(QStringLiteral("That file is not a photo"));
            return false;
        }
        // Room is counted once, before anything hangs: the samples that will give way count as
        // room, and the first file is always tried so that a full string says so.
        const PhotoList& photos = host.state().photos;
        const int budget = std::max(1, photos.roomLeft() + photos.samplesHung());
        for (int i = 0; i < files.size() && i < budget; ++i)
            Hanging::addFile(host, files[i], p + QPointF(Hanging::dropSpacing * i, 0));
        return true;
    }

    if (!links.isEmpty()) {
        const QString folder =
            QDir(QDir::tempPath()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        // The fetch is the view's child: if the view goes first, the answers go with it.
        new UrlFetch(
            links, folder, UrlFetch::defaultMaxBytes,
            [&host, p](int i, const QString& file) {
                if (file.isEmpty()) {
                    host.state().showToast(QStringLiteral("That photo could not be downloaded."));
                    return;
                }
                Hanging::addFile(host, file, p + QPointF(Hanging::dropSpacing * i, 0), true);
            },
            host.context());
        return true;
    }

    return takeImageData(host, dropped, p);
}
