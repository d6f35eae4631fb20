#pragma once
// The hover card: a small borderless card beside the main window with the hovered
// contact's picture (ImgFriend), name, annotation, mobile number and e-mail address, and the
// link "更改来电大头贴" that changes the contact's caller picture. It never takes the focus;
// it is rebuilt from the hovered contact each time it shows. The long annotation shows in a
// TMyHint while the pointer is over it.

#include "contacts/PictureSelection.h"

#include <QWidget>

class QLabel;
class LinkLabel;
class TMyHint;
class TQeLuUserPicForm;

struct HoveredContact {
    QString id;
    QString name; // family name + given name
    QString annotation;
    QString mobilePhone;
    QString email;
};

class TQeLuSlideForm : public QWidget {
    Q_OBJECT
public:
    explicit TQeLuSlideForm(TQeLuUserPicForm& chooser, QWidget* parent = nullptr);
    ~TQeLuSlideForm() override;

    // Refresh and show at pos without activating.
    void showFor(const HoveredContact& contact, const QPoint& pos);
    const HoveredContact& contact() const { return m_contact; }
    const PictureSelection& picture() const { return m_picture; }

    void Label13Click(); // "更改来电大头贴"

signals:
    // A new caller picture for the contact: the picture bytes to send.
    void contactPhotoChosen(const QString& id, const QByteArray& bytes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFriendCard();
    void showPicture(const QString& path);
    void pictureChosen(const ChosenPicture& chosen);

    TQeLuUserPicForm& m_chooser;
    HoveredContact m_contact;
    PictureSelection m_picture;
    QLabel* ImgFriend = nullptr;
    QLabel* labelName = nullptr;
    QLabel* LabelMotion = nullptr;
    QLabel* LabelPhone = nullptr;
    QLabel* LabelEmail = nullptr;
    LinkLabel* Label13 = nullptr;
    TMyHint* m_hint = nullptr;
    QPoint m_dragOffset;
};
