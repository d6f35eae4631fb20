/*
 * Shows the bookmark sources in a list and emits chosen with one of them, hiding itself first. A
 * source comes either from the selected row, through the import button or a double-click, or from
 * a folder picked through the prompter, which becomes a LinkFolder source named after that folder.
 */
#include "favorites/BookmarkImportChooser.h"

#include "common/Prompter.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

BookmarkImportChooser::BookmarkImportChooser(QWidget* parent)
    : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("BookmarkImportChooser"));
    setWindowTitle(QStringLiteral("导入手机"));
    resize(420, 260);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("选择要导入手机的本机收藏夹："), this);
    layout->addWidget(heading);
    lstSources = new QListWidget(this);
    lstSources->setObjectName(QStringLiteral("lstSources"));
    layout->addWidget(lstSources, 1);
    // A double-click runs the same import as the button.
    connect(lstSources, &QListWidget::itemDoubleClicked, this, &BookmarkImportChooser::btnImportClick);

    auto* buttons = new QHBoxLayout;
    auto* folder = new QPushButton(QStringLiteral("选择文件夹..."), this);
    folder->setObjectName(QStringLiteral("btnFolder"));
    folder->setToolTip(QStringLiteral("含有 .url 或 .desktop 链接文件的文件夹"));
    btnImport = new QPushButton(QStringLiteral("导入"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(folder, &QPushButton::clicked, this, &BookmarkImportChooser::btnFolderClick);
    connect(btnImport, &QPushButton::clicked, this, &BookmarkImportChooser::btnImportClick);
    // Cancel only hides the window; nothing is emitted.
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    buttons->addWidget(folder);
    buttons->addStretch(1);
    buttons->addWidget(btnImport);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void BookmarkImportChooser::setSources(const QList<BookmarkSource>& sources)
{
    // The list rows follow m_sources by index, which btnImportClick relies on.
    m_sources = sources;
    lstSources->clear();
    for (const BookmarkSource& source : sources) {
        auto* row = new QListWidgetItem(source.label, lstSources);
        row->setToolTip(source.path);
        row->setIcon(style()->standardIcon(
            source.kind == BookmarkSource::Kind::LinkFolder ? QStyle::SP_DirIcon : QStyle::SP_DriveNetIcon));
    }
    if (!sources.isEmpty()) {
        lstSources->setCurrentRow(0);
    } else {
        // With no sources, a disabled notice row is shown and import is turned off; no source
        // stands at the notice's index.
        auto* none = new QListWidgetItem(
            QStringLiteral("本机没有找到 Firefox、Chromium 或 Chrome 的收藏夹"), lstSources);
        none->setFlags(Qt::NoItemFlags);
    }
    btnImport->setEnabled(!sources.isEmpty());
}

void BookmarkImportChooser::btnImportClick()
{
    const int row = lstSources->currentRow();
    // The bounds check rejects an empty selection and the notice row, because m_sources is then
    // empty.
    if (row < 0 || row >= m_sources.size()) {
        return;
    }
    hide();
    emit chosen(m_sources.at(row));
}

void BookmarkImportChooser::btnFolderClick()
{
    const QString folder
        = Prompter::instance().existingFolder(QStringLiteral("选择收藏夹文件夹"), QDir::homePath());
    // An empty path leaves the window open and emits nothing.
    if (folder.isEmpty()) {
        return;
    }
    hide();
    // The label is the folder's last name, so /home/u/Links gives Links.
    emit chosen({ BookmarkSource::Kind::LinkFolder, QDir(folder).dirName(), folder });
}
