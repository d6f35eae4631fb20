/*
 * Turns a QLabel into a link. Hover events switch the text colour between the two class colours,
 * and a press and release pair, tracked by m_pressed, becomes clicked().
 */
#include "common/LinkLabel.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(QWidget* parent)
    : LinkLabel(QString(), parent)
{
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setTextColour(NormalColour);
}

void LinkLabel::setTextColour(const QColor& colour)
{
    // Starts from the current palette so that only the text colour changes and every other role
    // stays.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    setTextColour(HoverColour);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    setTextColour(NormalColour);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    // Any other button clears the mark, so a right press followed by a left release is no click.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Like a button: a press that is dragged off the label before release is no click.
    const bool click
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared on every release, whichever button it is, so an old press never counts towards a
    // later release.
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click) {
        emit clicked();
    }
}
