#pragma once
// The personal card window ("个人名片"): three pages of boxes (PersonalCardLogic::boxes()),
// the user's own picture with "更改" and "删除", "确定" and "关闭". The window renders a
// received card, checks the boxes and hands the built card out through sendCard(); the
// feature controller talks to the service.

#include "contacts/PersonalCardLogic.h"
#include "contacts/PictureSelection.h"

#include <QMap>
#include <QWidget>

class CardPicture;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TQeLuUserPicForm;

class TQeLuPersonModifyForm : public QWidget {
    Q_OBJECT
public:
    explicit TQeLuPersonModifyForm(TQeLuUserPicForm& chooser, QWidget* parent = nullptr);

    // "我的名片": the own picture, then the window (which asks for the card when shown).
    void N10Click(const QString& userName);
    // The card arrived (shown only while the window is showing).
    void cardReceived(const RUserCard& card);
    // The answer to sendCard(): its message, then the window closes.
    void resultReceived(int code);

    void btnConfirmClick();
    void Button1Click(); // "更改"
    void Button2Click(); // "删除"

    PersonalCardLogic::Form form() const;
    const PictureSelection& picture() const;

signals:
    void cardRequested();
    void sendCard(const RUserCard& card);
    void userLabelChanged(const QString& label);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void showPicture(const QString& path);

    TQeLuUserPicForm& m_chooser;
    QString m_userName;
    CardPicture* m_pictureBox = nullptr;
    QMap<QString, QLineEdit*> m_boxes;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Eusername = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QDateEdit* Ebirthday = nullptr;
    QTextEdit* Enote = nullptr;
    QLabel* labelinform = nullptr;
    QPushButton* btnConfirm = nullptr;
    QPushButton* btnCancel = nullptr;
};
