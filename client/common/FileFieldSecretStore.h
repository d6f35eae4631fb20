#pragma once
// The store used when no keyring answers: it holds nothing itself, so every secret stays
// in the field of the file that remembers it (see SecretStore.h), and the owners of those
// files restrict them to 0600.

#include "common/SecretStore.h"

class FileFieldSecretStore : public SecretStore {
public:
    bool keepsSecretsOutsideFiles() const override { return false; }
    bool store(const QString&, const QString&) override { return false; }
    std::optional<QString> load(const QString&) override { return std::nullopt; }
    void remove(const QString&) override { }
};
