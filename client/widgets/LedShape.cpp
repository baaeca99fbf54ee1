/*
 * Paints an antialiased red disc without an outline.
 */
#include "client/widgets/LedShape.h"

#include <QPainter>

namespace client {

TLedShape::TLedShape(QWidget* Parent) : QWidget(Parent) { setFixedSize(24, 24); }

void TLedShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    // One pixel stays free on each side, so 24 pixels give a disc of 22.
    painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

} // namespace client
