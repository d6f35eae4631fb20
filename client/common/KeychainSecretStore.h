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

    // The service name of the program's entries for a data root: "Qelu" for the usual root
    // (as every earlier version named them, so remembered passwords stay found), and "Qelu:"
    // followed by the root's path for any other (QELU_HOME: a test copy, a second
    // installation), so that one never reads, replaces or deletes another's passwords.
    static QString serviceForDataRoot(const QString& dataRoot, const QString& usualDataRoot);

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
