#include "client/settings/RegInstUnit.h"

#include "platform/RegistryStore.h"

#include <memory>

namespace client {

namespace {

// Made at start-up, not during static initialisation: the store's file may be chosen first.
std::unique_ptr<platform::RegistryStore> userStore;
std::unique_ptr<TRegInst> instance;

} // namespace

TRegInst* RegInst = nullptr;

void CreateRegInst()
{
    if (RegInst) return;
    userStore = platform::RegistryStore::UserStore();
    instance = std::make_unique<TRegInst>(*userStore);
    RegInst = instance.get();
}

void FreeRegInst()
{
    RegInst = nullptr;
    instance.reset();
    userStore.reset();
}

} // namespace client
