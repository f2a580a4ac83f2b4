#pragma once

#include <QString>

/// The program's resource folder (Fonts, Samples, Backdrop): `$STRANDEL_RESOURCES` when set,
/// else `../share/strandel` beside the installed program, else the source tree's `resources/`
/// (a build run from its build folder). Empty when none exists.
QString resourceFolder();

/// The program's module `fileName` (say "strandel-xmp.so"): in the program's library folder
/// beside the installed program, else where the build put it (a build run from its build
/// folder). Only these two places, never a search path: what is loaded is the program's own.
/// Empty when neither has it.
QString moduleFile(const QString& fileName);

/// `symbol` in the program's module `fileName`, which is loaded the first time and stays loaded;
/// null, with one warning a module, when the module is missing, can't be loaded or lacks it.
/// Safe to call from any thread.
void* moduleFunction(const QString& fileName, const char* symbol);

/// Whether the program's module `fileName` has been loaded (by `moduleFunction`).
bool moduleLoaded(const QString& fileName);
