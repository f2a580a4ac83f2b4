#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

/// A 16 KB file system mounted at `path` for the object's lifetime, which only root may mount.
/// Tests skip when `mounted` is false and say `error`.
struct SmallDisk
{
    explicit SmallDisk(QString where) : path(std::move(where))
    {
        QDir().mkpath(path);
        mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=16k") == 0;
        if (!mounted) error = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted) ::umount(QFile::encodeName(path).constData());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    QString path;
    bool mounted = false;
    std::string error;
};
