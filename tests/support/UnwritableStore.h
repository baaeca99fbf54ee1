#pragma once
// A registry store that can be read but never written: its folder would be where a plain file is.

#include "platform/RegistryStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// The store lives in Folder, which must outlive it.
inline std::unique_ptr<platform::RegistryStore> UnwritableStore(const QTemporaryDir& Folder)
{
    QFile blocker(Folder.filePath("blocker"));
    if (!blocker.open(QIODevice::WriteOnly)) return nullptr;
    blocker.close();
    return platform::RegistryStore::InFile(Folder.filePath("blocker/registry.json"));
}
