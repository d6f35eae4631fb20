/*
 * Draws each contact-list icon on first request into a transparent 16 × 16 pixmap and keeps it in
 * a cache for the rest of the run. icon() looks the index up and calls draw() only when it is
 * missing. draw() picks the picture by OwnPresence index, and drawDot gives the shared coloured
 * circle that several states mark on top.
 */
#include "common/PresenceIcons.h"

#include "main/OwnPresence.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// A presence dot: filled with its colour, a darker rim, room for a sign on top.
void drawDot(QPainter& p, const QColor& fill)
{
    // The rim is the fill with its brightness divided by 1.4.
    p.setPen(QPen(fill.darker(140), 1));
    p.setBrush(fill);
    // The 11 × 11 circle spans 2.5 to 13.5 and is centred on (8, 8), where the clock hands start
    // and the bar is placed. The half-pixel offset puts the 1-pixel rim on pixel centres.
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
}

QPixmap draw(int index)
{
    QPixmap pixmap(PresenceIcons::Size, PresenceIcons::Size);
    // A new pixmap's content is undefined, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case OwnPresence::MarkerIcon: {
        // A small flag on a pole.
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.drawLine(QPointF(4, 2), QPointF(4, 15));
        QPainterPath flag;
        flag.moveTo(4.5, 2);
        flag.lineTo(14, 7);
        flag.lineTo(4.5, 12);
        flag.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 77, 0));
        p.drawPath(flag);
        break;
    }
    case OwnPresence::MultiSelectionIcon: {
        p.setPen(QPen(QColor(40, 80, 140), 1));
        p.setBrush(QColor(70, 120, 190));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = { { 4.5, 8 }, { 7, 10.5 }, { 11.5, 5 } };
        p.drawPolyline(tick, 3);
        break;
    }
    case OwnPresence::OnlineIcon:
        drawDot(p, QColor(60, 180, 60));
        // A highlight so the dot reads as a light that is on.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QRectF(5, 4.5, 4, 3));
        break;
    case OwnPresence::DoNotDisturbIcon:
        drawDot(p, QColor(220, 40, 40));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        break;
    case OwnPresence::AwayIcon:
        drawDot(p, QColor(245, 170, 20));
        // Clock hands.
        p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
        break;
    case OwnPresence::OtherPresenceIcon:
        drawDot(p, QColor(150, 150, 150));
        break;
    case OwnPresence::NoPresenceIcon:
        p.setPen(QPen(QColor(150, 150, 150), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    default:
        // There is no picture for this index. icon() still caches the null pixmap, so it is asked
        // for only once.
        return QPixmap();
    }
    return pixmap;
}

} // namespace

QPixmap PresenceIcons::icon(int index)
{
    // Drawn once per index; rows ask for their icon on every paint.
    static QHash<int, QPixmap> cache;
    auto found = cache.constFind(index);
    if (found == cache.constEnd()) {
        // QPixmap copies share their pixels, so returning by value does not copy the image.
        found = cache.insert(index, draw(index));
    }
    return *found;
}
