#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a Qt application object, a scratch folder of its own, a way to
// put the input in a file, and a check that stops the run with a message when a property fails.

/// Creates the application object and the scratch folder (once, from LLVMFuzzerInitialize).
void startFuzzing(int* argc, char*** argv);

/// This process's scratch folder, removed at exit.
QString scratchFolder();

/// Writes `bytes` to `path`, replacing it; stops the run when it can't (a full scratch disk
/// would otherwise look like a finding). Each write gives the file a modification time of its
/// own, one second after the last: QSettings keeps a parsed file by name and reads it again
/// only when its size or modification time differ.
void writeInput(const QString& path, const QByteArray& bytes);

/// The input as a QByteArray that shares nothing with libFuzzer's buffer.
inline QByteArray inputBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

/// Stops the run (a crash libFuzzer records with its input) when `holds` is false.
void require(bool holds, const char* what);
