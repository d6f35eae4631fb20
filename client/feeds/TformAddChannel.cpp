/*
 * Builds the channel dialog's widgets in code and drives its three openings. Each opening goes
 * through prepare(), which cancels any running address check and resets the buttons and fields,
 * then fills the group combo from the ChannelTreeSync model. On the add-by-address path,
 * btnCheckClick() starts m_check and onChecked() receives its answer, swapping the address panel
 * for the filled name and address fields. btnConfirmClick() then sends the request. Hiding the
 * dialog, however it happens, abandons a running check and enables confirm again.
 */
#include "feeds/TformAddChannel.h"

#include "common/Prompter.h"
#include "net/ConnectionSettings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace feeds {

namespace {

const QString Caption = QStringLiteral("QeLu");

// Creates a T owned by parent, which deletes it through Qt's parent-child tree, and gives it the
// object name.
template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// Qt::Dialog makes this a top-level window of its own even when it has a parent.
TformAddChannel::TformAddChannel(ChannelTreeSync& sync, QWidget* parent)
    : QWidget(parent, Qt::Dialog)
    , m_sync(sync)
{
    setObjectName(QStringLiteral("TformAddChannel"));
    setWindowTitle(QStringLiteral("资讯"));
    setWindowModality(Qt::NonModal);
    setMinimumWidth(380);

    auto* layout = new QVBoxLayout(this);

    pnlUrl = named<QWidget>(this, "pnlUrl");
    auto* urlLayout = new QVBoxLayout(pnlUrl);
    urlLayout->setContentsMargins(0, 0, 0, 0);
    auto* urlTitle = new QLabel(QStringLiteral("添加资讯频道"), pnlUrl);
    QFont bold = urlTitle->font();
    bold.setBold(true);
    urlTitle->setFont(bold);
    urlLayout->addWidget(urlTitle);
    auto* urlRow = new QHBoxLayout;
    editUrl = named<QLineEdit>(pnlUrl, "editUrl");
    editUrl->setPlaceholderText(QStringLiteral("http://"));
    btnCheck = named<QPushButton>(pnlUrl, "btnCheck");
    btnCheck->setText(QStringLiteral("开始订阅"));
    btnNot = named<QPushButton>(pnlUrl, "btnNot");
    btnNot->setText(QStringLiteral("取消"));
    urlRow->addWidget(editUrl, 1);
    urlRow->addWidget(btnCheck);
    urlRow->addWidget(btnNot);
    urlLayout->addLayout(urlRow);
    lblCheck = named<QLabel>(pnlUrl, "lblCheck");
    lblCheck->setText(QStringLiteral("正在验证资讯地址有效性......"));
    lblCheck->setStyleSheet(QStringLiteral("color: red;"));
    lblCheck->hide();
    urlLayout->addWidget(lblCheck);
    auto* hint = new QLabel(
        QStringLiteral("请输入RSS、RDF或Atom资讯的地址，\n验证通过后选择资讯组即可添加。"), pnlUrl);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setStyleSheet(QStringLiteral("color: grey;"));
    urlLayout->addWidget(hint);
    layout->addWidget(pnlUrl);

    auto* form = new QFormLayout;
    editChannelName = named<QLineEdit>(this, "editChannelName");
    editChannelURL = named<QLineEdit>(this, "editChannelURL");
    // The address field is read-only: it is filled only by a passed check, a handover or the
    // channel being modified.
    editChannelURL->setReadOnly(true);
    cmbboxGroup = named<QComboBox>(this, "cmbboxGroup");
    cmbboxGroup->setEditable(false);
    form->addRow(QStringLiteral("资讯名称"), editChannelName);
    form->addRow(QStringLiteral("资讯地址"), editChannelURL);
    form->addRow(QStringLiteral("所属资讯组"), cmbboxGroup);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    btnConfirm = named<QPushButton>(this, "btnConfirm");
    btnConfirm->setText(QStringLiteral("添加"));
    btnCancel = named<QPushButton>(this, "btnCancel");
    btnCancel->setText(QStringLiteral("取消"));
    buttons->addStretch(1);
    buttons->addWidget(btnConfirm);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnCheck, &QPushButton::clicked, this, &TformAddChannel::btnCheckClick);
    connect(editUrl, &QLineEdit::returnPressed, this, &TformAddChannel::btnCheckClick);
    connect(btnNot, &QPushButton::clicked, this, &TformAddChannel::btnCancelClick);
    connect(btnConfirm, &QPushButton::clicked, this, &TformAddChannel::btnConfirmClick);
    connect(btnCancel, &QPushButton::clicked, this, &TformAddChannel::btnCancelClick);
    // m_check answers through a signal; onChecked() decides whether the answer still applies.
    connect(&m_check, &TCheckUrlThread::checked, this, &TformAddChannel::onChecked);
    // Only a visible dialog in Modify mode closes on this answer; an add closes itself at once in
    // btnConfirmClick().
    connect(&m_sync, &ChannelTreeSync::channelDialogDone, this, [this] {
        if (m_mode == Mode::Modify && isVisible()) {
            finish();
            close();
        }
    });
}

