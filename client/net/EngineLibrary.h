#pragma once
// Loads the protocol engine, libQeluDll.so, at run time and resolves every export by name.
// Either everything is there or nothing is used: a missing library or export leaves the
// entry points unset and errorText() names what is missing, so the program can say so and
// stop before any call goes through an absent entry.

#include "QeluDll.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

// One pointer per export, in the order of the export table (the two Base64 entries and
// the release of their results last).
struct QeluEntryPoints {
#define QELU_ENTRY(name) decltype(&::name) name = nullptr;
#include "net/QeluExports.inc"
#undef QELU_ENTRY
};

class EngineLibrary {
public:
    // Where the engine is looked for: the given path, else libQeluDll.so beside the program,
    // else "QeluDll" through the system's library search.
    bool load(const QString& path = QString());
    bool isLoaded() const { return m_loaded; }
    const QeluEntryPoints& entries() const { return m_entries; }

    // "cannot load the engine library ...: reason" or "the engine library ... lacks: A, B".
    const QString& errorText() const { return m_errorText; }
    const QStringList& missingExports() const { return m_missing; }
    QString fileName() const { return m_library.fileName(); }

    // The names of every export the client resolves, in order.
    static QStringList exportNames();

private:
    QLibrary m_library;
    QeluEntryPoints m_entries;
    bool m_loaded = false;
    QString m_errorText;
    QStringList m_missing;
};
