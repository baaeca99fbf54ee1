#pragma once
// Holds one widget that fills it, without a layout. A label's every setText asks its parent's
// layout to recompute, and each layout then asks its own parent's, up to the window: a label
// whose size hint never follows its text (the price) changes text here without that.

#include <QPointer>
#include <QWidget>

namespace client {

class TFillBox : public QWidget {
public:
    explicit TFillBox(QWidget* Parent = nullptr);

    // Content becomes the box's child; the box takes its size hints and policy.
    void SetContent(QWidget* Content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    QPointer<QWidget> content_;
};

} // namespace client
