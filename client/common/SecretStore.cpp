/*
 * Returns the installed store, or a static FileFieldSecretStore created on first use, and keeps
 * for each store the set of keys whose secret stayed in a file.
 */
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

void SecretStore::noteKeptInFile(const QString& key, bool inFile)
{
    // A store that keeps secrets in files never records a key, so its keepsAnyInFile() stays
    // false. Passing inFile as false forgets the key.
    if (inFile && keepsSecretsOutsideFiles()) {
        m_keptInFile.insert(key);
    } else {
        m_keptInFile.remove(key);
    }
}
