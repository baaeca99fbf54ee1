/*
 * Paints the tool-bar icons at run time as small discs with one character on them. ToolbarImage
 * picks colours and text for an index, and Face draws them.
 */
#include "client/mainwindow/ToolbarImages.h"

#include <QPainter>
#include <QPixmap>

namespace client {
namespace {

constexpr int kSize = 24;

// A round face with a text on it.
QIcon Face(const QColor& Fill, const QColor& Ink, const QString& Text)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Ink, 2));
    painter.setBrush(Fill);
    // The 2-pixel pen straddles the outline, so the inset of 2 keeps the ring inside the pixmap.
    painter.drawEllipse(2, 2, kSize - 4, kSize - 4);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, Text);
    return QIcon(pixmap);
}

} // namespace

QIcon ToolbarImage(int Index)
{
    if (Index >= 1 && Index <= 3) return Face(QColor(230, 230, 230), QColor(0, 0, 128), QString::number(Index));
    // A highlighted clock keeps its own number as text: index 42 gives a gold face with "2".
    if (Index >= 1 + kHighlightOffset && Index <= 3 + kHighlightOffset)
        return Face(QColor(255, 215, 0), QColor(160, 0, 0), QString::number(Index - kHighlightOffset));
    switch (Index) {
    case kImageInfo: return Face(QColor(77, 139, 191), Qt::white, "i");
    case kImageLogIn: return Face(QColor(0, 150, 60), Qt::white, ">");
    case kImageLogOut: return Face(QColor(190, 30, 30), Qt::white, "<");
    default: return {};
    }
}

} // namespace client