void TformAddChannel::prepare(Mode mode)
{
    // Opening forgets a check that may still run: its result must not reach this opening.
    m_check.cancel();
    m_mode = mode;
    lblCheck->hide();
    btnConfirm->setEnabled(true);
    // Both buttons are enabled again, since a click disables each until its check or request is
    // dealt with.
    btnCheck->setEnabled(true);
    btnConfirm->setText(mode == Mode::Modify ? QStringLiteral("修改") : QStringLiteral("添加"));
    editUrl->clear();
    editChannelName->clear();
    editChannelURL->clear();
}

void TformAddChannel::fillGroups(qint32 selectGroupId)
{
    cmbboxGroup->clear();
    // Item data carries the group id, and the first entry is the top level with id 0. For example,
    // with groups 5 and 9 and selectGroupId 9, the items are top, 5 and 9, and index 2 is
    // selected. An id that is not found selects the top level.
    cmbboxGroup->addItem(QStringLiteral("根目录"), 0);
    int selected = 0;
    for (const TRSSItem& group : m_sync.model().groups()) {
        cmbboxGroup->addItem(
            m_sync.model().caption(m_sync.model().indexOfGroup(group.GroupId)), group.GroupId);
        if (group.GroupId == selectGroupId) {
            selected = cmbboxGroup->count() - 1;
        }
    }
    cmbboxGroup->setCurrentIndex(selected);
}

void TformAddChannel::openForAdd()
{
    prepare(Mode::Add);
    pnlUrl->show();
    fillGroups(0);
    adjustSize();
    show();
    raise();
    activateWindow();
    editUrl->setFocus();
}

void TformAddChannel::openHandedOver(const QString& title, const QString& address)
{
    prepare(Mode::Add);
    fillGroups(0);
    editChannelName->setText(title);
    editChannelURL->setText(address);
    editChannelURL->setCursorPosition(0);
    editUrl->setText(address);
    // No check runs for a handed-over feed: the address panel is hidden, so confirm sends the name
    // and address as given.
    pnlUrl->hide();
    adjustSize();
    show();
    raise();
    activateWindow();
}

void TformAddChannel::openForModify(const TRSSItem& channel)
{
    prepare(Mode::Modify);
    // Kept for btnConfirmClick(): the id names the channel to modify, and the former group is used
    // when the combo has no selection.
    m_channelId = channel.Id;
    m_formerGroupId = channel.GroupId;
    editChannelName->setText(channel.Name);
    editChannelURL->setText(channel.Url);
    pnlUrl->hide();
    fillGroups(channel.GroupId);
    adjustSize();
    show();
    raise();
    activateWindow();
}

