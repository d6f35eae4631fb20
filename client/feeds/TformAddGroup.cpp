/*
 * Builds the group dialog in code: one name field plus confirm and cancel. m_groupId chooses the
 * request: 0, set by openForAdd(), sends an add, and a group's id, set by openForModify(), sends a
 * rename. Confirm only sends the request; the dialog stays open until ChannelTreeSync reports
 * groupDialogDone.
 */
#include "feeds/TformAddGroup.h"

#include "common/Prompter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace feeds {

TformAddGroup::TformAddGroup(ChannelTreeSync& sync, QWidget* parent)
    : QWidget(parent, Qt::Dialog)
    , m_sync(sync)
{
    setObjectName(QStringLiteral("TformAddGroup"));
    setWindowTitle(QStringLiteral("资讯组"));
    setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    editGroupName = new QLineEdit(this);
    editGroupName->setObjectName(QStringLiteral("editGroupName"));
    form->addRow(QStringLiteral("资讯组名称"), editGroupName);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    btnConfirm = new QPushButton(QStringLiteral("添加"), this);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnConfirm);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnConfirm, &QPushButton::clicked, this, &TformAddGroup::btnConfirmClick);
    // Pressing Enter in the name field confirms, like the button.
    connect(editGroupName, &QLineEdit::returnPressed, this, &TformAddGroup::btnConfirmClick);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(&m_sync, &ChannelTreeSync::groupDialogDone, this, [this] {
        if (isVisible()) {
            close();
        }
    });
}

void TformAddGroup::openForAdd()
{
    m_groupId = 0;
    btnConfirm->setText(QStringLiteral("添加"));
    editGroupName->clear();
    show();
    raise();
    activateWindow();
    editGroupName->setFocus();
}

void TformAddGroup::openForModify(const TRSSItem& group)
{
    // A group's GroupId is its own id; a nonzero value here makes confirm send a rename instead of
    // an add.
    m_groupId = group.GroupId;
    btnConfirm->setText(QStringLiteral("修改"));
    editGroupName->setText(group.Name);
    show();
    raise();
    activateWindow();
    editGroupName->setFocus();
}

// Returns the warning text, or an empty string for an acceptable name. caption is written only
// when a warning is returned.
QString TformAddGroup::nameProblem(const QString& name, QString* caption)
{
    if (name.isEmpty()) {
        *caption = QStringLiteral("QeLu");
        return QStringLiteral("资讯组名称不能为空");
    }
    // The reserved group's name is refused both when adding and when renaming.
    if (name == ReservedGroup) {
        *caption = QStringLiteral("Qelu");
        return QStringLiteral("\"") + ReservedGroup + QStringLiteral("\"是默认的系统资讯组，请更名");
    }
    return {};
}

void TformAddGroup::btnConfirmClick()
{
    const QString name = editGroupName->text();
    QString caption;
    const QString problem = nameProblem(name, &caption);
    if (!problem.isEmpty()) {
        // On a refused name nothing is sent, and focus returns to the field for correction.
        Prompter::instance().message(caption, problem, Prompter::Icon::Warning);
        editGroupName->setFocus();
        return;
    }
    m_sync.setImporting(false);
    if (m_groupId != 0) {
        m_sync.requests().modifyGroup(m_groupId, name);
    } else {
        m_sync.requests().addGroup(name);
    }
}

} // namespace feeds
