#include "FitLabel.h"

#include "ScreenFonts.h"

#include <QFontMetrics>

#include <algorithm>

namespace client {

TFitLabel::TFitLabel(int DesignPixels, QWidget* Parent) : QLabel(Parent), designPixels_(DesignPixels)
{
    setFont(ScreenFont(DesignPixels));
}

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
    for (font.setPixelSize(pixels); pixels > 6 && QFontMetrics(font).horizontalAdvance(text()) > room;)
        font.setPixelSize(--pixels);
    if (font.pixelSize() != this->font().pixelSize()) setFont(font);
}

} // namespace client
