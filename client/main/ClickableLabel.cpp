/*
 * Turns a QLabel into a click target. A left-button press sets m_pressed, and the matching release
 * inside the label's rectangle emits clicked(). Link colours given through setLinkColours() go
 * into the palette's WindowText on enter and leave.
 */
#include "main/ClickableLabel.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged outside before release gives no click, because the release point
    // must lie within rect().
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) {
        emit clicked();
    }
}

QColor ClickableLabel::linkColour()
{
    return QColor(53, 83, 117);
}

QColor ClickableLabel::linkHoverColour()
{
    return QColor(255, 77, 0);
}

void ClickableLabel::setLinkColours(const QColor& normal, const QColor& hover)
{
    m_normal = normal;
    m_hover = hover;
    setTextColour(underMouse() ? m_hover : m_normal);
}

void ClickableLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    // An invalid colour means setLinkColours() was never called, so plain labels keep their
    // palette.
    if (m_hover.isValid()) {
        setTextColour(m_hover);
    }
}

void ClickableLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (m_normal.isValid()) {
        setTextColour(m_normal);
    }
}

void ClickableLabel::setTextColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}
