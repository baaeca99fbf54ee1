#pragma once
// A label in the screen's font whose text always shows whole: at its design pixel size while it
// fits, else at the largest smaller size that does.

#include <QLabel>

namespace client {

class TFitLabel : public QLabel {
public:
    // The label asks for room to show Widest at DesignPixels, and can do with much less.
    TFitLabel(int DesignPixels, const QString& Widest, QWidget* Parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void setText(const QString& Text);
    // The pixel size the text is shown at now.
    int ShownPixels() const { return font().pixelSize(); }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Fit();

    int designPixels_;
    // Asked for at every relayout of the screen, and fixed by the design size and the widest text.
    QSize sizeHint_;
};

} // namespace client
