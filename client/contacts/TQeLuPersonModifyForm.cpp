/*
 * Builds and runs the personal card window. The constructor lays out three tab pages from
 * PersonalCardLogic::boxes() and keeps every single-line box in m_boxes under its object name.
 * Each show clears the boxes and emits cardRequested; cardReceived then fills them through
 * PersonalCardLogic::toForm. btnConfirmClick checks form(), turns the picture selection into bytes
 * and emits sendCard, and the answer comes back through resultReceived. The shared picture chooser
 * keeps this window disabled while it is open from Button1Click.
 */
#include "contacts/TQeLuPersonModifyForm.h"

#include "common/Prompter.h"
#include "contacts/CardWidgets.h"
#include "contacts/PictureFiles.h"
#include "contacts/PictureImage.h"
#include "contacts/TQeLuUserPicForm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Title of every message box this window raises.
const QString Caption = QStringLiteral("QeLu");

} // namespace

TQeLuPersonModifyForm::TQeLuPersonModifyForm(TQeLuUserPicForm& chooser, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_chooser(chooser)
{
    setObjectName(QStringLiteral("TQeLuPersonModifyForm"));
    setWindowTitle(QStringLiteral("个人名片"));
    // Closing the card window does not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Each tab is 133 pixels wide, and the minimum window width set below is derived from this.
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { width: 133px; height: 25px; }"));
    const QStringList titles
        = { QStringLiteral("公共信息"), QStringLiteral("个人信息"), QStringLiteral("商务信息") };
    // forms[i] is the layout of tab i; each box names its page by an index into this list.
    QList<QFormLayout*> forms;
    for (const QString& title : titles) {
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        forms.append(form);
        PageControl1->addTab(page, title);
    }

    Eusername = new QLineEdit(this);
    Eusername->setObjectName(QStringLiteral("Eusername"));
    Eusername->setReadOnly(true);
    Eusername->setMaxLength(32);
    forms[0]->addRow(QStringLiteral("Qelu号"), Eusername);

    m_pictureBox = new CardPicture(this);
    connect(m_pictureBox, &CardPicture::changeClicked, this, &TQeLuPersonModifyForm::Button1Click);
    connect(m_pictureBox, &CardPicture::deleteClicked, this, &TQeLuPersonModifyForm::Button2Click);

    for (const PersonalCardLogic::Box& box : PersonalCardLogic::boxes()) {
        const QString name = QString::fromLatin1(box.rule.control);
        const QString label = QString::fromUtf16(box.rule.label);
        // A multi-line rule becomes Enote. Enote is kept out of m_boxes and is read and written
        // under the key "Enote".
        if (box.rule.multiLine) {
            Enote = new QTextEdit(this);
            Enote->setObjectName(name);
            Enote->setAcceptRichText(false);
            Enote->setFixedHeight(60);
            forms[box.page]->addRow(label, Enote);
            continue;
        }
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMaxLength(box.rule.maxBytes);
        edit->setReadOnly(box.readOnly);
        // m_boxes is keyed by the rule's control name, which is also the key used in Form::texts.
        m_boxes.insert(name, edit);
        if (box.field == 2) {
            // The sex list sits between the nickname and the age.
            ComboBox1 = new QComboBox(this);
            ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
            forms[0]->addRow(QStringLiteral("性别"), ComboBox1);
        }
        forms[box.page]->addRow(label, edit);
        if (box.field == 15) {
            // Ebirthday goes on page 1 right after field 15's box. It is read and written apart
            // from m_boxes.
            Ebirthday = new QDateEdit(this);
            Ebirthday->setObjectName(QStringLiteral("Ebirthday"));
            Ebirthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            Ebirthday->setCalendarPopup(true);
            forms[1]->addRow(QStringLiteral("生日"), Ebirthday);
        }
        // Read-only boxes get no exit check.
        if (!box.readOnly) {
            CardWidgets::watchExitCheck(edit, box.rule);
        }
    }
    // The picture comes last on the first page, after every box placed there.
    forms[0]->addRow(m_pictureBox);

    labelinform = new QLabel(this);
    labelinform->setObjectName(QStringLiteral("labelinform"));
    labelinform->setStyleSheet(QStringLiteral("color: red;"));
    labelinform->hide();
    btnConfirm = new QPushButton(QStringLiteral("确定"), this);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnCancel = new QPushButton(QStringLiteral("关闭"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnConfirm, &QPushButton::clicked, this, &TQeLuPersonModifyForm::btnConfirmClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // close() runs closeEvent, which closes the chooser and re-enables btnConfirm; the sending
        // note is hidden afterwards.
        close();
        labelinform->hide();
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(labelinform, 1);
    bottom->addWidget(btnConfirm);
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    // Three 133-pixel tabs plus 40 pixels.
    setMinimumWidth(3 * 133 + 40); // the three tabs side by side
    layout->addLayout(bottom);

    connect(&m_chooser, &TQeLuUserPicForm::closed, this, [this] {
        // Re-enables the window that Button1Click disabled, but only while the window is still
        // showing.
        if (isVisible()) {
            setEnabled(true);
        }
    });
}

void TQeLuPersonModifyForm::N10Click(const QString& userName)
{
    m_userName = userName;
    // Closing first makes the following show() a fresh, non-spontaneous show. showEvent then
    // reruns FormShow and asks for the card again, even if the window was already open.
    close();
    showPicture(PictureFiles::existingOwnPicture());
    show();
    raise();
    activateWindow();
}

void TQeLuPersonModifyForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore from minimized,
    // and must not wipe the boxes or ask for the card again.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TQeLuPersonModifyForm::FormShow()
{
    labelinform->clear();
    labelinform->hide();
    for (QLineEdit* edit : std::as_const(m_boxes)) {
        edit->clear();
    }
    Enote->clear();
    Eusername->clear();
    Ebirthday->setDate(PersonalCardLogic::kDefaultBirthday);
    PageControl1->setCurrentIndex(0);
    // Stays disabled until cardReceived, so the boxes cannot be sent while they are still blank.
    btnConfirm->setEnabled(false);
    ComboBox1->clear();
    ComboBox1->addItems({ QStringLiteral("男"), QStringLiteral("女") });
    // No sex is selected until a card supplies one.
    ComboBox1->setCurrentIndex(-1);
    emit cardRequested();
}

void TQeLuPersonModifyForm::showPicture(const QString& path)
{
    m_pictureBox->showFile(path);
}

void TQeLuPersonModifyForm::cardReceived(const RUserCard& card)
{
    // Enabled whether or not the window is showing; only the rendering below waits for visibility.
    btnConfirm->setEnabled(true);
    if (isVisible()) {
        const PersonalCardLogic::Form form = PersonalCardLogic::toForm(card);
        for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
            // A box whose key the form lacks gets an empty text through value().
            it.value()->setText(form.texts.value(it.key()));
        }
        Enote->setPlainText(form.texts.value(QStringLiteral("Enote")));
        // An invalid birthday keeps the default date set in FormShow.
        if (form.birthday.isValid()) {
            Ebirthday->setDate(form.birthday);
        }
        // findText gives -1 for a text not in the list, which leaves nothing selected.
        ComboBox1->setCurrentIndex(ComboBox1->findText(form.sex));
        if (form.sex.isEmpty()) {
            ComboBox1->setCurrentIndex(-1);
        }
        Eusername->setText(m_userName);
        // An empty photo leaves the picture that N10Click showed.
        if (!card.photo.isEmpty()) {
            // The service's picture becomes the own picture file only when it is a picture.
            const PictureImage::Loaded received = PictureImage::fromBytes(card.photo);
            QString error = received.error;
            // The bytes are written only after they decode. Either failure shows its error as a
            // warning and keeps the old picture.
            if (received.ok()
                && PictureImage::writeBytes(card.photo, PictureFiles::ownPicturePng(), &error)) {
                showPicture(PictureFiles::ownPicturePng());
            } else {
                Prompter::instance().message(Caption, error, Prompter::Icon::Warning);
            }
        }
    }
    // Emitted even while the window is hidden, so the label follows every received card.
    emit userLabelChanged(PersonalCardLogic::userLabel(card));
}

PersonalCardLogic::Form TQeLuPersonModifyForm::form() const
{
    PersonalCardLogic::Form form;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        form.texts.insert(it.key(), it.value()->text());
    }
    form.texts.insert(QStringLiteral("Enote"), Enote->toPlainText());
    form.sex = ComboBox1->currentText();
    form.birthday = Ebirthday->date();
    return form;
}

void TQeLuPersonModifyForm::btnConfirmClick()
{
    const PersonalCardLogic::Form values = form();
    const QStringList problems = PersonalCardLogic::problems(values);
    // Any validation problem stops the send and leaves the boxes as the user typed them.
    if (!problems.isEmpty()) {
        Prompter::instance().message(Caption, problems.join(QLatin1Char('\n')), Prompter::Icon::Warning);
        return;
    }
    labelinform->setText(QString::fromUtf16(PersonalCardLogic::kSending));
    labelinform->show();
    // repaint draws the note at once, before the picture work and the send below run on this
    // thread.
    labelinform->repaint();

    QByteArray photo;
    QStringList pictureProblems;
    // A deletion marked by Button2Click sends no photo bytes. The mark is dropped, so it applies
    // to one send only.
    if (m_pictureBox->selection().deleted) {
        m_pictureBox->selection().deleted = false;
        m_pictureBox->selection().clear();
    } else {
        // Otherwise the selection is stored as the own picture file and its bytes are taken for
        // the card; problems from either step are collected.
        m_pictureBox->selection().store(PictureFiles::ownPicturePng(), false, &pictureProblems);
        QString error;
        photo = m_pictureBox->selection().bytes(&error);
        if (!error.isEmpty()) {
            pictureProblems.append(error);
        }
    }
    // Picture problems are reported, but the card is still sent with whatever bytes were obtained.
    if (!pictureProblems.isEmpty()) {
        Prompter::instance().message(
            Caption, pictureProblems.join(QLatin1Char('\n')), Prompter::Icon::Warning);
    }
    RUserCard card = PersonalCardLogic::fromForm(values);
    card.photo = photo;
    emit sendCard(card);
    // m_boxes.value returns null for a missing key, so both of these control names must be among
    // the boxes.
    emit userLabelChanged(PersonalCardLogic::userLabel(m_boxes.value(QStringLiteral("Efamilyname"))->text(),
        m_boxes.value(QStringLiteral("Egivenname"))->text()));
}

void TQeLuPersonModifyForm::resultReceived(int code)
{
    const QString text = PersonalCardLogic::resultText(code);
    // 204 is the one code shown with an information icon; every other code gets a warning icon.
    Prompter::instance().message(
        Caption, text, code == 204 ? Prompter::Icon::Information : Prompter::Icon::Warning);
    labelinform->hide();
    // Closing goes through closeEvent, which also re-enables btnConfirm.
    close();
}

void TQeLuPersonModifyForm::closeEvent(QCloseEvent* event)
{
    // The shared chooser is closed together with the card window.
    if (m_chooser.isVisible()) {
        m_chooser.close();
    }
    // Re-enabled on close; FormShow disables it again on the next show.
    btnConfirm->setEnabled(true);
    QWidget::closeEvent(event);
}

void TQeLuPersonModifyForm::Button1Click()
{
    // Disabled while the chooser is open; the closed connection made in the constructor re-enables
    // the window.
    setEnabled(false);
    m_chooser.open(PictureFiles::existingOwnPicture(), [this](const ChosenPicture& chosen) {
        // An error from CardPicture::choose is shown as a warning.
        const QString error = m_pictureBox->choose(chosen);
        if (!error.isEmpty()) {
            Prompter::instance().message(Caption, error, Prompter::Icon::Warning);
        }
    });
}

void TQeLuPersonModifyForm::Button2Click()
{
    const QString own = PictureFiles::ownPicturePng();
    // The deletion mark is set only when a file was actually removed; the shown image is cleared
    // either way.
    if (!own.isEmpty() && QFile::exists(own) && QFile::remove(own)) {
        m_pictureBox->selection().deleted = true;
    }
    m_pictureBox->clearImage();
}

const PictureSelection& TQeLuPersonModifyForm::picture() const
{
    // Returns the picture box's live selection, the same object btnConfirmClick changes.
    return m_pictureBox->selection();
}
