/*
 * Paints a 48×32 truck icon on a transparent pixmap: a pale load box when empty, a brown one
 * heaped with a darker mound when loaded, then a blue cab and three black wheels.
 */
#include "app/pictures.h"

#include <QPainter>
#include <QPixmap>

namespace tx {

QIcon truck_picture(bool loaded) {
    QPixmap pm(48, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    // Load box, then the cab, then the wheels.
    p.setBrush(loaded ? QColor(160, 110, 60) : QColor(235, 235, 235));
    p.drawRect(2, 6, 30, 16);
    if (loaded) {
        p.setBrush(QColor(120, 80, 40));
        // Half a turn in Qt's sixteenths of a degree: only the ellipse's upper half, rising above
        // the box.
        p.drawChord(QRectF(4, 0, 26, 14), 0, 180 * 16);
    }
    p.setBrush(QColor(40, 90, 170));
    p.drawRect(33, 10, 13, 12);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(10, 25), 4, 4);
    p.drawEllipse(QPointF(24, 25), 4, 4);
    p.drawEllipse(QPointF(40, 25), 4, 4);
    return QIcon(pm);
}

} // namespace tx
