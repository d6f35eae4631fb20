#pragma once
// The smart RSS search window: the feeds found in the browsing history with their check
// marks, the search's state and progress, and its four buttons. It renders
// HistorySearch::view() and forwards the buttons; the search is HistorySearch's.

#include "feeds/HistorySearch.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace feeds {

class TformHistory : public QWidget {
    Q_OBJECT
public:
    explicit TformHistory(HistorySearch& search, QWidget* parent = nullptr);

    void render();

private:
    HistorySearch& m_search;
    QTreeView* TreeView1 = nullptr;
    QLabel* lblState = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* SelectButton = nullptr;
    QPushButton* btnConfirm = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace feeds
