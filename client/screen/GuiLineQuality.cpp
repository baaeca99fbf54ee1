// The clock screen's line quality, the buy key that goes with it and the blocked buyer.
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/WBN_GUI.h"
#include "client/widgets/WidgetColours.h"

#include <QLabel>

#include <array>

namespace client {
namespace {

constexpr int32_t kBadGrade = TfrmKloklogic::kBadLine;
const QColor kDarkGreen(0, 128, 0);

struct GradeLook {
    QColor background;
    QColor text;
    const char* caption;
};

// By grade 0 to 4; grade 4 says "DELAY" when the logic's last grade is not 4.
const std::array<GradeLook, 5> kGrades = {{
    {QColor(128, 128, 128), Qt::black, "--"},
    {kLime, Qt::black, "OK"},
    {kYellow, Qt::black, "MOYENNE"},
    {QColor(255, 128, 64), Qt::black, "POUVRE"},
    {kRed, kYellow, "MAUVAIS"},
}};
const GradeLook kUnknownGrade = {kRed, Qt::white, "--"};

void Show(QLabel* Panel, const GradeLook& Look, const char* Caption)
{
    SetBackground(Panel, Look.background);
    SetTextColour(Panel, Look.text);
    Panel->setText(Caption);
}

} // namespace

bool TfrmGUI::CanBuy() const { return logic_.MayBuy(SelectedBuyer()); }

void TfrmGUI::UpdateLineQuality()
{
    const int64_t latency = values_.Latency;
    if (latency < 0) return;
    const int32_t grade = logic_.GradeLine(latency, ClockNumber);
    logic_.LineQuality = grade;
    ShowLineQuality(grade);
}

void TfrmGUI::ShowLineQuality(int32_t Grade)
{
    // Another window has the keys: the buy key is left as it is.
    if (!IsActiveForm()) {
        logic_.ShownLineGrade = 1;
        Show(pnlGE, kGrades[1], "OK");
        return;
    }
    logic_.ShownLineGrade = Grade;
    const bool known = Grade >= 0 && Grade < static_cast<int32_t>(kGrades.size());
    const GradeLook& look = known ? kGrades[static_cast<std::size_t>(Grade)] : kUnknownGrade;
    Show(pnlGE, look, Grade == kBadGrade && logic_.LineQuality != kBadGrade ? "DELAY" : look.caption);
    engine_.SetDrukToets(TfrmKloklogic::BuyKey(Grade, SelectedBuyer(), SlaveMode()));
}

void TfrmGUI::SetBlocked(bool NewBlocked)
{
    Blocked = NewBlocked;
    const bool red = NewBlocked || logic_.LineQuality == kBadGrade || SelectedBuyer().Blocked;
    SetBackground(pnlownbuyerid, red ? kRed : kDarkGreen);
    ShowLineQuality(logic_.LineQuality);
}

} // namespace client
