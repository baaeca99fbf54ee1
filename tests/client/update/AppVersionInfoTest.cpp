#include "client/update/AppVersionInfo.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace clienttest {
namespace {

using client::TVersionResource;

TEST(AppVersionInfoTest, TheProgramIsVersion2001FromTheBuild)
{
    EXPECT_EQ(client::GetAppVersion(), "2.0.0.1");
    EXPECT_EQ(client::ApplicationVersionOf(client::GetAppVersion()), 2001);
    const std::vector<std::string> info = client::GetVersionInfo();
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.front(), "2.0.0.1");
    EXPECT_EQ(info.back(), "Dutch (Belgium)"); // language 0x0813
}

TEST(AppVersionInfoTest, KeysComeInTheirOrderMissingOnesAreSkippedAndTheLanguageEnds)
{
    const TVersionResource resource{0x040C,
                                    0x04E4,
                                    {{"ProductVersion", "9"},
                                     {"CompanyName", "Maker"},
                                     {"SpecialBuild", "never asked"},
                                     {"FileVersion", "3.1.0.0"},
                                     {"Comments", ""}}};
    EXPECT_EQ(client::GetVersionInfo(&resource),
              (std::vector<std::string>{"3.1.0.0", "", "Maker", "9", "French (France)"}));

    // Without FileVersion the first value found stands in for the version.
    const TVersionResource noFileVersion{0x0813, 0x04E4, {{"ProductName", "Klok"}}};
    EXPECT_EQ(client::GetAppVersion(&noFileVersion), "Klok");
}

TEST(AppVersionInfoTest, WithoutAResourceTheVersionIsDashesAndTheNumber1000)
{
    const TVersionResource empty{0x0813, 0x04E4, {}};
    EXPECT_TRUE(client::GetVersionInfo(nullptr).empty());
    EXPECT_TRUE(client::GetVersionInfo(&empty).empty()); // no language name without a value
    EXPECT_EQ(client::GetAppVersion(nullptr), "--");
    EXPECT_EQ(client::GetAppVersion(&empty), "--");

    const std::pair<std::string, int32_t> numbers[] = {
        {"2.0.0.1", 2001}, {"10.2.0.3", 10203}, {"--", 1000}, {"", 1000}, {"2.0.x", 1000}, {"2001 ", 1000},
    };
    for (const auto& [text, number] : numbers) EXPECT_EQ(client::ApplicationVersionOf(text), number) << text;
}

TEST(AppVersionInfoTest, SetVersionCaptionAppendsTheVersionInBrackets)
{
    QWidget form;
    form.setWindowTitle("Klok");
    client::SetVersionCaption(form);
    EXPECT_EQ(form.windowTitle(), "Klok [2.0.0.1] ");
}

} // namespace
} // namespace clienttest
