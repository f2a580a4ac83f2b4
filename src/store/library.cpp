#include "store/library.h"

#include "store/logging.h"
#include "store/records_codec.h"
#include "store/resources.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString& storeOverride()
{
    static QString folder;
    return folder;
}

QString prepared(const QString& folder)
{
    // Only the library folder itself is private; missing parents get the usual permissions.
    if (!QFileInfo(folder).exists()) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

// Writes all bytes to `path` through a temporary file renamed into place, or leaves `path` alone
// and says why in one warning.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    auto failed = [&] {
        qCWarning(lcStore, "Could not save %s: %s", qUtf8Printable(path), qUtf8Printable(out.errorString()));
        return false;
    };
    if (!out.open(QIODevice::WriteOnly)) return failed();
    // The buffer is flushed here, and checked: a full disk can fail the flush and still let
    // commit() put a truncated file in place.
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        failed();
        out.cancelWriting();
        return false;
    }
    return out.commit() || failed();
}

// Copies `from` to `to` in pieces through a temporary file renamed into place; on any failure
// `to` is left as it was.
bool copyAtomically(const QString& from, const QString& to)
{
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    while (!in.atEnd()) {
        const QByteArray piece = in.read(1 << 16);
        if (piece.isEmpty() || out.write(piece) != piece.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.flush()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// Whether two files hold the same bytes, read in pieces so a large file costs no memory.
bool sameContent(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        const QByteArray pa = fa.read(1 << 16);
        if (pa.isEmpty() || pa != fb.read(1 << 16)) return false;
    }
    return true;
}

// Set while a damaged records file is on disk without a copy of its own: saving would replace
// the only copy of whatever the file still holds, so saves are refused until a copy exists.
bool& damagedWithoutCopy()
{
    static bool flag = false;
    return flag;
}

// Keeps a copy of the damaged records file beside it, once per distinct content. Whether a copy
// exists afterwards.
bool keepDamagedCopy(const QString& damaged)
{
    const QDir folder(Library::store());
    for (const QString& name : folder.entryList({QStringLiteral("photos-*.bak.json")}, QDir::Files))
        if (sameContent(folder.filePath(name), damaged)) return true;
    const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
    QString backup = folder.filePath(QStringLiteral("photos-%1.bak.json").arg(stamp));
    for (int n = 2; QFile::exists(backup); ++n)
        backup = folder.filePath(QStringLiteral("photos-%1-%2.bak.json").arg(stamp).arg(n));
    if (!copyAtomically(damaged, backup)) {
        qCWarning(lcStore, "Could not keep a copy of the damaged %s; it stays untouched",
                  qUtf8Printable(damaged));
        return false;
    }
    return true;
}

// Removes what an interrupted save leaves behind: the temporary files of the records file, of its
// damaged copies and of stored pictures ("photos.json.AbC123", "<UUID>.jpg.AbC123"), written
// beside their final name.
void removeLeftovers()
{
    const QDir folder(Library::store());
    for (const QString& name :
         folder.entryList({QStringLiteral("photos.json.??????"), QStringLiteral("*.jpg.??????"),
                           QStringLiteral("photos-*.bak.json.??????")},
                          QDir::Files | QDir::Hidden)) {
        if (QFile::remove(folder.filePath(name)))
            qCDebug(lcStore, "Removed the leftover %s", qUtf8Printable(name));
    }
}

QString lastPathComponent(const QString& path)
{
    QStringView rest(path);
    while (rest.endsWith(u'/'))
        rest.chop(1);
    return rest.mid(rest.lastIndexOf(u'/') + 1).toString();
}

bool isInsideSamples(const QString& path)
{
    const QString resources = resourceFolder();
    if (resources.isEmpty()) return false;
    const QString samples = QFileInfo(resources + QStringLiteral("/Samples")).canonicalFilePath();
    const QFileInfo target(path);
    const QString resolved = target.canonicalFilePath();
    return !samples.isEmpty() && !resolved.isEmpty() && QFileInfo(resolved).isFile() &&
           resolved.startsWith(samples + u'/');
}

} // namespace

namespace Library {

QString store()
{
    if (!storeOverride().isEmpty()) return storeOverride();
    static const QString standard = prepared(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Strandel"));
    return standard;
}

QString file()
{
    return store() + QStringLiteral("/photos.json");
}

std::vector<PhotoRecord> load()
{
    removeLeftovers();
    damagedWithoutCopy() = false;
    QFile in(file());
    if (!in.open(QIODevice::ReadOnly)) return {};
    std::optional<std::vector<PhotoRecord>> records;
    if (in.size() <= largestRecordsFile) {
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError) return {};
        records = decodeRecords(bytes);
    }
    if (records) {
        qCDebug(lcStore, "Read %zu records from %s", records->size(), qUtf8Printable(file()));
        return std::move(*records);
    }
    // Keep what was there so nothing the user had is lost for good; the string starts empty.
    qCWarning(lcStore, "%s is damaged; the string starts empty", qUtf8Printable(file()));
    damagedWithoutCopy() = !keepDamagedCopy(file());
    return {};
}

bool save(const std::vector<PhotoRecord>& records)
{
    if (damagedWithoutCopy()) {
        qCWarning(lcStore, "Not saving over the damaged %s: no copy of it could be kept",
                  qUtf8Printable(file()));
        return false;
    }
    const std::optional<QByteArray> bytes = encodeRecords(records);
    if (!bytes) {
        qCWarning(lcStore, "Could not save %s: the records could not be encoded", qUtf8Printable(file()));
        return false;
    }
    if (!writeAtomically(file(), *bytes)) return false;
    qCDebug(lcStore, "Saved %zu records to %s", records.size(), qUtf8Printable(file()));
    return true;
}

void setStoreForTesting(const QString& folder)
{
    storeOverride() = folder.isEmpty() ? QString() : prepared(folder);
    damagedWithoutCopy() = false;
}

} // namespace Library

QString photoURL(const QString& file)
{
    if (file.startsWith(u'/') && file.contains(QStringLiteral("/Samples/sample-")) && isInsideSamples(file))
        return file;
    QString name = lastPathComponent(file);
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QChar(0)))
        name = QStringLiteral(".invalid");
    return Library::store() + u'/' + name;
}
