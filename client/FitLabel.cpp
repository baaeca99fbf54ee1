/*
 * Shrinks a label's font until its text fits the width it has. Both a new text and a resize run
 * Fit, which measures from the design size down.
 */
#include "client/FitLabel.h"

#include "client/ScreenFonts.h"

#include <QFontMetrics>

#include <algorithm>

namespace client {

namespace {

constexpr int kSmallestPixels = 6;

} // namespace

TFitLabel::TFitLabel(int DesignPixels, const QString& Widest, QWidget* Parent)
    : QLabel(Parent), designPixels_(DesignPixels), widest_(Widest)
{
    setFont(ScreenFont(DesignPixels));
}

QSize TFitLabel::sizeHint() const
{
    const QFontMetrics design(ScreenFont(designPixels_));
    // Measured on the widest text, not the current one, so the hint stays the same when the text
    // changes.
    return QSize(design.horizontalAdvance(widest_) + 4, design.height());
}

QSize TFitLabel::minimumSizeHint() const { return QSize(designPixels_, sizeHint().height()); }

void TFitLabel::setText(const QString& Text)
{
    QLabel::setText(Text);
    Fit();
}

void TFitLabel::resizeEvent(QResizeEvent* Event)
{
    QLabel::resizeEvent(Event);
    Fit();
}

void TFitLabel::Fit()
{
    QFont font = this->font();
    const int room = contentsRect().width() - 2 * margin() - std::max(indent(), 0);
    int pixels = designPixels_;
    // Starting from the design size each time lets a shrunken text grow back. At kSmallestPixels
    // the loop ends, whether the text fits or not.
    for (font.setPixelSize(pixels); pixels > kSmallestPixels && QFontMetrics(font).horizontalAdvance(text()) > room;)
        font.setPixelSize(--pixels);
    if (font.pixelSize() != this->font().pixelSize()) setFont(font);
}

} // namespace client
