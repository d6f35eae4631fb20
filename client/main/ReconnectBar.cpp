/*
 * Builds a hidden label-and-button strip and drives it from the Reconnector's signals: waiting and
 * attemptStarted set the label text and show the strip, reconnected and sessionEnded hide it, and
 * the button calls Reconnector::cancel.
 */
#include "main/ReconnectBar.h"

#include "main/Reconnector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ReconnectBar::ReconnectBar(Reconnector& reconnector, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReconnectBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lblReconnect = new QLabel(this);
    lblReconnect->setObjectName(QStringLiteral("lblReconnect"));
    lblReconnect->setWordWrap(true);
    btnCancelReconnect = new QPushButton(QStringLiteral("取消"), this);
    btnCancelReconnect->setObjectName(QStringLiteral("btnCancelReconnect"));
    layout->addWidget(lblReconnect, 1);
    layout->addWidget(btnCancelReconnect);
    // Stays hidden until the first waiting or attemptStarted signal.
    hide();

    connect(&reconnector, &Reconnector::waiting, this, [this](int attempt, int waitMs) {
        lblReconnect->setText(waitingText(attempt, waitMs));
        show();
    });
    connect(&reconnector, &Reconnector::attemptStarted, this, [this](int attempt) {
        lblReconnect->setText(attemptText(attempt));
        show();
    });
    connect(&reconnector, &Reconnector::reconnected, this, &QWidget::hide);
    connect(&reconnector, &Reconnector::sessionEnded, this, &QWidget::hide);
    // cancel() emits sessionEnded, which is what hides the strip after a click.
    connect(btnCancelReconnect, &QPushButton::clicked, &reconnector, &Reconnector::cancel);
}

QString ReconnectBar::text() const
{
    return lblReconnect->text();
}

QString ReconnectBar::waitingText(int attempt, int waitMs)
{
    // Rounds up to whole seconds, never below 1: 2500 ms shows 3, 1000 ms shows 1, 0 ms shows 1.
    const int seconds = std::max(1, (waitMs + 999) / 1000);
    return QStringLiteral("连接已断开，%1 秒后重新连接（第 %2 次）").arg(seconds).arg(attempt);
}

QString ReconnectBar::attemptText(int attempt)
{
    return QStringLiteral("正在重新连接…（第 %1 次）").arg(attempt);
}
