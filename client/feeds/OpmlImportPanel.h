#pragma once

#include "feeds/OpmlImport.h"
#include "feeds/OpmlImportModel.h"
#include "feeds/OpmlOutline.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace feeds {

// The import panel of the channel window: the file's folders and feeds in a check-box
// tree, "确认" to send them, the state line and the progress. The owner hands in how to send
// groups and channels, and forwards the service's answers to group requests.
//
// Also holds the export: the channel tree written as OPML 2.0 where the user chooses.
class OpmlImportPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString NotOpmlText = QStringLiteral("不是合法的opml文件");
    static inline const QString FinishedText = QStringLiteral("导入RSS列表完成");

    explicit OpmlImportPanel(OpmlImport::Requests requests, QWidget* parent = nullptr);

    // The channel tree's groups (name -> id) at the moment of confirming; their feeds go
    // straight into them.
    void setExistingGroups(std::function<QHash<QString, qint32>()> groups)
    {
        m_existingGroups = std::move(groups);
    }

    // "导入列表": asks for a file and reads it. False when cancelled or refused.
    bool chooseAndRead();
    // Reads the file into the tree and shows the panel; refuses with a message what is not OPML.
    bool readFile(const QString& path);
    bool readBytes(const QByteArray& bytes);
    // "确认".
    void confirm();

    // The service's answers to the group requests (AddType).
    void groupAdded(qint32 id, const QString& name) { m_import.groupAdded(id, name); }
    void groupRefused() { m_import.groupRefused(); }
    bool importInProgress() const { return m_import.inProgress(); }
    OpmlImport& import() { return m_import; }
    OpmlImportModel* model() { return &m_model; }

    // "导出OPML": asks where, then writes the tree. False when cancelled or not written.
    static bool chooseAndExport(const OpmlOutlines& channels);
    static bool exportTo(const QString& path, const OpmlOutlines& channels);

signals:
    // The panel was filled (and shown) or emptied (and hidden): the owner makes room.
    void shownChanged(bool shown);
    void finished();

private:
    void finish();

    OpmlImportModel m_model;
    OpmlImport m_import;
    std::function<QHash<QString, qint32>()> m_existingGroups;
    QTreeView* m_tree = nullptr;
    QPushButton* m_confirm = nullptr;
    QLabel* m_state = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace feeds
