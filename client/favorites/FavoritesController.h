#pragma once
// Puts the favorites on the main window: "Web收藏夹" (SpeedButton6) shows the favorites
// window beside it or closes it; the first opening after each sign-in asks the service for
// the tree; the engine's two favorites events reach the window; the import and export
// links open their dialogs.

#include "favorites/BookmarkSources.h"

#include <QObject>
#include <QPointer>

#include <functional>

class BookmarkImportChooser;
class QAbstractButton;
class SideWindowDock;
class SignInFlow;
class TQeluInterface;
class TTBookMarkForm;
class QWidget;

class FavoritesController : public QObject {
    Q_OBJECT
public:
    FavoritesController(TQeluInterface& binding, SideWindowDock& dock, SignInFlow& flow,
        QAbstractButton* button, QWidget* mainWindow);
    ~FavoritesController() override;

    TTBookMarkForm* form() const { return m_form; }
    void SpeedButton6Click();
    // Slides the window away (sign-out, other side windows).
    void close();
    // "导入手机": the chooser of local bookmarks, then the upload.
    void importBookmarks();
    // "导出": the favorites as a bookmark file.
    void exportBookmarks();
    // Reads the chosen source and uploads what is new.
    void importFrom(const BookmarkSource& source);
    BookmarkImportChooser* chooser() const { return m_chooser; }
    // Where the chooser looks for browser profiles (the user's own by default).
    void setSourceFinder(std::function<QList<BookmarkSource>()> finder) { m_finder = std::move(finder); }

private:
    TQeluInterface& m_binding;
    SideWindowDock& m_dock;
    QPointer<QWidget> m_mainWindow;
    TTBookMarkForm* m_form = nullptr;
    BookmarkImportChooser* m_chooser = nullptr;
    std::function<QList<BookmarkSource>()> m_finder;
    bool m_requested = false; // the tree was asked for since the sign-in
};
