/*
 * Builds the card's picture box: the framed Shape1 holds the Image1 label, and Button1 and Button2
 * sit beside it and are forwarded as changeClicked and deleteClicked. showFile and choose give the
 * card's PictureSelection the label's size and get back a Shown. The Shown's boxImage is painted
 * into the label, and its error text is returned to the caller. watchExitCheck attaches a field
 * rule's check to an edit box's editingFinished.
 */
#include "contacts/CardWidgets.h"

#include "contacts/PictureImage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The outer side of Shape1 in pixels. The image sits inside it with a margin of 3 on each side.
constexpr int Frame = 64;

} // namespace

CardPicture::CardPicture(QWidget* parent)
    : QWidget(parent)
{
    auto* shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setFixedSize(Frame, Frame);
    shape->setFrameShape(QFrame::Box);
    // Shape1 is stored only as a QWidget*, so the QFrame calls go through the local pointer first.
    Shape1 = shape;
    Image1 = new QLabel(shape);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(PictureImage::CardBox, PictureImage::CardBox);
    auto* shapeLayout = new QVBoxLayout(shape);
    shapeLayout->setContentsMargins(3, 3, 3, 3);
    shapeLayout->addWidget(Image1);
    Button1 = new QPushButton(QStringLiteral("更改"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("删除"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &CardPicture::changeClicked);
    connect(Button2, &QPushButton::clicked, this, &CardPicture::deleteClicked);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    // The frame comes first, the buttons are stacked to its right, and a trailing stretch keeps
    // both packed to the left.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(shape);
    row->addLayout(buttons);
    row->addStretch(1);
}

void CardPicture::render(const PictureSelection::Shown& shown)
{
    // A null boxImage clears the label by giving it an empty pixmap.
    Image1->setPixmap(shown.boxImage.isNull() ? QPixmap() : QPixmap::fromImage(shown.boxImage));
}

QString CardPicture::showFile(const QString& path)
{
    // The selection gets the label's current size and this widget's window colour. Its result is
    // painted, and its error is returned.
    const PictureSelection::Shown shown = m_selection.show(path, Image1->size(), palette().window().color());
    render(shown);
    return shown.error;
}

QString CardPicture::choose(const ChosenPicture& chosen)
{
    const PictureSelection::Shown shown = m_selection.choose(chosen, Image1->size());
    render(shown);
    return shown.error;
}

void CardPicture::clearImage()
{
    Image1->clear();
}

void CardPicture::setPictureVisible(bool visible)
{
    // Image1 and the buttons are cast to QWidget* so that the braced list has one element type.
    for (QWidget* widget : { Shape1, static_cast<QWidget*>(Image1), static_cast<QWidget*>(Button1),
             static_cast<QWidget*>(Button2) }) {
        widget->setVisible(visible);
    }
}

namespace CardWidgets {

void watchExitCheck(QLineEdit* box, const FieldRule& rule)
{
    // A rule with no check attaches nothing to the box.
    if (rule.check == FieldRule::Check::None) {
        return;
    }
    // The rule is copied into the lambda, so it outlives the caller's rule. The box is the
    // connection's context, so the connection ends when the box is destroyed.
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, rule] {
        bool rejected = false;
        const QString kept = FieldRules::checkOnExit(rule, box->text(), &rejected);
        // On rejection the box gets the cut text from checkOnExit and takes the focus back.
        if (rejected) {
            box->setText(kept);
            box->setFocus();
        }
    });
}

} // namespace CardWidgets
