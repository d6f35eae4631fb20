/*
 * A small frameless, always-on-top tool window that deletes itself when closed. It shows a
 * clickable line of text that emits signInAgain() and then closes, plus a close icon. showSliding
 * places it one window height below its resting spot in the work area's bottom-right corner and
 * animates pos up to that spot over SlideMs.
 */
#include "main/TOfflineForm.h"

#include "common/LinkLabel.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>

TOfflineForm::TOfflineForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TOfflineForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Qelu"));

    m_close = new LinkLabel(this);
    m_close->setObjectName(QStringLiteral("imgClose"));
    m_close->setToolTip(QStringLiteral("关闭"));
    m_close->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(16, 16));
    m_close->setGeometry(DesignWidth - 22, 6, 16, 16);
    connect(m_close, &LinkLabel::clicked, this, &QWidget::close);

    m_text = new LinkLabel(this);
    m_text->setObjectName(QStringLiteral("lblInform"));
    m_text->setText(QStringLiteral("你已在另一个客户端登录，单击此处重新登录"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setGeometry(16, 30, DesignWidth - 32, 60);
    connect(m_text, &LinkLabel::clicked, this, [this] {
        emit signInAgain();
        close();
    });

    resize(DesignWidth, DesignHeight);
}

QPoint TOfflineForm::restingPosition() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen, a 1024x768 area is used, so at the design size the window rests at (790,
    // 653).
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    return QPoint(area.left() + area.width() - width(), area.top() + area.height() - height());
}

void TOfflineForm::showSliding()
{
    const QPoint end = restingPosition();
    const QPoint start(end.x(), end.y() + height());
    move(start);
    show();
    raise();
    auto* animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(SlideMs);
    animation->setStartValue(start);
    animation->setEndValue(end);
    // The animation is parented to the window and frees itself when it stops, so one still running
    // goes away with the window.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TOfflineForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Borderless: a grey outline marks the edge.
    QPainter painter(this);
    painter.setPen(QColor(128, 128, 128));
    // Shrinking by one pixel keeps the right and bottom lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
