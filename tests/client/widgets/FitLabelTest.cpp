// The price label's text at the largest pixel size that fits its width, up to its design size:
// checked against every size measured one by one.
#include "client/widgets/FitLabel.h"
#include "client/widgets/ScreenFonts.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace clienttest {
namespace {

constexpr int kDesign = 120;

int LargestFitting(const QString& Text, int Room)
{
    for (int pixels = kDesign; pixels > 6; --pixels)
        if (QFontMetrics(client::ScreenFont(pixels)).horizontalAdvance(Text) <= Room) return pixels;
    return 6;
}

TEST(FitLabelTest, ShowsTheTextAtTheLargestSizeThatFits)
{
    client::TFitLabel label(kDesign, "999999.99");
    label.setMargin(0);
    label.setIndent(0);
    for (const int width : {40, 100, 233, 400, 517, 900}) {
        label.resize(width, 140);
        const int room = label.contentsRect().width();
        for (const QString text : {"0.00", "12.30", "999999.99", "1111111.11"}) {
            label.setText(text);
            EXPECT_EQ(label.ShownPixels(), LargestFitting(text, room)) << width << " " << text.toStdString();
        }
    }
}

TEST(FitLabelTest, ATextLeftAsItIsKeepsItsSizeAndAResizeRefits)
{
    client::TFitLabel label(kDesign, "999999.99");
    label.resize(900, 140);
    label.show();
    label.setText("999999.99");
    EXPECT_EQ(label.ShownPixels(), kDesign);
    label.resize(200, 140);
    const int shrunk = label.ShownPixels();
    EXPECT_LT(shrunk, kDesign);
    label.setText("999999.99");
    EXPECT_EQ(label.ShownPixels(), shrunk);
    label.setText("1.00");
    EXPECT_GT(label.ShownPixels(), shrunk);
}

} // namespace
} // namespace clienttest
