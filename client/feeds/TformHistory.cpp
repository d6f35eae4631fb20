/*
 * Builds the smart RSS search window and keeps it in step with HistorySearch. The tree shows the
 * search's own model, and the four buttons call the search's slots directly. Every viewChanged
 * signal runs render, which copies the search's View into the state label, the progress bar and
 * the buttons. The window keeps no search state of its own. The showWanted signal brings the
 * window to the front.
 */
#include "feeds/TformHistory.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace feeds {

namespace {

// Word wrap lets the long instruction sentences break over several lines instead of widening the
// window.
QLabel* fixedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* made = new QPushButton(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

} // namespace

TformHistory::TformHistory(HistorySearch& search, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_search(search)
{
    setObjectName(QStringLiteral("TformHistory"));
    setWindowTitle(QStringLiteral("智能RSS搜索"));
    resize(420, 460);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        fixedLabel("Label1", QStringLiteral("QeLu在您最近浏览过的网页中找到了下面这些RSS资讯。"), this));
    layout->addWidget(
        fixedLabel("Label2", QStringLiteral("请勾选您想订阅的资讯，然后点击“添加资讯”。"), this));
    layout->addWidget(
        fixedLabel("Label3", QStringLiteral("添加的资讯会同步到您的手机，有更新时QeLu会提示您。"), this));

    TreeView1 = new QTreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setModel(&m_search.model());
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(TreeView1, 1);

    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    layout->addWidget(lblState);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);

    auto* buttons = new QHBoxLayout;
    btnStop = button("btnStop", QStringLiteral("暂停搜索"), this);
    SelectButton = button("SelectButton", QStringLiteral("全部选择"), this);
    btnConfirm = button("btnConfirm", QStringLiteral("添加资讯"), this);
    btnCancel = button("btnCancel", QStringLiteral("重新搜索"), this);
    for (QPushButton* each : { btnStop, SelectButton, btnConfirm, btnCancel }) {
        buttons->addWidget(each);
    }
    layout->addLayout(buttons);

    connect(btnStop, &QPushButton::clicked, &m_search, &HistorySearch::stopClicked);
    connect(SelectButton, &QPushButton::clicked, &m_search, &HistorySearch::selectClicked);
    connect(btnConfirm, &QPushButton::clicked, &m_search, &HistorySearch::confirmClicked);
    connect(btnCancel, &QPushButton::clicked, &m_search, &HistorySearch::searchAgainClicked);
    connect(&m_search, &HistorySearch::viewChanged, this, &TformHistory::render);
    // show alone leaves a window that is already open where it is, possibly behind others; raise
    // and activateWindow put it on top and give it the focus.
    connect(&m_search, &HistorySearch::showWanted, this, [this] {
        show();
        raise();
        activateWindow();
    });
    // This first call shows whatever state the search already has, so the labels are not empty
    // while they wait for the first viewChanged.
    render();
}

void TformHistory::render()
{
    const HistorySearch::View& view = m_search.view();
    lblState->setText(view.state);
    // The maximum is kept at 1 or more because a 0..0 range makes QProgressBar show a busy
    // indicator; e.g. progressMax 0 gives the range 0..1.
    ProgressBar1->setRange(0, std::max(view.progressMax, 1));
    // The value is capped at that same maximum, so a progress of 7 with progressMax 5 shows a full
    // bar.
    ProgressBar1->setValue(std::min(view.progress, std::max(view.progressMax, 1)));
    ProgressBar1->setVisible(view.progressVisible);
    btnStop->setText(view.stopCaption);
    btnStop->setEnabled(view.stopEnabled);
    SelectButton->setText(view.selectCaption);
    btnConfirm->setEnabled(view.confirmEnabled);
}

} // namespace feeds
