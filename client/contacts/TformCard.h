#pragma once
// The contact card ("好友名片"): add a contact, or edit one and change or remove its
// picture. Three pages of boxes (ContactCardLogic::boxes()), the picture with "更改" and
// "删除", "确定" and "关闭", and "正在读取详细信息，请稍候" while an edited contact's detail
// is on its way -- until it arrives "确定" stays disabled, so a card never sends the
// record of a contact opened before. The card hands what it sends out through signals;
// ContactCardFeature talks to the binding and the address book.

#include "contacts/ContactCardLogic.h"
#include "contacts/PictureSelection.h"
#include "contacts/RContactItem.h"

#include <QMap>
#include <QWidget>

class CardPicture;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TQeLuUserPicForm;

class TformCard : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };

    explicit TformCard(TQeLuUserPicForm& chooser, QWidget* parent = nullptr);

    // "添加好友" (main panel link and menu): an empty card for a new contact.
    void lblAddClick(const QString& ownerName);
    // A contact's card: its detail and picture are requested, "确定" waits for the detail.
    void openForContact(int id, const QString& ownerName);

    // The detail of a contact (shown when it is the one this card waits for).
    void detailArrived(const RContactItem& record);
    // The contact's picture from the service.
    void photoArrived(const QString& id, const QByteArray& photo);
    // The service's answers to this card's requests.
    void addConfirmed();
    void updateConfirmed(int id);
    void addFailed();

    void btnConfirmClick();
    void Button1Click(); // "更改"
    void Button2Click(); // "删除"

    Mode mode() const { return m_mode; }
    int contactId() const { return m_contactId; }
    bool waitingForDetail() const { return m_waitingForDetail; }
    const RContactItem& heldRecord() const { return m_held; }
    const PictureSelection& picture() const;
    ContactCardLogic::Form form() const;

signals:
    void detailRequested(int id);
    void photoRequested(const QString& id);
    void addRequested(const RContactItem& record);
    void updateRequested(const RContactItem& record);
    void photoSent(const QString& id, const QByteArray& bytes);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Awaiting { Nothing, Add, Update };

    void FormShow();
    void showPicture(const QString& path);
    void fillFrom(const RContactItem& record);

    TQeLuUserPicForm& m_chooser;
    Mode m_mode = Mode::Add;
    int m_contactId = 0;
    bool m_waitingForDetail = false;
    Awaiting m_awaiting = Awaiting::Nothing;
    QString m_ownerName;
    RContactItem m_held;
    CardPicture* m_pictureBox = nullptr;
    QMap<QString, QLineEdit*> m_boxes;
    QTabWidget* PageControl1 = nullptr;
    QDateEdit* cBirthday = nullptr;
    QTextEdit* Memo1 = nullptr;
    QLabel* lblWait = nullptr;
    QPushButton* btnConfirm = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnUpdate = nullptr;
};
