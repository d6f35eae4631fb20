/*
 * Renders the icon onto a transparent premultiplied ARGB image of the requested side. It scales
 * one fixed 32-unit drawing, so every size comes from the same shapes.
 */
#include "main/AppIconPainter.h"

#include <QPainter>

namespace AppIconPainter {

QImage draw(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32-unit grid, as the 32-pixel icon was designed.
    painter.scale(size / 32.0, size / 32.0);
    painter.setBrush(QColor(27, 94, 158));
    painter.setPen(Qt::NoPen);
    // At size 64 the scale is 2, so this disc covers pixels 2 to 62 and leaves a two-pixel
    // transparent margin.
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    QPen pen(Qt::white, 4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(8, 8, 15, 15));
    painter.drawLine(QPointF(19, 19), QPointF(25, 25));
    return image;
}

} // namespace AppIconPainter
