#pragma once
// The channel dialog "资讯": adds a channel by address (the address panel pnlUrl checks the
// address first and proposes the feed's title), adds a handed-over feed, or renames and
// moves a channel. It only sends requests; the tree changes when the answers come
// (ChannelTreeSync), and the modify answer closes it.

#include "feeds/ChannelTreeSync.h"
#include "feeds/TCheckUrlThread.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace feeds {

class TformAddChannel : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };

    explicit TformAddChannel(ChannelTreeSync& sync, QWidget* parent = nullptr);

    // "添加频道": the address panel, empty.
    void openForAdd();
    // A feed handed over (add-in, command line): name and address filled, no check.
    void openHandedOver(const QString& title, const QString& address);
    // "修改频道" on a channel of the tree.
    void openForModify(const TRSSItem& channel);

    Mode mode() const { return m_mode; }
    bool checkRunning() const { return m_check.isRunning(); }
    void setCheckTimeoutMs(int milliseconds) { m_check.setReadTimeoutMs(milliseconds); }

    void btnCheckClick();
    void btnConfirmClick();
    void btnCancelClick();

    // The modify answer came (or an add was sent): ready for the next time.
    void finish();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void fillGroups(qint32 selectGroupId);
    void onChecked(const QString& url, bool reachable, bool found, const QString& title);
    void prepare(Mode mode);

    ChannelTreeSync& m_sync;
    TCheckUrlThread m_check;
    Mode m_mode = Mode::Add;
    qint32 m_channelId = 0;
    qint32 m_formerGroupId = 0;

    QWidget* pnlUrl = nullptr;
    QLineEdit* editUrl = nullptr;
    QPushButton* btnCheck = nullptr;
    QPushButton* btnNot = nullptr;
    QLabel* lblCheck = nullptr;
    QLineEdit* editChannelName = nullptr;
    QLineEdit* editChannelURL = nullptr;
    QComboBox* cmbboxGroup = nullptr;
    QPushButton* btnConfirm = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace feeds
