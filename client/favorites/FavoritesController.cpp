/*
 * Wires the favorites window to the engine, the side dock, sign-in and the main window's button.
 * The constructor routes the form's requests to the engine and the engine's two favorites
 * callbacks back to the form's controller. After each sign-in the form is reset and m_requested is
 * cleared, so the next opening through SpeedButton6Click asks for the tree again. Import runs from
 * the chooser to importFrom, which reads the source, and then to the controller. Export writes the
 * controller's tree through NetscapeExport.
 */
#include "favorites/FavoritesController.h"

#include "common/Prompter.h"
#include "common/SideWindowDock.h"
#include "common/UserFolders.h"
#include "favorites/BookmarkImportChooser.h"
#include "favorites/NetscapeExport.h"
#include "favorites/TTBookMarkForm.h"
#include "main/SignInFlow.h"
#include "net/TQeluInterface.h"

#include <QAbstractButton>
#include <QDir>
#include <QSaveFile>

FavoritesController::FavoritesController(TQeluInterface& binding, SideWindowDock& dock, SignInFlow& flow,
    QAbstractButton* button, QWidget* mainWindow)
    : QObject(mainWindow)
    , m_binding(binding)
    , m_dock(dock)
    , m_mainWindow(mainWindow)
{
    TQeluInterface* engine = &binding;
    m_form = new TTBookMarkForm(BookMarkController::Requests {
        [engine] { engine->getFavorites(); },
        [engine](const QString& text) { engine->favoritesBackup(text); },
        [engine](const QString& text) { engine->favoritesAddItem(text); },
        [engine](const QString& text) { engine->favoritesAddGroup(text); },
        [engine](const QString& text) { engine->favoritesDeleteItem(text); },
        [engine](const QString& text) { engine->favoritesDeleteGroup(text); },
    });
    // Null tables are ignored; otherwise only the "body" field reaches the controller.
    binding.OnGetFavoritesContent = [this](const EngineTable& table) {
        if (!table.isNull()) {
            m_form->controller().contentArrived(table.bytes("body"));
        }
    };
    binding.OnSetFavoritesContent = [this](const EngineTable& table) {
        if (!table.isNull()) {
            m_form->controller().resultArrived(table.bytes("body"));
        }
    };
    connect(m_form, &TTBookMarkForm::closeRequested, this, &FavoritesController::close);
    connect(m_form, &TTBookMarkForm::importRequested, this, &FavoritesController::importBookmarks);
    connect(m_form, &TTBookMarkForm::exportRequested, this, &FavoritesController::exportBookmarks);
    connect(&flow, &SignInFlow::signedIn, this, [this] {
        close();
        // This is cleared so that the first opening after this sign-in requests the new user's
        // tree.
        m_requested = false;
        m_form->reset();
        m_form->controller().setPresenceFile(UserFolders::current().presenceFile);
    });
    if (button) {
        button->setEnabled(true);
        connect(button, &QAbstractButton::clicked, this, &FavoritesController::SpeedButton6Click);
    }
}

FavoritesController::~FavoritesController()
{
    // The callbacks capture this, so they are cleared before the controller goes away, leaving the
    // engine nothing that points at it.
    m_binding.OnGetFavoritesContent = nullptr;
    m_binding.OnSetFavoritesContent = nullptr;
    delete m_form;
}

void FavoritesController::SpeedButton6Click()
{
    if (m_form->isVisible()) {
        close();
        return;
    }
    m_dock.slideIn(m_form);
    // Only the first opening since sign-in requests the content. Later openings show what the form
    // already holds.
    if (!m_requested) {
        m_requested = true;
        m_form->controller().requestContent();
    }
}

void FavoritesController::close()
{
    if (m_form->isVisible()) {
        m_dock.slideOut(m_form);
    }
}

void FavoritesController::importBookmarks()
{
    // The chooser is made and connected once, parented to the form. Each call only refreshes its
    // source list, from the finder when one is set and from the user's own profiles otherwise.
    if (!m_chooser) {
        m_chooser = new BookmarkImportChooser(m_form);
        connect(m_chooser, &BookmarkImportChooser::chosen, this, &FavoritesController::importFrom);
    }
    m_chooser->setSources(m_finder ? m_finder() : BookmarkSources::findForUser());
    m_chooser->show();
    m_chooser->raise();
}

void FavoritesController::importFrom(const BookmarkSource& source)
{
    const BookmarkRead read = source.read();
    // A failed read shows its error and uploads nothing.
    if (!read.ok()) {
        Prompter::instance().message(BookMarkController::Caption, read.error, Prompter::Icon::Warning);
        return;
    }
    m_form->controller().importBookmarks(read.top);
}

void FavoritesController::exportBookmarks()
{
    const QString path = Prompter::instance().saveFileName(QStringLiteral("导出收藏夹"),
        QDir::home().filePath(QStringLiteral("qelu-bookmarks.html")),
        QStringLiteral("网页文件 (*.html *.htm)"));
    if (path.isEmpty()) {
        return;
    }
    // QSaveFile writes to a temporary file and replaces path only on commit. A failed open, write
    // or commit therefore leaves any earlier file as it was and gives a single warning with the
    // file's error.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(NetscapeExport::write(m_form->controller().asFolder())) < 0 || !file.commit()) {
        Prompter::instance().message(BookMarkController::Caption,
            QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()), Prompter::Icon::Warning);
        return;
    }
    Prompter::instance().message(BookMarkController::Caption, QStringLiteral("收藏夹已导出到 %1").arg(path),
        Prompter::Icon::Information);
}
