/*
 * Builds and drives the hover card for one contact: showFor stores the contact, positions the
 * frameless tool window, loads the contact's saved picture through m_picture and fills the text
 * labels before showing it. The change link opens the shared chooser, and its callback runs
 * pictureChosen only while the card still shows the same contact. pictureChosen stores the chosen
 * picture as the contact's PNG and emits contactPhotoChosen with its bytes. Dragging the
 * background moves the card, and the annotation label's event filter shows and hides the TMyHint.
 */
#include "contacts/TQeLuSlideForm.h"

#include "common/LinkLabel.h"
#include "common/Prompter.h"
#include "contacts/HoverCardPlacement.h"
#include "contacts/PictureFiles.h"
#include "contacts/PictureGallery.h"
#include "contacts/PictureImage.h"
#include "contacts/TMyHint.h"
#include "contacts/TQeLuUserPicForm.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QString Caption = QStringLiteral("QeLu");
// Side of the square picture label; it sits two pixels inside the 64 x 64 Shape1 frame at (8, 8),
// so the picture runs from 10 to 69 and the frame from 8 to 72.
constexpr int PictureBox = 59;

QLabel* makeLabel(const char* name, QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

} // namespace

TQeLuSlideForm::TQeLuSlideForm(TQeLuUserPicForm& chooser, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_chooser(chooser)
{
    setObjectName(QStringLiteral("TQeLuSlideForm"));
    // Together with the window flags above, showing the card leaves the main window active, so
    // hovering over a contact never takes the keyboard focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing the card alone does not count toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(HoverCardPlacement::CardWidth, HoverCardPlacement::CardHeight);
    setAutoFillBackground(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, QColor(250, 251, 253));
    setPalette(light);

    auto* shape = new QWidget(this);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setGeometry(8, 8, 64, 64);
    shape->setStyleSheet(QStringLiteral("#Shape1 { border: 1px solid #b8c0cc; }"));
    ImgFriend = makeLabel("ImgFriend", this, QRect(10, 10, PictureBox, PictureBox));

    labelName = makeLabel("labelName", this, QRect(80, 8, 177, 20));
    QFont bold = labelName->font();
    bold.setBold(true);
    labelName->setFont(bold);
    LabelMotion = makeLabel("LabelMotion", this, QRect(80, 30, 177, 38));
    LabelMotion->setWordWrap(true);
    LabelMotion->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    LabelMotion->setStyleSheet(QStringLiteral("color: #808080;"));
    // The filter lets eventFilter see Enter and Leave on the annotation, whose text may be cut off
    // by the label's 38-pixel height.
    LabelMotion->installEventFilter(this);
    LabelPhone = makeLabel("LabelPhone", this, QRect(12, 82, 245, 18));
    LabelEmail = makeLabel("LabelEmail", this, QRect(12, 104, 245, 18));
    Label13 = new LinkLabel(QStringLiteral("更改来电大头贴"), this);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setGeometry(12, 128, 140, 18);
    Label13->setCursor(Qt::PointingHandCursor);
    connect(Label13, &LinkLabel::clicked, this, &TQeLuSlideForm::Label13Click);

    // Created without a parent, so the card owns it and the destructor deletes it.
    m_hint = new TMyHint;
}

TQeLuSlideForm::~TQeLuSlideForm()
{
    delete m_hint;
}

void TQeLuSlideForm::showFor(const HoveredContact& contact, const QPoint& pos)
{
    // Hiding first and showing last turns each call into a fresh show, even when the card is
    // already up for another contact.
    hide();
    m_contact = contact;
    move(pos);
    showPicture(PictureFiles::existingContactPicture(contact.id));
    ShowFriendCard();
    show();
}

void TQeLuSlideForm::ShowFriendCard()
{
    // All four labels are made visible each time before their texts are set.
    for (QLabel* label : { labelName, LabelMotion, LabelPhone, LabelEmail }) {
        label->setVisible(true);
    }
    labelName->setText(m_contact.name);
    LabelMotion->setText(m_contact.annotation);
    LabelPhone->setText(QStringLiteral("手机：") + m_contact.mobilePhone);
    LabelEmail->setText(QStringLiteral("邮件：") + m_contact.email);
}

void TQeLuSlideForm::showPicture(const QString& path)
{
    const PictureSelection::Shown shown = m_picture.show(path, ImgFriend->size(), palette().window().color());
    // When m_picture.show gives no box image, the label is emptied, so the previous contact's
    // picture never stays on the card.
    ImgFriend->setPixmap(shown.boxImage.isNull() ? QPixmap() : QPixmap::fromImage(shown.boxImage));
}

void TQeLuSlideForm::Label13Click()
{
    const QString id = m_contact.id;
    // The contact id is captured by value because the chooser may answer after the card has moved
    // on to someone else; the check below drops that answer.
    m_chooser.open(PictureFiles::existingContactPicture(id), [this, id](const ChosenPicture& chosen) {
        if (id != m_contact.id) {
            return; // the card moved on to another contact meanwhile
        }
        pictureChosen(chosen);
    });
}

void TQeLuSlideForm::pictureChosen(const ChosenPicture& chosen)
{
    // The target comes from the current contact, which the id check in Label13Click guarantees is
    // the contact the chooser was opened for.
    const QString target = PictureFiles::contactPicturePng(m_contact.id);
    PictureSelection::Shown shown = m_picture.choose(chosen, ImgFriend->size());
    // A choice that cannot be taken stops here, leaving the old picture on the card and emitting
    // nothing.
    if (!shown.error.isEmpty()) {
        Prompter::instance().message(Caption, shown.error, Prompter::Icon::Warning);
        return;
    }
    QStringList problems;
    // Problems from storing the picture and from reading its bytes go into one list and appear in
    // a single warning; the new picture is still displayed afterwards.
    m_picture.store(target, true, &problems);
    QString error;
    const QByteArray bytes = m_picture.bytes(&error);
    if (!error.isEmpty()) {
        problems.append(error);
    }
    if (!problems.isEmpty()) {
        Prompter::instance().message(Caption, problems.join(QLatin1Char('\n')), Prompter::Icon::Warning);
    }
    ImgFriend->setPixmap(QPixmap::fromImage(shown.boxImage));
    // Nothing is emitted when no bytes could be read.
    if (!bytes.isEmpty()) {
        emit contactPhotoChosen(m_contact.id, bytes);
    }
}

void TQeLuSlideForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(128, 128, 128));
    // Shrinking the rectangle by one pixel keeps the right and bottom edges of the border inside
    // the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The separator at y 75 lies below the picture frame, which ends at 72, and above the phone
    // row, which starts at 82.
    painter.drawLine(8, 75, 257, 75);
}

void TQeLuSlideForm::mousePressEvent(QMouseEvent* event)
{
    // The background moves the card as a title bar would.
    if (event->button() == Qt::LeftButton) {
        // This is the offset from the card's top-left corner to the pointer, kept so the card does
        // not jump under the pointer once dragging starts.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void TQeLuSlideForm::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        // The card moves only while the left button is held, and the offset from the last left
        // press keeps the grab point fixed under the pointer.
        move(event->globalPosition().toPoint() - m_dragOffset);
    }
    QWidget::mouseMoveEvent(event);
}

bool TQeLuSlideForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LabelMotion) {
        if (event->type() == QEvent::Enter && !LabelMotion->text().isEmpty()) {
            // The hint is placed at the label's bottom-left corner in screen coordinates; an empty
            // annotation shows no hint.
            m_hint->showHint(LabelMotion->text(), LabelMotion->mapToGlobal(QPoint(0, LabelMotion->height())));
        } else if (event->type() == QEvent::Leave) {
            m_hint->hide();
        }
    }
    // The event is never consumed, so the label itself still receives Enter and Leave.
    return QWidget::eventFilter(watched, event);
}
