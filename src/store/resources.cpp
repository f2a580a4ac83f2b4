/*
 * Finds the resource folder and the module files on disk, and hands out functions from those
 * modules. The first request for a module in moduleFunction gets its path from moduleFile, loads
 * it and stores the outcome, good or bad, in one shared table. Later requests and moduleLoaded
 * work from that table, under one mutex.
 */
#include "store/resources.h"

#include "store/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <memory>
#include <mutex>

#ifndef STRANDEL_SOURCE_RESOURCES
// An empty definition means the build gave no such path; the lookups below then skip that place.
#define STRANDEL_SOURCE_RESOURCES ""
#endif
#ifndef STRANDEL_MODULES_FROM_PROGRAM
#define STRANDEL_MODULES_FROM_PROGRAM ""
#endif
#ifndef STRANDEL_MODULES_BUILT
#define STRANDEL_MODULES_BUILT ""
#endif

QString resourceFolder()
{
    const QString env = qEnvironmentVariable("STRANDEL_RESOURCES");
    // A non-empty variable settles the answer: if it names no folder, the result is empty and the
    // places below are not tried.
    if (!env.isEmpty()) return QFileInfo(env).isDir() ? QDir(env).absolutePath() : QString();
    // applicationDirPath needs an application object, so without one only the source tree is
    // tried.
    if (QCoreApplication::instance()) {
        const QString installed =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/strandel");
        if (QFileInfo(installed).isDir()) return QDir(installed).absolutePath();
    }
    const QString source = QStringLiteral(STRANDEL_SOURCE_RESOURCES);
    if (!source.isEmpty() && QFileInfo(source).isDir()) return source;
    return {};
}

QString moduleFile(const QString& fileName)
{
    const QString fromProgram = QStringLiteral(STRANDEL_MODULES_FROM_PROGRAM);
    if (QCoreApplication::instance() && !fromProgram.isEmpty()) {
        const QFileInfo installed(QCoreApplication::applicationDirPath() + QLatin1Char('/') + fromProgram +
                                  QLatin1Char('/') + fileName);
        if (installed.isFile()) return installed.absoluteFilePath();
    }
    const QString built = QStringLiteral(STRANDEL_MODULES_BUILT);
    const QString inBuild = built + QLatin1Char('/') + fileName;
    return !built.isEmpty() && QFileInfo(inBuild).isFile() ? inBuild : QString();
}

namespace {

std::mutex modulesLock;
QHash<QString, std::shared_ptr<QLibrary>> modules; // kept loaded; a null one failed to load

} // namespace

bool moduleLoaded(const QString& fileName)
{
    std::lock_guard guard(modulesLock);
    // A failed load is stored as null, so it reads here the same as a module nobody has asked for.
    return modules.value(fileName) != nullptr;
}

void* moduleFunction(const QString& fileName, const char* symbol)
{
    // Held through loading as well, so two threads asking for the same module at once load it a
    // single time.
    std::lock_guard guard(modulesLock);
    auto it = modules.find(fileName);
    if (it == modules.end()) {
        const QString path = moduleFile(fileName);
        auto module = path.isEmpty() ? nullptr : std::make_shared<QLibrary>(path);
        if (!module)
            qCWarning(lcStore) << "the program's module" << fileName << "is missing";
        else if (!module->load()) {
            qCWarning(lcStore) << "the program's module" << fileName
                               << "can't be loaded:" << module->errorString();
            // The null goes into the table too, so a failed load is neither tried nor logged
            // again.
            module.reset();
        }
        it = modules.insert(fileName, module);
    }
    if (!*it) return nullptr;
    void* found = reinterpret_cast<void*>((*it)->resolve(symbol));
    if (!found) qCWarning(lcStore) << "the program's module" << fileName << "lacks" << symbol;
    return found;
}
