#pragma once
// The strip above the contact tree while a lost connection is being restored: what the
// reconnecting does now ("连接已断开，3 秒后重新连接（第 2 次）", "正在重新连接…") and a
// "取消" button that gives up and returns to the login panel. Hidden otherwise.

#include <QWidget>

class QLabel;
class QPushButton;
class Reconnector;

class ReconnectBar : public QWidget {
    Q_OBJECT
public:
    ReconnectBar(Reconnector& reconnector, QWidget* parent = nullptr);

    QString text() const;

    // The texts of the two moments, for the window and its tests.
    static QString waitingText(int attempt, int waitMs);
    static QString attemptText(int attempt);

private:
    QLabel* lblReconnect = nullptr;
    QPushButton* btnCancelReconnect = nullptr;
};
