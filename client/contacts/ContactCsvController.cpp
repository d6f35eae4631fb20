/*
 * Adds CSV import and export of contacts to the main window through a two-entry menu. Import opens
 * a separate TformImport window; each batch it produces is sent to the binding, and the book's
 * batch counts are passed back to that window. Export picks a file, then switches the book's
 * events into export mode and requests the contact list. Each record that arrives becomes a CSV
 * row through the column mapping, and a null record ends the export and restores the menu entry.
 */
#include "contacts/ContactCsvController.h"

#include "contacts/ContactBook.h"
#include "contacts/CsvColumnMapping.h"
#include "contacts/RContactItem.h"
#include "contacts/TformImport.h"

#include "net/TQeluInterface.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QWidget>

namespace contacts {

ContactCsvController::ContactCsvController(TQeluInterface& binding, ContactBook& book, QWidget* mainWindow)
    : QObject(mainWindow)
    , m_binding(binding)
    , m_book(book)
    , m_mainWindow(mainWindow)
    , m_exportFolder(QDir::homePath())
{
    connect(&m_book, &ContactBook::batchCounted, this, [this](int success, int fail) {
        // Batch counts are dropped when no import window has been created.
        if (m_importForm) {
            m_importForm->logic().batchResult(success, fail);
        }
    });
}

ContactCsvController::~ContactCsvController()
{
    // The export callback captures this, so it is cleared before the controller goes away and the
    // book cannot call into it afterwards.
    m_book.events().onExportList = nullptr;
    // The import window has no parent, so it is deleted here; deleting a null pointer does
    // nothing.
    delete m_importForm.data();
}

QMenu* ContactCsvController::menu()
{
    if (m_menu) {
        return m_menu;
    }
    m_menu = new QMenu(m_mainWindow);
    m_menu->setObjectName(QStringLiteral("PopupAction"));
    m_menu->setToolTipsVisible(true);
    MenuOutlookImport = m_menu->addAction(QStringLiteral("通讯录导入"));
    MenuOutlookImport->setObjectName(QStringLiteral("MenuOutlookImport"));
    MenuOutlookImport->setToolTip(QStringLiteral("从CSV文件，outlook express中导入通讯录"));
    MenuContactExport = m_menu->addAction(QStringLiteral("通讯录导出"));
    MenuContactExport->setObjectName(QStringLiteral("MenuContactExport"));
    MenuContactExport->setToolTip(QStringLiteral("将Qelu通讯录导出为CSV文件"));
    connect(MenuOutlookImport, &QAction::triggered, this, &ContactCsvController::MenuOutlookImportClick);
    connect(MenuContactExport, &QAction::triggered, this, &ContactCsvController::MenuContactExportClick);
    return m_menu;
}

TformImport* ContactCsvController::importForm()
{
    if (!m_importForm) {
        // A window of its own (not a child of the main window, which may be hidden in the tray).
        m_importForm = new TformImport(
            [this](const QByteArray& batch) { m_binding.addContacts(QString::fromLatin1(batch)); });
        // Keeping the window alive after close means the same window reopens and still receives
        // batch results.
        m_importForm->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return m_importForm;
}

void ContactCsvController::MenuOutlookImportClick()
{
    importForm()->openAndChoose();
}

void ContactCsvController::MenuContactExportClick()
{
    // A second export is refused while one is active, and a cancelled file choice does nothing.
    if (m_export.isActive() || !m_export.chooseFile(m_exportFolder)) {
        return;
    }
    // menu() makes sure MenuContactExport exists before it is disabled, even if the click did not
    // come from the menu.
    menu();
    MenuContactExport->setEnabled(false);
    ContactEvents& events = m_book.events();
    // The callback and export mode are set before the list is requested, so the arriving records
    // go to the file rather than to the tree.
    events.onExportList = [this](const RContactItem* record) { exportListRecord(record); };
    events.exportMode = true;
    m_binding.getContacts(m_book.currentUser().toLower());
}

void ContactCsvController::exportListRecord(const RContactItem* record)
{
    // Each non-null record adds one row; a null record marks the end of the list.
    if (record) {
        m_export.add([record](const char* field) { return fieldOf(*record, field); });
        return;
    }
    // The list is complete: the next list is the tree's again.
    m_book.events().exportMode = false;
    m_export.finish();
    if (MenuContactExport) {
        MenuContactExport->setEnabled(true);
    }
}

QString ContactCsvController::fieldOf(const RContactItem& record, const char* field)
{
    const int index = CsvColumnMapping::fieldIndex(QLatin1String(field));
    // A column the mapping does not know, or a mapped parameter without a record position, yields
    // an empty cell.
    if (index < 0) {
        return QString();
    }
    const auto position
        = RContactItem::positionOf(CsvColumnMapping::fields()[static_cast<size_t>(index)].parameter);
    return position ? record.text(*position) : QString();
}

} // namespace contacts
