#pragma once
// Where remembered passwords (sign-in accounts, proxy credentials) are kept.
//
// With a system keyring reachable the secret lives there and the file that remembers the
// account leaves its password field empty. Without one the secret stays in the file's own
// field, as it always did, and that file is made readable by its owner only (0600); the
// connection settings window tells the user which of the two is in use.
//
// The program installs a KeychainSecretStore at start when the keyring answers, else a
// FileFieldSecretStore; tests install what they need.

#include <QSet>
#include <QString>

#include <optional>

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // True when secrets are kept outside the files (a keyring); false when the owner of a
    // file must keep the secret in its own field and make the file private.
    virtual bool keepsSecretsOutsideFiles() const = 0;
    // Stores the secret under the key. False when it could not be stored: the caller then
    // keeps it in its file's field.
    virtual bool store(const QString& key, const QString& secret) = 0;
    // The stored secret, or nothing when there is none (or the store could not be read).
    virtual std::optional<QString> load(const QString& key) = 0;
    // Forgets the secret; forgetting one that is not there is not an error.
    virtual void remove(const QString& key) = 0;

    // Secrets meant for this store that stayed in their files' own fields instead (the
    // keyring refused the write or did not answer in time, or a file still holds one): the
    // owners of the files say so per key, and the settings window tells the user.
    void noteKeptInFile(const QString& key, bool inFile);
    bool keepsAnyInFile() const { return !m_keptInFile.isEmpty(); }

    // The installed store; a FileFieldSecretStore until one is installed.
    static SecretStore& instance();
    // Does not take ownership; nullptr goes back to the file-field store.
    static void setInstance(SecretStore* store);

private:
    QSet<QString> m_keptInFile;
};
