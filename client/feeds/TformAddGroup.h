#pragma once
// The group dialog "资讯组": adds a group or renames one. It stays open until the service
// answers; a successful answer closes it (ChannelTreeSync::groupDialogDone), a refusal
// leaves it open with the notice shown.

#include "feeds/ChannelTreeSync.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace feeds {

class TformAddGroup : public QWidget {
    Q_OBJECT
public:
    // The friends' blog group the service keeps for itself.
    static inline const QString ReservedGroup = QStringLiteral("好友博客");

    explicit TformAddGroup(ChannelTreeSync& sync, QWidget* parent = nullptr);

    void openForAdd();
    void openForModify(const TRSSItem& group);
    bool isModify() const { return m_groupId != 0; }

    void btnConfirmClick();

    // The message for a name that cannot be sent, empty when it can.
    static QString nameProblem(const QString& name, QString* caption);

private:
    ChannelTreeSync& m_sync;
    qint32 m_groupId = 0;
    QLineEdit* editGroupName = nullptr;
    QPushButton* btnConfirm = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace feeds
