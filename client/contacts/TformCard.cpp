/*
 * Drives the contact card through two kinds of session: lblAddClick starts an empty add, and
 * openForContact starts an edit and emits requests for the contact's detail and picture. Each
 * start closes and reshows the window so that FormShow clears every box. detailArrived,
 * photoArrived and the confirm and fail slots then act only when they match the current mode,
 * contact id and the request pending in m_awaiting. btnConfirmClick checks the boxes; in edit mode
 * it first sends a deleted or changed picture, then fills m_held and emits add or update. The
 * picture change goes through the shared chooser, which disables the whole card while it is open.
 */
#include "contacts/TformCard.h"

#include "common/Prompter.h"
#include "contacts/CardWidgets.h"
#include "contacts/PictureFiles.h"
#include "contacts/PictureImage.h"
#include "contacts/TQeLuUserPicForm.h"

#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("QeLu");

} // namespace

TformCard::TformCard(TQeLuUserPicForm& chooser, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_chooser(chooser)
{
    setObjectName(QStringLiteral("TformCard"));
    setWindowTitle(QStringLiteral("好友名片"));
    setAttribute(Qt::WA_QuitOnClose, false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 25px; min-width: 110px; }"));
    QList<QFormLayout*> forms;
    for (const QString& title :
        { QStringLiteral("基本信息"), QStringLiteral("家庭信息"), QStringLiteral("工作信息") }) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* form = new QFormLayout;
        layout->addLayout(form);
        forms.append(form);
        PageControl1->addTab(page, title);
    }
    // The address blocks of the home and work pages.
    QList<QFormLayout*> addressForms;
    // Pages 1 and 2 each get an address group below their form, followed by a stretch that keeps
    // both at the top.
    for (int page : { 1, 2 }) {
        auto* group = new QGroupBox(page == 1 ? QStringLiteral("家庭住址") : QStringLiteral("公司地址"));
        auto* form = new QFormLayout(group);
        addressForms.append(form);
        static_cast<QVBoxLayout*>(PageControl1->widget(page)->layout())->addWidget(group);
        static_cast<QVBoxLayout*>(PageControl1->widget(page)->layout())->addStretch(1);
    }

    for (const ContactCardLogic::Box& box : ContactCardLogic::boxes()) {
        const QString name = QString::fromLatin1(box.rule.control);
        const QString label = QString::fromUtf16(box.rule.label);
        // The multi-line box becomes Memo1 on the first page and is kept out of m_boxes, so form()
        // and fillFrom handle it separately under the key "Memo1".
        if (box.rule.multiLine) {
            Memo1 = new QTextEdit(this);
            Memo1->setObjectName(name);
            Memo1->setAcceptRichText(false);
            Memo1->setFixedHeight(60);
            forms[0]->addRow(label, Memo1);
            continue;
        }
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        // maxBytes is applied as QLineEdit's character limit.
        edit->setMaxLength(box.rule.maxBytes);
        m_boxes.insert(name, edit);
        // On the home page the first two boxes fill the page form, and every later box goes into
        // the address group; the work page keeps seven. For example, the third home-page box sees
        // rowCount 2 and lands under 家庭住址. Because the page form then stops growing, every box
        // after it lands there too.
        const bool address = box.page > 0 && forms[box.page]->rowCount() >= (box.page == 1 ? 2 : 7);
        (address ? addressForms[box.page - 1] : forms[box.page])->addRow(label, edit);
        // The birthday row is added to the first page at the moment the Phone box is added, so it
        // follows that box when both are on that page.
        if (box.field == RContactItem::Phone) {
            cBirthday = new QDateEdit(this);
            cBirthday->setObjectName(QStringLiteral("cBirthday"));
            cBirthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            cBirthday->setCalendarPopup(true);
            forms[0]->addRow(QStringLiteral("生日"), cBirthday);
        }
        CardWidgets::watchExitCheck(edit, box.rule);
    }

    m_pictureBox = new CardPicture(this);
    connect(m_pictureBox, &CardPicture::changeClicked, this, &TformCard::Button1Click);
    connect(m_pictureBox, &CardPicture::deleteClicked, this, &TformCard::Button2Click);
    forms[0]->addRow(m_pictureBox);

    lblWait = new QLabel(QString::fromUtf16(ContactCardLogic::kWait), this);
    lblWait->setObjectName(QStringLiteral("lblWait"));
    lblWait->setStyleSheet(QStringLiteral("color: red;"));
    lblWait->hide();
    btnUpdate = new QPushButton(QStringLiteral("更新"), this);
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnUpdate->hide();
    btnConfirm = new QPushButton(QStringLiteral("确定"), this);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnCancel = new QPushButton(QStringLiteral("关闭"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnConfirm, &QPushButton::clicked, this, &TformCard::btnConfirmClick);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblWait, 1);
    bottom->addWidget(btnUpdate);
    bottom->addWidget(btnConfirm);
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(bottom);
    setMinimumWidth(400);

    // Button1Click disables the card while the chooser is open; this turns the card back on when
    // the chooser closes, unless the card itself was closed meanwhile.
    connect(&m_chooser, &TQeLuUserPicForm::closed, this, [this] {
        if (isVisible()) {
            setEnabled(true);
        }
    });
}

