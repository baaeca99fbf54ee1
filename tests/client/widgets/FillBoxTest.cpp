// The box that holds one widget outside any layout: in a layout it takes the widget's place and
// keeps it filling the box as the window changes size.
#include "client/widgets/FillBox.h"
#include "client/widgets/FitLabel.h"

#include <QApplication>
#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace clienttest {
namespace {

TEST(FillBoxTest, TheContentFillsTheBoxThatTakesItsPlaceInTheLayout)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* box = new client::TFillBox;
    auto* price = new client::TFitLabel(85, "888.88");
    box->SetContent(price);
    layout->addWidget(box);
    EXPECT_EQ(price->parentWidget(), box);
    EXPECT_EQ(box->sizeHint(), price->sizeHint());
    EXPECT_EQ(box->minimumSizeHint(), price->minimumSizeHint());
    window.show();
    for (const QSize size : {QSize(500, 200), QSize(900, 300), QSize(200, 120)}) {
        window.resize(size);
        QApplication::processEvents();
        EXPECT_EQ(price->geometry(), box->rect());
        EXPECT_TRUE(price->isVisible());
    }
}

} // namespace
} // namespace clienttest
