#pragma once
// Pieces the personal card and the contact card share: the picture box (Shape1, a 64 x 64
// frame around the 56 x 56 Image1, with Button1 "更改" and Button2 "删除") showing the
// card's own PictureSelection, and the leaving-the-box check of an edit box.

#include "contacts/FieldRule.h"
#include "contacts/PictureSelection.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class CardPicture : public QWidget {
    Q_OBJECT
public:
    explicit CardPicture(QWidget* parent = nullptr);

    PictureSelection& selection() { return m_selection; }
    const PictureSelection& selection() const { return m_selection; }

    // Shows the picture file (the default picture when it cannot be read); the message
    // when it could not be read.
    QString showFile(const QString& path);
    // The chooser's choice; the message when it could not be read.
    QString choose(const ChosenPicture& chosen);
    // The box emptied (the picture was removed).
    void clearImage();
    // Whether the box and its buttons show (the contact card hides them for a new contact).
    void setPictureVisible(bool visible);

signals:
    void changeClicked();
    void deleteClicked();

private:
    void render(const PictureSelection::Shown& shown);

    PictureSelection m_selection;
    QWidget* Shape1 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

namespace CardWidgets {

// On leaving the box: the box's check (digits only, no Chinese); a rejected text is cut
// before its first bad character and the focus stays.
void watchExitCheck(QLineEdit* box, const FieldRule& rule);

} // namespace CardWidgets