void TformAddChannel::btnCheckClick()
{
    // Disabled until the check answers or the address is found empty, so repeated clicks start
    // only one check.
    btnCheck->setEnabled(false);
    const QString url = editUrl->text().trimmed();
    if (url.isEmpty()) {
        Prompter::instance().message(Caption, QStringLiteral("资讯地址不能为空!"), Prompter::Icon::Warning);
        btnCheck->setEnabled(true);
        return;
    }
    lblCheck->show();
    m_check.start(url, ConnectionSettings::current());
}

void TformAddChannel::onChecked(const QString& url, bool reachable, bool found, const QString& title)
{
    // Answers are dropped when the dialog was hidden, switched to modify, or is already past the
    // address panel.
    if (!isVisible() || m_mode != Mode::Add || pnlUrl->isHidden()) {
        return;
    }
    lblCheck->hide();
    btnCheck->setEnabled(true);
    if (!reachable) {
        Prompter::instance().message(
            Caption, QStringLiteral("该网址对应网页暂时无法访问,请稍后再试"), Prompter::Icon::Warning);
        // An unreachable address closes the whole dialog.
        close();
        return;
    }
    if (!found) {
        Prompter::instance().message(
            Caption, QStringLiteral("添加的地址不符合RSS 2.0规范!"), Prompter::Icon::Warning);
        // Reachable but not a feed: the dialog stays on the address panel so the address can be
        // corrected.
        return;
    }
    // Hiding the panel also makes any later answer in this opening ignored.
    pnlUrl->hide();
    editChannelName->setText(title);
    editChannelURL->setText(url);
    editChannelURL->setCursorPosition(0);
    adjustSize();
    editChannelName->setFocus();
}

void TformAddChannel::btnConfirmClick()
{
    // Disabled at once so a second click cannot send the request twice; every warning path enables
    // it again.
    btnConfirm->setEnabled(false);
    m_sync.setAddMode(ChannelTreeSync::AddMode::Single);
    const QString name = editChannelName->text().trimmed();
    const int index = cmbboxGroup->currentIndex();
    if (m_mode == Mode::Modify) {
        if (name.isEmpty()) {
            Prompter::instance().message(
                Caption, QStringLiteral("资讯名称不能为空!"), Prompter::Icon::Warning);
            btnConfirm->setEnabled(true);
            return;
        }
        m_sync.clearDragMove();
        // An index of -1 means the combo is empty, as after btnCancelClick(); the channel then
        // stays in its former group.
        const qint32 groupId = index < 0 ? m_formerGroupId : cmbboxGroup->itemData(index).toInt();
        // Confirm stays disabled until channelDialogDone runs finish().
        m_sync.requests().modifyChannel(m_channelId, name, editChannelURL->text(), groupId);
        return; // the answer closes the dialog
    }
    const QString url = editChannelURL->text().trimmed();
    if (name.isEmpty() || url.isEmpty()) {
        Prompter::instance().message(Caption, QStringLiteral("资讯地址不能为空!"), Prompter::Icon::Warning);
        btnConfirm->setEnabled(true);
        return;
    }
    // With no selection, an add goes to the top level.
    const qint32 groupId = index < 0 ? 0 : cmbboxGroup->itemData(index).toInt();
    m_sync.requests().addChannels({ { groupId, name, url } });
    // An add does not wait for its answer: the dialog closes as soon as the request is sent.
    finish();
    close();
}

void TformAddChannel::btnCancelClick()
{
    // The combo is emptied here; every opening refills it through fillGroups().
    cmbboxGroup->clear();
    close();
}

void TformAddChannel::finish()
{
    btnConfirm->setEnabled(true);
}

void TformAddChannel::hideEvent(QHideEvent* event)
{
    // However it closes: the confirm button works again and a running check is abandoned.
    btnConfirm->setEnabled(true);
    lblCheck->hide();
    m_check.cancel();
    QWidget::hideEvent(event);
}

} // namespace feeds
