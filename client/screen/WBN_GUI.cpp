#include "client/screen/WBN_GUI.h"

#include "client/screen/KlokSchermLogic.h"
#include "client/screen/OldLogFiles.h"
#include "client/settings/RegInstUnit.h"
#include "client/widgets/ScreenFonts.h"
#include "client/widgets/WidgetColours.h"

#include "messaging/ZMTUtil.h"
#include "platform/EventLoop.h"
#include "platform/Latin1.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <charconv>
#include <stdexcept>

namespace client {

TfrmGUI* frmGUI = nullptr;

namespace {

constexpr int kHeaderPixels = 16;
constexpr int kTextPixels = 13;
constexpr int kLocalBuyersWidth = 200;
// Qt names no desktop colour; the system palette's window colour stands in for it.
QColor DesktopColour() { return QApplication::palette().color(QPalette::Window); }

QLabel* HeaderLabel(QWidget* Parent, const char* Text)
{
    auto* label = new QLabel(Text, Parent);
    label->setFont(ScreenFont(kHeaderPixels));
    SetTextColour(label, Qt::white);
    return label;
}

// A header panel wide enough for the widest of Texts.
QLabel* HeaderPanel(QWidget* Parent, const QString& Name, std::initializer_list<const char*> Texts)
{
    auto* panel = new QLabel(Parent);
    panel->setObjectName(Name);
    panel->setFont(ScreenFont(kHeaderPixels));
    panel->setAlignment(Qt::AlignCenter);
    int width = 0;
    for (const char* text : Texts) width = std::max(width, panel->fontMetrics().horizontalAdvance(text));
    panel->setMinimumWidth(width + 16);
    panel->setAutoFillBackground(true);
    return panel;
}

} // namespace

bool TfrmGUI::SlaveMode() { return RegInst != nullptr && RegInst->SlaveMode; }

TfrmGUI::TfrmGUI(TfrmKloklogic& Logic, QMdiArea& MainWindow, TClockValues& Values, IKlokSchermEngine& Engine)
        : logic_(Logic), mainWindow_(MainWindow), values_(Values), engine_(Engine)
{
    frmGUI = this;
    setObjectName("frmGUI");
    DeleteOldLogFiles(LogFolder(), QDateTime::currentDateTime());
    setFont(ScreenFont(kTextPixels));
    SetBackground(this, kNavy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(BuildHeader());
    layout->addWidget(BuildBody(), 1);

    LotDisplay = new TClockInfo(this);
    LotDisplay->AttachToPanel(pnlClockInfo);
    LotDisplay->SetNextLotsVisible(true);
    LotDisplay->SetTransactionsVisible(false);
    pnlClockInfo->hide();

    subWindow_ = MainWindow.addSubWindow(this, Qt::FramelessWindowHint);
    subWindow_->showMaximized();
}

TfrmGUI::~TfrmGUI()
{
    if (frmGUI == this) frmGUI = nullptr;
}

QWidget* TfrmGUI::BuildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    pnlVE = HeaderPanel(header, "pnlVE", {"NPW", "---"});
    pnlGE = HeaderPanel(header, "pnlGE", {"MOYENNE", "MAUVAIS", "POUVRE"});
    pnlGE->setText("OK");
    pnlownbuyerid = HeaderPanel(header, "pnlownbuyerid", {"ESCLAVE", "0000000"});
    SetTextColour(pnlownbuyerid, Qt::white);
    pnlVeiling = HeaderPanel(header, "pnlVeiling", {});
    pnlVeiling->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetBackground(pnlVeiling, kNavy);
    SetTextColour(pnlVeiling, Qt::white);
    pnlKTF = HeaderPanel(header, "pnlKTF", {"00"});
    SetBackground(pnlKTF, Qt::white);
    row->addWidget(HeaderLabel(header, "DORX"));
    row->addWidget(pnlVE);
    row->addWidget(HeaderLabel(header, "Ligne"));
    row->addWidget(pnlGE);
    row->addWidget(HeaderLabel(header, "Acheteur"));
    row->addWidget(pnlownbuyerid);
    row->addWidget(HeaderLabel(header, "Cadran"));
    row->addWidget(pnlVeiling, 1);
    row->addWidget(lblKTF = HeaderLabel(header, "KTF"));
    row->addWidget(pnlKTF);
    return header;
}

QWidget* TfrmGUI::BuildBody()
{
    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    pnlClockInfo = new QFrame(body);
    pnlClockInfo->setObjectName("pnlClockInfo");
    pnlClockInfo->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetTextColour(pnlClockInfo, Qt::white);
    SetBackground(pnlClockInfo, kNavy);
    auto* host = new QVBoxLayout(pnlClockInfo);
    host->setContentsMargins(1, 1, 1, 1);
    row->addWidget(pnlClockInfo, 1);

    pnlLocalBuyers = new QFrame(body);
    pnlLocalBuyers->setObjectName("pnlLocalBuyers");
    pnlLocalBuyers->setFixedWidth(kLocalBuyersWidth);
    SetBackground(pnlLocalBuyers, Qt::black);
    auto* column = new QVBoxLayout(pnlLocalBuyers);
    column->addWidget(HeaderLabel(pnlLocalBuyers, " Acheteurs locale"));
    lblocalbuyers = new QListWidget(pnlLocalBuyers);
    lblocalbuyers->setObjectName("lblocalbuyers");
    lblocalbuyers->setFont(ScreenFont(kTextPixels));
    lblocalbuyers->setFrameShape(QFrame::NoFrame);
    QPalette list = lblocalbuyers->palette();
    list.setColor(QPalette::Base, Qt::black);
    list.setColor(QPalette::Text, Qt::white);
    lblocalbuyers->setPalette(list);
    column->addWidget(lblocalbuyers, 1);
    row->addWidget(pnlLocalBuyers);
    pnlLocalBuyers->hide();
    return body;
}

void TfrmGUI::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    const bool slave = SlaveMode();
    pnlLocalBuyers->setVisible(slave);
    lblKTF->setVisible(slave);
    pnlKTF->setVisible(slave);
    if (slave) pnlKTF->setText(platform::FromLatin1(TClockValues::HallValue()));
}

