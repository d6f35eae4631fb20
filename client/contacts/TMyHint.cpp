/*
 * Draws the hint popup. showHint sizes the window from the text's font metrics through
 * HoverCardPlacement, then moves, shows and raises it. paintEvent fills a rounded outline and
 * wraps the text inside the placement's margin.
 */
#include "contacts/TMyHint.h"

#include "contacts/HoverCardPlacement.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Cream(255, 250, 225);

} // namespace

TMyHint::TMyHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("TMyHint"));
    // Together with the tool-tip window flags, showing the hint does not activate it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The transparent background leaves the corners outside the rounded path unpainted.
    setAttribute(Qt::WA_TranslucentBackground);
}

void TMyHint::showHint(const QString& text, const QPoint& globalPos)
{
    m_text = text;
    const QFontMetrics metrics(font());
    resize(HoverCardPlacement::hintSize(metrics.horizontalAdvance(text), metrics.height()));
    move(globalPos);
    show();
    raise();
    update();
}

void TMyHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half-pixel inset keeps the one-pixel border inside the widget so it is not clipped at
    // the edge.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(outline, Cream);
    painter.setPen(QColor(160, 150, 120));
    painter.drawPath(outline);
    painter.setPen(Qt::black);
    const int m = HoverCardPlacement::HintMargin;
    // TextWrapAnywhere also breaks text that has no spaces, which word wrap alone cannot break.
    painter.drawText(rect().adjusted(m, m, -m, -m), Qt::TextWordWrap | Qt::TextWrapAnywhere, m_text);
}
