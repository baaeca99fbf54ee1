// The price bands from their text, and the step size they give at a price.
#include "engine/PriceBands.h"
#include "engine/UnOmhoogDraaiEngine.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(PriceBandsTest, ReadsBandsFromTheirText)
{
    struct Case {
        std::string text;
        std::vector<std::pair<int32_t, int32_t>> bands;
    };
    // A star ends a band and a slash parts its limit from its step. A band without a readable
    // limit is dropped, a missing or unreadable step becomes 1, and bands after the tenth are
    // ignored.
    const std::vector<Case> cases = {
        {"100/1*500/5*99999/10*", {{100, 1}, {500, 5}, {99999, 10}}},
        {"100/1*500/5", {{100, 1}, {500, 5}}},
        {"abc/5*200/2", {{200, 2}}},
        {"200/x", {{200, 1}}},
        {"300", {{300, 1}}},
        {"**/3*", {}},
        {"", {}},
        {"1/1*2/2*3/3*4/4*5/5*6/6*7/7*8/8*9/9*10/10*11/11*12/12*",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}}},
    };
    TPriceBands bands;
    // Seeds the reused object, so a band left over from an earlier text would show up.
    bands.Parse("7/7*");
    for (const Case& c : cases) {
        bands.Parse(c.text);
        // The text is kept exactly as given, even where bands were dropped from it.
        EXPECT_EQ(bands.Text(), c.text);
        std::vector<std::pair<int32_t, int32_t>> read;
        for (const TPriceBand& band : bands.Bands())
            if (band.Enabled) read.emplace_back(band.Limit, band.Step);
        EXPECT_EQ(read, c.bands) << c.text;
    }
}

TEST(PriceBandsTest, StepSizeComesFromTheFirstBandAtOrAboveThePrice)
{
    TOmhoogDraaiEngine engine;
    engine.SetFourchettesDesPrixData("100/1*500/5*");
    // Without a status the step size of the status is 0.
    const std::vector<std::pair<int32_t, int32_t>> cases = {{450, 5}, {501, 0}, {100, 1}, {-3, 1}, {500, 5}};
    for (const auto& [price, step] : cases) EXPECT_EQ(engine.GetStepSize(price), step) << price;
    engine.UseFourchetteDesPrix = false;
    EXPECT_EQ(engine.GetStepSize(100), 0);
}

} // namespace