void TformCard::lblAddClick(const QString& ownerName)
{
    // Closing first ends any earlier session and makes the show() below a real show, so showEvent
    // runs FormShow even when the card was already open.
    close();
    m_ownerName = ownerName;
    m_mode = Mode::Add;
    m_contactId = 0;
    m_waitingForDetail = false;
    m_awaiting = Awaiting::Nothing;
    // A fresh selection drops any picture chosen, changed or deleted in the earlier session.
    m_pictureBox->selection() = PictureSelection();
    m_pictureBox->setPictureVisible(false);
    lblWait->hide();
    show();
    raise();
    activateWindow();
}

void TformCard::openForContact(int id, const QString& ownerName)
{
    close();
    m_ownerName = ownerName;
    m_mode = Mode::Edit;
    m_contactId = id;
    // This is set before show() so that FormShow disables 确定 until detailArrived clears it.
    m_waitingForDetail = true;
    m_awaiting = Awaiting::Nothing;
    m_pictureBox->selection() = PictureSelection();
    const QString idText = QString::number(id);
    emit detailRequested(id);
    lblWait->show();
    // The locally saved picture shows at once; photoArrived may replace it with the one from the
    // service.
    showPicture(PictureFiles::existingContactPicture(idText));
    m_pictureBox->setPictureVisible(true);
    emit photoRequested(idText);
    show();
    raise();
    activateWindow();
}

void TformCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only a show the program asks for resets the card; a spontaneous show from the window system,
    // such as restoring the window, keeps what the user typed.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TformCard::FormShow()
{
    m_pictureBox->selection().local = false;
    PageControl1->setCurrentIndex(0);
    btnUpdate->hide();
    btnConfirm->setText(QStringLiteral("确定"));
    for (QLineEdit* edit : std::as_const(m_boxes)) {
        edit->clear();
    }
    Memo1->clear();
    cBirthday->setDate(ContactCardLogic::kDefaultBirthday);
    // For a new contact the record is reset but its photo bytes are kept; in edit mode m_held
    // stays as it is until detailArrived replaces it.
    if (m_mode == Mode::Add) {
        const QByteArray photo = m_held.photo;
        m_held = RContactItem();
        m_held.photo = photo;
    }
    // An edited contact's record is not here yet: nothing may be sent until it is.
    btnConfirm->setEnabled(!m_waitingForDetail);
}

void TformCard::showPicture(const QString& path)
{
    m_pictureBox->showFile(path);
}

void TformCard::fillFrom(const RContactItem& record)
{
    const ContactCardLogic::Form form = ContactCardLogic::toForm(record);
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        it.value()->setText(form.texts.value(it.key()));
    }
    Memo1->setPlainText(form.texts.value(QStringLiteral("Memo1")));
    // An invalid birthday leaves the default date that FormShow set.
    if (form.birthday.isValid()) {
        cBirthday->setDate(form.birthday);
    }
}

void TformCard::detailArrived(const RContactItem& record)
{
    // A record is dropped when the card is hidden, adding, showing another contact, or when the
    // record holds no contact, so a late reply for an earlier contact cannot fill this card.
    if (!isVisible() || m_mode != Mode::Edit || record.id() != m_contactId || record.holdsNoContact()) {
        return;
    }
    m_held = record;
    fillFrom(record);
    lblWait->hide();
    m_waitingForDetail = false;
    // If a request is already pending, 确定 stays disabled until its answer arrives.
    if (m_awaiting == Awaiting::Nothing) {
        btnConfirm->setEnabled(true);
    }
}

void TformCard::photoArrived(const QString& id, const QByteArray& photo)
{
    // Empty photos, and photos that do not match the current edit session, are ignored.
    if (!isVisible() || m_mode != Mode::Edit || id != QString::number(m_contactId) || photo.isEmpty()) {
        return;
    }
    QString error;
    const QString target = PictureFiles::contactPicturePng(id);
    if (PictureImage::writeReceived(photo, target, &error)) {
        // The received picture is saved in every case, but a picture the user has already picked
        // keeps showing.
        if (!m_pictureBox->selection().changed) {
            showPicture(target);
        }
    } else {
        Prompter::instance().message(Caption, error, Prompter::Icon::Warning);
    }
}

ContactCardLogic::Form TformCard::form() const
{
    ContactCardLogic::Form form;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        form.texts.insert(it.key(), it.value()->text());
    }
    form.texts.insert(QStringLiteral("Memo1"), Memo1->toPlainText());
    form.birthday = cBirthday->date();
    return form;
}

