#include "common/SideWindowDock.h"

#include <QPropertyAnimation>
#include <QScreen>

SideWindowDock::SideWindowDock(QWidget* mainWindow)
    : QObject(mainWindow)
    , m_main(mainWindow)
{
}

DockPlacement SideWindowDock::placementOf(const QWidget* side) const
{
    const QRect screen = m_main->screen() ? m_main->screen()->geometry() : QRect(0, 0, 1024, 768);
    return DockPlacement::beside(m_main->frameGeometry(), side->size(), screen);
}

QRect SideWindowDock::finalGeometry(const QWidget* side) const
{
    return QRect(placementOf(side).topLeft, side->size());
}

QRect SideWindowDock::edgeGeometry(const QWidget* side) const
{
    // A strip of no width on the main window's edge, at the height the window will have.
    const DockPlacement placement = placementOf(side);
    const QRect frame = m_main->frameGeometry();
    const int x = placement.leftSide ? frame.left() : frame.left() + frame.width();
    return QRect(x, placement.topLeft.y(), 1, side->height());
}

void SideWindowDock::slideIn(QWidget* side)
{
    if (!side || !m_main) {
        return;
    }
    stopAnimation(side);
    // A window that was rolled away keeps the size it had when it was open.
    const QSize full = m_fullSizes.value(side, side->size()).expandedTo(side->size());
    m_fullSizes.insert(side, full);
    side->resize(full);
    const QRect target = finalGeometry(side);
    if (!m_shown.contains(side)) {
        m_shown.append(side);
    }
    side->setGeometry(edgeGeometry(side));
    side->show();
    side->raise();
    animate(side, side->geometry(), target, false);
}

void SideWindowDock::slideOut(QWidget* side)
{
    if (!side || !m_main) {
        return;
    }
    m_shown.removeAll(side);
    stopAnimation(side);
    if (!m_fullSizes.contains(side)) {
        m_fullSizes.insert(side, side->size());
    }
    if (!side->isVisible()) {
        return;
    }
    animate(side, side->geometry(), edgeGeometry(side), true);
}

void SideWindowDock::follow()
{
    m_shown.removeAll(nullptr);
    for (const QPointer<QWidget>& side : std::as_const(m_shown)) {
        if (side->isVisible()) {
            stopAnimation(side);
            side->setGeometry(finalGeometry(side));
        }
    }
}

void SideWindowDock::animate(QWidget* side, const QRect& from, const QRect& to, bool hideAtEnd)
{
    // Side windows have no minimum size of their own (SetNoConstraint layouts), so the
    // strip of one pixel on the main window's edge can grow into the whole window.
    auto* animation = new QPropertyAnimation(side, "geometry", this);
    animation->setDuration(SlideMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    const QSize fullSize = m_fullSizes.value(side, side->size());
    connect(animation, &QPropertyAnimation::finished, this,
        [this, side = QPointer<QWidget>(side), hideAtEnd, fullSize] {
            if (side && hideAtEnd) {
                side->hide();
                // The next opening slides the whole window again.
                side->resize(fullSize);
                emit slidOut(side);
            }
        });
    m_running.append({ side, animation });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SideWindowDock::stopAnimation(QWidget* side)
{
    for (qsizetype i = m_running.size() - 1; i >= 0; --i) {
        Running& running = m_running[i];
        if (!running.animation || !running.side) {
            m_running.removeAt(i);
            continue;
        }
        if (running.side == side) {
            // Jump to the end state: a closing window hides, an opening one stands placed.
            running.animation->setCurrentTime(running.animation->duration());
            if (running.animation) {
                running.animation->stop();
            }
            m_running.removeAt(i);
        }
    }
}
