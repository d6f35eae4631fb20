#pragma once
// The personal card as a feature of the main window: it owns the personal card window,
// fills the binding's card slots ("GetQeluUserVcard", "SetQeluUserVcard") and opens the card
// from the settings menu ("我的名片") and once after a new account's first sign-in. The
// main window shows the user label it reports.

#include <QObject>
#include <QString>

#include <functional>

class RUserCard;
class TQeLuPersonModifyForm;
class TQeLuUserPicForm;
class TQeluInterface;

class PersonalCardFeature : public QObject {
    Q_OBJECT
public:
    // currentUser: the signed-in user name (lower case), read when the card is requested.
    PersonalCardFeature(TQeluInterface& binding, TQeLuUserPicForm& chooser,
        std::function<QString()> currentUser, QObject* parent = nullptr);
    ~PersonalCardFeature() override;

    void N10Click(); // "我的名片"
    void closeWindows();

    TQeLuPersonModifyForm* personalCard() const { return m_card; }

signals:
    // The main window's user label: family + given name from the card, or "暂无姓名".
    void userLabelChanged(const QString& label);

private:
    TQeluInterface& m_binding;
    std::function<QString()> m_currentUser;
    TQeLuUserPicForm& m_chooser;
    TQeLuPersonModifyForm* m_card = nullptr;
};