void TformCard::btnConfirmClick()
{
    if (m_waitingForDetail) {
        return;
    }
    // 确定 is disabled at once so a second click cannot send twice; each early return below enables
    // it again.
    btnConfirm->setEnabled(false);
    const ContactCardLogic::Form values = form();
    const QStringList problems = ContactCardLogic::problems(values);
    if (!problems.isEmpty()) {
        btnConfirm->setEnabled(true);
        Prompter::instance().message(Caption, problems.join(QLatin1Char('\n')), Prompter::Icon::Warning);
        return;
    }
    Prompter& prompter = Prompter::instance();
    if (m_mode == Mode::Edit) {
        const QString id = m_held.text(RContactItem::ContactID);
        // A deletion takes precedence over a change, and each flag is cleared once acted on, so
        // the next confirm does not send the picture again.
        if (m_pictureBox->selection().deleted) {
            m_held.photo.clear();
            emit photoSent(id, QByteArray());
            m_pictureBox->selection().deleted = false;
        } else if (m_pictureBox->selection().changed) {
            QStringList pictureProblems;
            // The chosen picture is saved as the contact's PNG and then read back as the bytes to
            // send; problems from both steps go into one warning, and the record is still sent.
            m_pictureBox->selection().store(PictureFiles::contactPicturePng(id), true, &pictureProblems);
            QString error;
            m_held.photo = m_pictureBox->selection().bytes(&error);
            if (!error.isEmpty()) {
                pictureProblems.append(error);
            }
            if (!pictureProblems.isEmpty()) {
                prompter.message(Caption, pictureProblems.join(QLatin1Char('\n')), Prompter::Icon::Warning);
            }
            // With no bytes the photo stays empty and no photoSent is emitted.
            if (!m_held.photo.isEmpty()) {
                emit photoSent(id, m_held.photo);
            }
            m_pictureBox->selection().changed = false;
        }
    }
    ContactCardLogic::fillRecord(m_held, values, m_ownerName);
    // A record with no contact data is refused with the message for the current mode, and 确定 comes
    // back on.
    if (m_held.isEmptyContact()) {
        btnConfirm->setEnabled(true);
        prompter.message(Caption,
            QString::fromUtf16(
                m_mode == Mode::Edit ? ContactCardLogic::kEmptyOnEdit : ContactCardLogic::kEmptyOnAdd),
            Prompter::Icon::Warning);
        return;
    }
    // m_awaiting records which answer this card now expects: addConfirmed or updateConfirmed for
    // this id closes it, and addFailed enables 确定 again.
    if (m_mode == Mode::Edit) {
        m_awaiting = Awaiting::Update;
        emit updateRequested(m_held);
    } else {
        m_awaiting = Awaiting::Add;
        emit addRequested(m_held);
    }
}

void TformCard::addConfirmed()
{
    if (m_awaiting == Awaiting::Add) {
        m_awaiting = Awaiting::Nothing;
        close();
    }
}

void TformCard::updateConfirmed(int id)
{
    // An update answer for another contact is ignored.
    if (m_awaiting == Awaiting::Update && id == m_contactId) {
        m_awaiting = Awaiting::Nothing;
        close();
    }
}

void TformCard::addFailed()
{
    // Only a pending add is undone; the card stays open with its boxes filled for another try.
    if (m_awaiting == Awaiting::Add) {
        m_awaiting = Awaiting::Nothing;
        btnConfirm->setEnabled(true);
    }
}

void TformCard::closeEvent(QCloseEvent* event)
{
    // Re-enabled here so that, in the next session, FormShow alone decides whether 确定 starts out
    // enabled.
    btnConfirm->setEnabled(true);
    if (m_chooser.isVisible()) {
        // Closing the chooser clears its callback, so a later 确定 there cannot change this card.
        m_chooser.close();
    }
    QWidget::closeEvent(event);
}

void TformCard::Button1Click()
{
    // The card is enabled again by the chooser's closed signal, connected in the constructor.
    setEnabled(false);
    const int id = m_contactId;
    m_chooser.open(
        PictureFiles::existingContactPicture(QString::number(id)), [this, id](const ChosenPicture& chosen) {
            if (id != m_contactId) {
                return;
            }
            // A non-empty result is the reason the choice was not taken, and it is shown as a
            // warning.
            const QString error = m_pictureBox->choose(chosen);
            if (!error.isEmpty()) {
                Prompter::instance().message(Caption, error, Prompter::Icon::Warning);
            }
        });
}

void TformCard::Button2Click()
{
    const QString file = PictureFiles::contactPicturePng(QString::number(m_contactId));
    // deleted is set only when a saved file was actually removed, so confirm sends an empty
    // picture just in that case. The displayed image and any pending change are cleared
    // regardless.
    if (!file.isEmpty() && QFile::exists(file) && QFile::remove(file)) {
        m_pictureBox->selection().deleted = true;
    }
    m_pictureBox->selection().changed = false;
    m_pictureBox->clearImage();
}

const PictureSelection& TformCard::picture() const
{
    return m_pictureBox->selection();
}
