#pragma once

#include <QString>

/// The program's resource folder (Fonts, Samples, Backdrop): `$STRANDEL_RESOURCES` when set,
/// else `../share/strandel` beside the installed program, else the source tree's `resources/`
/// (a build run from its build folder). Empty when none exists.
QString resourceFolder();
