/*
 * Sends every tool-tip request in the application to one TMyHint window through an
 * application-wide event filter. On a ToolTip event the text comes from hintAt, the hint shows
 * just below and right of the pointer, and a ten-second single-shot timer starts. Leaving or
 * hiding the widget that owns the hint hides it early, and so does any press, key, wheel or
 * deactivation. hide() stops the timer and forgets the owner.
 */
#include "contacts/ApplicationHint.h"

#include "contacts/TMyHint.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QWidget>

namespace {

// Ten seconds, written in milliseconds.
constexpr int ShownMs = 10000;
// Below and right of the pointer, as tool tips stand, so the pointer does not cover it.
const QPoint Offset(2, 16);

} // namespace

ApplicationHint::ApplicationHint(QObject* parent)
    : QObject(parent)
    , m_hint(new TMyHint)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(ShownMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &ApplicationHint::hide);
    qApp->installEventFilter(this);
}

ApplicationHint::~ApplicationHint()
{
    qApp->removeEventFilter(this);
    // The hint window has no Qt parent, so it is deleted here.
    delete m_hint;
}

QString ApplicationHint::hintAt(QWidget* widget, const QPoint& pos)
{
    // For an item view the ToolTip event arrives at its viewport. The view is therefore found as
    // the viewport's parent, and the item under the point supplies the text. A point with no item
    // gives empty text.
    if (auto* view = qobject_cast<QAbstractItemView*>(widget ? widget->parentWidget() : nullptr);
        view && view->viewport() == widget) {
        const QModelIndex index = view->indexAt(pos);
        return index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    }
    return widget ? widget->toolTip() : QString();
}

bool ApplicationHint::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Events aimed at the hint window itself are passed on, so it never tries to hint about
        // itself.
        if (!widget || widget == m_hint) {
            return false;
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = hintAt(widget, help->pos());
        // Empty text hides any hint still showing, and the event goes on unchanged.
        if (text.isEmpty()) {
            hide();
            return false;
        }
        m_owner = widget;
        m_hint->showHint(text, help->globalPos() + Offset);
        m_hideTimer.start();
        // Returning true consumes the event, so the platform's own tool tip does not appear as
        // well.
        return true;
    }
    case QEvent::Leave:
    case QEvent::Hide:
        // m_owner is a QPointer, so it reads as null once its widget is destroyed and then matches
        // no watched object.
        if (watched == m_owner) {
            hide();
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ApplicationDeactivate:
        if (m_hint->isVisible()) {
            hide();
        }
        return false;
    default:
        return false;
    }
}

void ApplicationHint::hide()
{
    m_hideTimer.stop();
    m_owner = nullptr;
    m_hint->hide();
}
