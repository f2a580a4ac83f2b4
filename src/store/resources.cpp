#include "store/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef STRANDEL_SOURCE_RESOURCES
#define STRANDEL_SOURCE_RESOURCES ""
#endif

QString resourceFolder()
{
    const QString env = qEnvironmentVariable("STRANDEL_RESOURCES");
    if (!env.isEmpty()) return QFileInfo(env).isDir() ? QDir(env).absolutePath() : QString();
    if (QCoreApplication::instance()) {
        const QString installed =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/strandel");
        if (QFileInfo(installed).isDir()) return QDir(installed).absolutePath();
    }
    const QString source = QStringLiteral(STRANDEL_SOURCE_RESOURCES);
    if (!source.isEmpty() && QFileInfo(source).isDir()) return source;
    return {};
}
