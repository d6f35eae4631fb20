#pragma once
// The address book's import and export menu ("导入导出", PopupAction) of the main window:
//
//   MenuOutlookImport  "通讯录导入": shows TformImport and lets the user choose a file at
//                      once; its batches go out with Qelu_Contact_AddContacts and the
//                      book's batch counts come back to it
//   MenuContactExport  "通讯录导出": the save dialog, then the whole address book is asked
//                      for again with the list going to the export (export mode) instead of
//                      the tree; at its end the file is written and the item enabled again
//
// The contacts an import creates reach the tree through the book's batch items.

#include "contacts/ContactExport.h"

#include <QObject>
#include <QPointer>

class ContactBook;
class QAction;
class QMenu;
class QWidget;
struct RContactItem;
class TQeluInterface;

namespace contacts {

class TformImport;

class ContactCsvController : public QObject {
    Q_OBJECT
public:
    ContactCsvController(TQeluInterface& binding, ContactBook& book, QWidget* mainWindow);
    ~ContactCsvController() override;

    // PopupAction with its two items, made once.
    QMenu* menu();
    void MenuOutlookImportClick();
    void MenuContactExportClick();

    // Where the export's save dialog starts (the home folder unless set).
    void setExportFolder(const QString& folder) { m_exportFolder = folder; }
    // The import window, made on first use.
    TformImport* importForm();
    const ContactExport& exporter() const { return m_export; }

    // A record's value for a CSV field name ("LastName", ...).
    static QString fieldOf(const RContactItem& record, const char* field);

private:
    void exportListRecord(const RContactItem* record);

    TQeluInterface& m_binding;
    ContactBook& m_book;
    QWidget* m_mainWindow;
    QPointer<TformImport> m_importForm;
    QMenu* m_menu = nullptr;
    QAction* MenuOutlookImport = nullptr;
    QAction* MenuContactExport = nullptr;
    ContactExport m_export;
    QString m_exportFolder;
};

} // namespace contacts
