#pragma once
// Secrets in the system keyring (Secret Service or KWallet) through QtKeychain.
//
// QtKeychain's jobs are asynchronous; the few secrets of a sign-in are read and written
// on the UI thread by waiting for the job in a local event loop with a time-out, so a
// keyring that hangs costs at most that long and then counts as unreachable.

#include "common/SecretStore.h"

class KeychainSecretStore : public SecretStore {
public:
    // service names the program's entries in the keyring ("Qelu" for the program; tests
    // pass their own so they never touch the user's entries).
    explicit KeychainSecretStore(QString service = QStringLiteral("Qelu"), int timeoutMs = 3000);

    // Whether a keyring answers: writes, reads back and deletes a probe entry.
    bool isReachable();

    bool keepsSecretsOutsideFiles() const override { return true; }
    bool store(const QString& key, const QString& secret) override;
    std::optional<QString> load(const QString& key) override;
    void remove(const QString& key) override;

private:
    QString m_service;
    int m_timeoutMs;
};
