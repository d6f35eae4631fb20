#include "net/EngineLibrary.h"

#include <QCoreApplication>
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
    m_entries = {};
    QString fileName = path;
    if (fileName.isEmpty()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libQeluDll.so");
        fileName = QFileInfo::exists(beside) ? beside : QStringLiteral("QeluDll");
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
    if (!m_missing.isEmpty()) {
        m_errorText = QStringLiteral("the engine library %1 lacks: %2")
                          .arg(m_library.fileName(), m_missing.join(QStringLiteral(", ")));
        m_library.unload();
        return false;
    }
    m_entries = entries;
    m_errorText.clear();
    m_loaded = true;
    return true;
}
