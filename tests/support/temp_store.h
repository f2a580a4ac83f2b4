#pragma once

#include "store/config.h"
#include "store/defaults.h"

#include <QTemporaryDir>

#include <memory>

/// A fresh settings store in a temporary folder, installed as the shared store for the test's
/// lifetime, with a fresh settings snapshot.
class TempStore
{
public:
    TempStore()
    {
        store = std::make_unique<Defaults>(dir.filePath("Strandel.conf"));
        Defaults::setShared(store.get());
        reloadConfig();
    }
    ~TempStore() { Defaults::setShared(nullptr); }

    QString path() const { return dir.filePath("Strandel.conf"); }
    void set(const QString& key, const QVariant& v)
    {
        store->setValue(key, v);
        reloadConfig();
    }

    QTemporaryDir dir;
    std::unique_ptr<Defaults> store;
};
