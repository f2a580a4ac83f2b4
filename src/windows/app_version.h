#pragma once

#include <QString>

/// The program's version as the About pane shows it: the short version, then the build number in
/// brackets, for example "0.1.0 (1)".
QString appVersion();