bool TfrmGUI::IsActiveForm() const
{
    const QWidget* active = QApplication::activeWindow();
    return active != nullptr && active == window() && mainWindow_.activeSubWindow() == subWindow_;
}

void TfrmGUI::ErrorLog(const std::string& Text) const
{
    if (OnErrorlog) OnErrorlog(Text);
}

const ClockBuyer& TfrmGUI::SelectedBuyer() const { return values_.ClockBuyers[TClockValues::Index(ClockNumber)]; }

void TfrmGUI::SetPrice(int32_t NewPrice)
{
    if (values_.StepValue == 0) values_.StepValue = 1;
    // In 64 bits: the lowest price in steps of -1 overflows 32; the whole steps never exceed the price.
    const int64_t step = values_.StepValue;
    Price = static_cast<int32_t>(NewPrice / step * step);
    LotDisplay->SetPrice(Price / 100.0);
}

void TfrmGUI::SetLedCount(int32_t Count)
{
    LotDisplay->SetLedCount(Count);
    platform::ProcessPendingEvents();
}

void TfrmGUI::SelectClock(int32_t Clock)
{
    LotDisplay->SetActive(true);
    LotDisplay->ClearLot();
    pnlClockInfo->show();
    ClockNumber = Clock;
    ShowAuctionName();
}

void TfrmGUI::ShowAuctionName()
{
    const std::string name = ClockNumber >= 1 && ClockName ? ClockName(ClockNumber) : std::string();
    pnlVeiling->setText(ClockNumber < 1 ? QString() : platform::FromLatin1(" " + name));
}

void TfrmGUI::ShowOwnBuyer()
{
    if (SlaveMode()) {
        pnlownbuyerid->setText("ESCLAVE");
        return;
    }
    const ClockBuyer& buyer = values_.ClockBuyers[TClockValues::Index(ClockNumber == 0 ? 1 : ClockNumber)];
    pnlownbuyerid->setText(platform::FromLatin1(buyer.BuyerId));
    pnlownbuyerid->setToolTip(platform::FromLatin1(buyer.BuyerText));
    engine_.SetKoperID(buyer.BuyerText);
}

int32_t TfrmGUI::GetOwnBuyerId() const
{
    const std::string text = platform::ToLatin1(pnlownbuyerid->text());
    int32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return id;
}

void TfrmGUI::SetServerStatus(const std::string& Text)
{
    ServerStatus = Text;
    pnlVE->setText(platform::FromLatin1(Text));
    SetBackground(pnlVE, zmt::UpperCase(Text) == "OK" ? kLime : kRed);
}

void TfrmGUI::RefreshHeader()
{
    ShowOwnBuyer();
    ShowAuctionName();
}

void TfrmGUI::ClockClosed(int32_t Clock)
{
    LotDisplay->ClearLot();
    ShowLotData(Clock, 0, "");
    ShowLotData(Clock, -1, "");
    SetPrice(0);
    ClockNumber = 0;
    ShowOwnBuyer();
    ClockRunning = false;
}

void TfrmGUI::ClockStarted()
{
    Blocked = false;
    LotDisplay->SetOwnBuyerHighlight(false);
    const auto scope = guard_.Enter();
    platform::ProcessPendingEvents();
    if (!scope.Alive()) return;
    ClockRunning = true;
}

void TfrmGUI::ShowAgreement(const std::string& BuyerText, int32_t, int32_t, int32_t, const std::string& ClusterId)
{
    if (!ClockRunning) return;
    LotDisplay->SetOwnBuyerHighlight(OwnNetworkId && ClusterId == OwnNetworkId());
    std::string rest = BuyerText;
    std::string first, second;
    zmt::CutFirstToken(rest, "#", first);
    zmt::CutFirstToken(rest, "#", second);
    const std::string& shown = engine_.BuyerDisplayType() == 1 && !second.empty() ? second : first;
    if (shown != "MINPRICE") LotDisplay->SetBuyer(shown.substr(0, 10));
}

void TfrmGUI::ShowClockMessage(int32_t Kind, const std::string& Text)
{
    if (Kind == 1) LotDisplay->SetMessage(Text);
}

void TfrmGUI::ClearAll()
{
    LotDisplay->ClearLot();
    SetBlocked(false);
    ResetStatus();
}

void TfrmGUI::ClearLot() { LotDisplay->ClearLot(); }

void TfrmGUI::ResetStatus()
{
    lblocalbuyers->clear();
    pnlownbuyerid->clear();
    pnlVeiling->clear();
    pnlClockInfo->hide();
    logic_.ShownLineGrade = TfrmKloklogic::kLineUnknown;
    for (QLabel* panel : {pnlVE, pnlGE}) {
        panel->setText("--");
        SetBackground(panel, kRed);
    }
    SetBackground(pnlownbuyerid, DesktopColour());
}

} // namespace client
