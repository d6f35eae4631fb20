#pragma once
// The top strip of the main panel: the own presence picture (ImageShow, a click opens the
// presence menu), the user name (lblUserName) and the status line (editMotion) with its
// hover frame (Shape1). The logic is OwnPresence's; this strip shows it and forwards the
// user's choices.
//
// The status line looks like a label until the pointer is over it: then its frame shows
// and its text turns black; leaving it (focus elsewhere, or Enter) stores a changed text.

#include <QColor>
#include <QWidget>

class OwnPresence;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

class PresenceBar : public QWidget {
    Q_OBJECT
public:
    static inline const QColor ActiveTextColour = QColor(0, 0, 0);
    static inline const QColor IdleTextColour = QColor(128, 128, 128);

    explicit PresenceBar(OwnPresence& presence, QWidget* parent = nullptr);

    // Shows the presence's picture and status line (after OwnPresence::signIn or a choice
    // made elsewhere, such as the tray menu).
    void refresh();
    void setUserName(const QString& name);

signals:
    // Enter in the status line: the contact tree should take the focus.
    void focusTreeWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMenu();
    void choose(const QString& show);
    void updatePicture();
    void setFrameShown(bool shown);
    void leaveStatusLine();
    void placeFrame();
    void reportProblems();

    OwnPresence& m_presence;
    QToolButton* m_picture;
    QLabel* m_userName;
    QFrame* m_frame;
    QLineEdit* m_statusLine;
    QMenu* m_menu;
};
