#include "client/widgets/FitLabel.h"

#include "client/widgets/ScreenFonts.h"

#include <QFontMetrics>

#include <algorithm>

namespace client {

namespace {

constexpr int kSmallestPixels = 6;

int Advance(const QFont& Font, int Pixels, const QString& Text)
{
    QFont sized = Font;
    sized.setPixelSize(Pixels);
    return QFontMetrics(sized).horizontalAdvance(Text);
}

} // namespace

TFitLabel::TFitLabel(int DesignPixels, const QString& Widest, QWidget* Parent)
        : QLabel(Parent), designPixels_(DesignPixels)
{
    setFont(ScreenFont(DesignPixels));
    const QFontMetrics design(font());
    sizeHint_ = QSize(design.horizontalAdvance(Widest) + 4, design.height());
}

QSize TFitLabel::sizeHint() const { return sizeHint_; }

QSize TFitLabel::minimumSizeHint() const { return QSize(designPixels_, sizeHint_.height()); }

void TFitLabel::setText(const QString& Text)
{
    // The price is set at every step, mostly to what it shows already: no refit then.
    if (Text == text()) return;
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
    const QFont current = font();
    const int room = contentsRect().width() - 2 * margin() - std::max(indent(), 0);
    const int designWidth = Advance(current, designPixels_, text());
    int pixels = designPixels_;
    if (designWidth > room) {
        // The width goes nearly in proportion to the size: start from there and correct by the
        // pixel or two that hinting adds or takes, rather than measure every size on the way down.
        pixels = std::clamp(static_cast<int>(static_cast<long long>(designPixels_) * std::max(room, 0) / designWidth),
                            kSmallestPixels, designPixels_);
        while (pixels < designPixels_ && Advance(current, pixels + 1, text()) <= room) ++pixels;
        while (pixels > kSmallestPixels && Advance(current, pixels, text()) > room) --pixels;
    }
    if (pixels == current.pixelSize()) return;
    QFont font = current;
    font.setPixelSize(pixels);
    setFont(font);
}

} // namespace client
