#pragma once
// The small chooser behind "导入手机": the browser profiles found on this machine, one per
// row, and a button for a folder of link files. "导入" hands the chosen source on.

#include "favorites/BookmarkSources.h"

#include <QWidget>

class QListWidget;
class QPushButton;

class BookmarkImportChooser : public QWidget {
    Q_OBJECT
public:
    explicit BookmarkImportChooser(QWidget* parent = nullptr);

    void setSources(const QList<BookmarkSource>& sources);
    const QList<BookmarkSource>& sources() const { return m_sources; }
    // "导入" on the selected row.
    void btnImportClick();
    // "选择文件夹...": a folder of link files, through the prompter's folder dialog.
    void btnFolderClick();

signals:
    void chosen(const BookmarkSource& source);

private:
    QList<BookmarkSource> m_sources;
    QListWidget* lstSources = nullptr;
    QPushButton* btnImport = nullptr;
};
