/*
 * Loads the engine shared library and resolves each entry point listed in QeluExports.inc into a
 * QeluEntryPoints table. exportNames and load expand the same list through QELU_ENTRY, so the
 * names reported and the fields filled stay in step. load either stores the whole table and sets
 * m_loaded, or leaves the table empty, sets m_errorText and returns false.
 */
#include "net/EngineLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList EngineLibrary::exportNames()
{
    return {
#define QELU_ENTRY(name) QStringLiteral(#name),
#include "net/QeluExports.inc"
#undef QELU_ENTRY
    };
}

bool EngineLibrary::load(const QString& path)
{
    m_loaded = false;
    m_missing.clear();
    // Reset before every attempt, so a failed load never leaves the table of an earlier one.
    m_entries = {};
    QString fileName = path;
    if (fileName.isEmpty()) {
        // Beside the program in the build; installed, in the program's private library folder.
        const QString folder = QCoreApplication::applicationDirPath();
        const QString beside = folder + QStringLiteral("/libQeluDll.so");
        const QString installed
            = QDir::cleanPath(folder + QStringLiteral("/" QELU_ENGINE_FROM_BIN "/libQeluDll.so"));
        if (QFileInfo::exists(beside)) {
            fileName = beside;
        } else if (QFileInfo::exists(installed)) {
            fileName = installed;
        } else {
            // A bare name lets QLibrary search the system's library paths and add the platform's
            // prefix and suffix.
            fileName = QStringLiteral("QeluDll");
        }
    }
    m_library.setFileName(fileName);
    if (!m_library.load()) {
        m_errorText
            = QStringLiteral("cannot load the engine library %1: %2").arg(fileName, m_library.errorString());
        return false;
    }
    QeluEntryPoints entries;
#define QELU_ENTRY(name)                                                                                     \
    entries.name = reinterpret_cast<decltype(entries.name)>(m_library.resolve(#name));                       \
    if (!entries.name) {                                                                                     \
        m_missing.append(QStringLiteral(#name));                                                             \
    }
#include "net/QeluExports.inc"
#undef QELU_ENTRY
    // Every missing name is collected before failing, so the message lists them all at once.
    if (!m_missing.isEmpty()) {
        m_errorText = QStringLiteral("the engine library %1 lacks: %2")
                          .arg(m_library.fileName(), m_missing.join(QStringLiteral(", ")));
        // Unloaded so that no partly resolved library stays mapped after a failure.
        m_library.unload();
        return false;
    }
    m_entries = entries;
    m_errorText.clear();
    m_loaded = true;
    return true;
}
