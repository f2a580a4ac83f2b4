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
    QFile in(file());
    if (!in.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) return {};
    if (std::optional<std::vector<PhotoRecord>> records = decodeRecords(bytes)) {
        qCDebug(lcStore, "Read %zu records from %s", records->size(), qUtf8Printable(file()));
        return std::move(*records);
    }
    // Keep what was there so nothing the user had is lost for good; the string starts empty.
    const QString backup =
        store() + QStringLiteral("/photos-%1.bak.json").arg(QDateTime::currentSecsSinceEpoch());
    writeAtomically(backup, bytes);
    return {};
}

void save(const std::vector<PhotoRecord>& records)
{
    if (const std::optional<QByteArray> bytes = encodeRecords(records)) {
        if (writeAtomically(file(), *bytes))
            qCDebug(lcStore, "Saved %zu records to %s", records.size(), qUtf8Printable(file()));
    } else
        qCWarning(lcStore, "Could not save %s: the records could not be encoded", qUtf8Printable(file()));
}

void setStoreForTesting(const QString& folder)
{
    storeOverride() = folder.isEmpty() ? QString() : prepared(folder);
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
