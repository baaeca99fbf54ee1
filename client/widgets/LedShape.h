#pragma once
// One ball of the price block: a red circle filling the widget.

#include <QWidget>

namespace client {

class TLedShape : public QWidget {
public:
    explicit TLedShape(QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
};

} // namespace client
