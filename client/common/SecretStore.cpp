#include "common/SecretStore.h"

#include "common/FileFieldSecretStore.h"

namespace {

SecretStore* g_installed = nullptr;

} // namespace

SecretStore& SecretStore::instance()
{
    static FileFieldSecretStore fallback;
    return g_installed ? *g_installed : fallback;
}

void SecretStore::setInstance(SecretStore* store)
{
    g_installed = store;
}
