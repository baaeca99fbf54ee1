/*
 * Keeps one child at the box's full size by setting its geometry directly on every resize.
 */
#include "client/widgets/FillBox.h"

namespace client {

TFillBox::TFillBox(QWidget* Parent) : QWidget(Parent) {}

void TFillBox::SetContent(QWidget* Content)
{
    content_ = Content;
    Content->setParent(this);
    setSizePolicy(Content->sizePolicy());
    Content->setGeometry(rect());
    // Changing the parent hides a widget, so it must be shown again.
    Content->show();
    // Tells the box's own parent layout that the hints have changed.
    updateGeometry();
}

QSize TFillBox::sizeHint() const { return content_ ? content_->sizeHint() : QWidget::sizeHint(); }

QSize TFillBox::minimumSizeHint() const { return content_ ? content_->minimumSizeHint() : QWidget::minimumSizeHint(); }

void TFillBox::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (content_) content_->setGeometry(rect());
}

} // namespace client
