/*
 * Turns an OPML file into the check-box tree, hands a confirmed selection to the import, and
 * writes the channel tree back out as OPML. Bytes pass through OpmlReader into the model. Confirm
 * sends the model's plan and the existing groups to OpmlImport. Its progressed signal drives the
 * bar and the state line, and its finished signal runs finish, which empties and hides the panel.
 * Reading is refused while an import runs, so the tree cannot change under it.
 */
#include "feeds/OpmlImportPanel.h"

#include "common/Prompter.h"
#include "feeds/OpmlReader.h"
#include "feeds/OpmlWriter.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeView>
#include <QVBoxLayout>

namespace feeds {

namespace {

const QString Caption = QStringLiteral("QeLu");
const QString Filter = QStringLiteral("opml (*.opml);;所有文件 (*)");

} // namespace

OpmlImportPanel::OpmlImportPanel(OpmlImport::Requests requests, QWidget* parent)
    : QWidget(parent)
    , m_import(std::move(requests))
{
    setObjectName(QStringLiteral("PnlImportRSS"));
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("TreeViewImport"));
    m_tree->setModel(&m_model);
    m_tree->header()->hide();
    m_tree->setUniformRowHeights(true);
    m_confirm = new QPushButton(QStringLiteral("确认"), this);
    m_confirm->setObjectName(QStringLiteral("BtnConfirm"));
    connect(m_confirm, &QPushButton::clicked, this, &OpmlImportPanel::confirm);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("labelState"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(10);

    connect(&m_import, &OpmlImport::progressed, this, [this](int done, int pending) {
        // A zero range would turn the bar into a busy indicator, so the maximum is at least 1.
        // With done 0 and pending 0 the bar spans 0..1 at 0, and a done larger than pending is
        // held at the maximum.
        m_progress->setRange(0, std::max(pending, 1));
        m_progress->setValue(std::min(done, std::max(pending, 1)));
        m_state->setText(QStringLiteral("正在导入分组 %1/%2").arg(done).arg(pending));
    });
    connect(&m_import, &OpmlImport::finished, this, &OpmlImportPanel::finish);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_state, 1);
    bottom->addWidget(m_confirm);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_progress);
    layout->addLayout(bottom);
    hide();
}

bool OpmlImportPanel::chooseAndRead()
{
    const QString path
        = Prompter::instance().openFileName(QStringLiteral("导入列表"), QDir::homePath(), Filter);
    // Cancelling the dialog yields an empty path, which short-circuits to false without reading
    // anything or showing a message.
    return !path.isEmpty() && readFile(path);
}

bool OpmlImportPanel::readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be read is no more an OPML file than a broken one.
    return readBytes(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

bool OpmlImportPanel::readBytes(const QByteArray& bytes)
{
    if (m_import.inProgress()) {
        return false; // one import at a time: the panel still waits for answers
    }
    const OpmlReader::Result result = OpmlReader::read(bytes);
    // A refused file also empties and hides a tree shown by an earlier read, and tells the owner
    // to take back the room.
    if (!result.valid) {
        m_model.clear();
        hide();
        emit shownChanged(false);
        Prompter::instance().message(Caption, NotOpmlText, Prompter::Icon::Warning);
        return false;
    }
    m_model.setOutlines(result.outlines);
    // Expanded so that feeds inside nested folders can be seen and checked without opening each
    // folder.
    m_tree->expandAll();
    m_state->setText(
        QStringLiteral("共%1个频道，勾选后点击“确认”导入").arg(OpmlReader::feedCount(result.outlines)));
    m_progress->setValue(0);
    m_confirm->setEnabled(true);
    show();
    emit shownChanged(true);
    return true;
}

void OpmlImportPanel::confirm()
{
    if (m_import.inProgress() || m_model.isEmpty()) {
        return;
    }
    // Stays disabled until finish re-enables it, so a second click cannot send the plan twice.
    m_confirm->setEnabled(false);
    // The existing groups are read at this moment, not when the file was read; without a callback
    // an empty map is passed.
    m_import.confirm(m_model.plan(), m_existingGroups ? m_existingGroups() : QHash<QString, qint32>());
}

void OpmlImportPanel::finish()
{
    // The message comes before clearing; then shownChanged(false) lets the owner reclaim the space
    // before finished is emitted.
    Prompter::instance().message(Caption, FinishedText, Prompter::Icon::Information);
    m_model.clear();
    m_state->clear();
    m_progress->setValue(0);
    m_confirm->setEnabled(true);
    hide();
    emit shownChanged(false);
    emit finished();
}

bool OpmlImportPanel::chooseAndExport(const OpmlOutlines& channels)
{
    const QString path = Prompter::instance().saveFileName(
        QStringLiteral("导出OPML"), QDir::home().filePath(QStringLiteral("Qelu订阅.opml")), Filter);
    if (path.isEmpty()) {
        return false;
    }
    if (!exportTo(path, channels)) {
        Prompter::instance().message(
            Caption, QStringLiteral("无法写入文件：") + path, Prompter::Icon::Warning);
        return false;
    }
    return true;
}

bool OpmlImportPanel::exportTo(const QString& path, const OpmlOutlines& channels)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(OpmlWriter::write(channels, QStringLiteral("Qelu 订阅")));
    return file.commit();
}

} // namespace feeds
