#pragma once
// The contact windows of the main window, made once with it: the picture chooser they
// share, the personal card, the contact card with the deletion of contacts, and the hover
// card. They answer the contact controller's entry points; the main window creates this
// object, shows the user label it reports and closes the windows at sign-out.

#include <QObject>

#include <functional>

class ContactCardFeature;
class ContactController;
class HoverCardFeature;
class PersonalCardFeature;
class QWidget;
class TQeLuUserPicForm;
class TQeluInterface;

class ContactWindows : public QObject {
    Q_OBJECT
public:
    // currentUser: the signed-in user name (lower case).
    ContactWindows(TQeluInterface& binding, ContactController& contacts, QWidget* mainWindow,
        std::function<QString()> currentUser, QObject* parent = nullptr);
    ~ContactWindows() override;

    // "我的名片" (also reached through the contact controller).
    void N10Click();
    void closeWindows();

    TQeLuUserPicForm* pictureChooser() const { return m_chooser; }
    PersonalCardFeature* personalCard() const { return m_personal; }
    ContactCardFeature* contactCard() const { return m_card; }
    HoverCardFeature* hoverCard() const { return m_hover; }

signals:
    void userLabelChanged(const QString& label);

private:
    TQeLuUserPicForm* m_chooser = nullptr;
    PersonalCardFeature* m_personal = nullptr;
    ContactCardFeature* m_card = nullptr;
    HoverCardFeature* m_hover = nullptr;
};
