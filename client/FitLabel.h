#pragma once
// A label in the screen's font whose text always shows whole: at its design pixel size while it
// fits, else at the largest smaller size that does.

#include <QLabel>

namespace client {

class TFitLabel : public QLabel {
public:
    TFitLabel(int DesignPixels, QWidget* Parent = nullptr);

    void setText(const QString& Text);
    // The pixel size the text is shown at now.
    int ShownPixels() const { return font().pixelSize(); }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Fit();

    int designPixels_;
};

} // namespace client
