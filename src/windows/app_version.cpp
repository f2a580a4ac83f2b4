#include "windows/app_version.h"

// Both come from the build; a build that does not set them still says something true.
#ifndef STRANDEL_VERSION
#define STRANDEL_VERSION "1.0"
#endif
#ifndef STRANDEL_BUILD_NUMBER
#define STRANDEL_BUILD_NUMBER "1"
#endif

QString appVersion()
{
    static const QString version = QStringLiteral(STRANDEL_VERSION " (" STRANDEL_BUILD_NUMBER ")");
    return version;
}
