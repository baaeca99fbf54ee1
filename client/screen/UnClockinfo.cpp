#include "client/screen/UnClockinfo.h"

#include "client/screen/FieldFormat.h"
#include "client/widgets/FitLabel.h"
#include "client/widgets/WidgetColours.h"

#include "platform/Latin1.h"

#include <QLabel>
#include <QVBoxLayout>

namespace client {
namespace {

// The field of a next lot that each cell column shows, in Tag order.
const std::array<std::string Rnextlot::*, kNextLotColumns> kCellFields = {
    &Rnextlot::LotNumber, &Rnextlot::Vessel, &Rnextlot::Weight,  &Rnextlot::BoxCount,
    &Rnextlot::Species,   &Rnextlot::Size,   &Rnextlot::Quality, &Rnextlot::Presentation,
};

void Show(QLabel* Label, const std::string& Text) { Label->setText(platform::FromLatin1(Text)); }

// A number in Pattern, or nothing when it is 0 or less.
std::string Positive(int Value, std::string_view Pattern)
{
    return Value <= 0 ? std::string() : Format(Pattern, {int64_t{Value}});
}

template <typename W>
W* Tagged(const QList<W*>& Widgets, int Tag)
{
    for (W* widget : Widgets) {
        const QVariant tag = widget->property(kTagProperty);
        if (tag.isValid() && tag.toInt() == Tag) return widget;
    }
    return nullptr;
}

} // namespace

TClockInfo::TClockInfo(QWidget* Owner) : QFrame(Owner) { setObjectName("ClockInfo"); }

void TClockInfo::AttachToPanel(QWidget* Host)
{
    // As a child the display inherits Host's font and colour.
    setParent(Host);
    QLayout* hostLayout = Host->layout();
    if (hostLayout == nullptr) {
        hostLayout = new QVBoxLayout(Host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
    }
    hostLayout->addWidget(this);
    show();
    projection_ = new Tfrmprojectie(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(projection_);
    projection_->show();
    cells_ = FindCells(projection_->pnlnextlots);
    ClearLot();
}

TClockInfo::TCells TClockInfo::FindCells(const QWidget* NextLots)
{
    TCells cells;
    const auto rows = NextLots->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 1; i <= kNextLotRows; ++i) {
        const QWidget* row = Tagged(rows, i);
        if (row == nullptr) continue;
        const auto rowCells = row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        for (int k = 1; k <= kNextLotColumns; ++k)
            cells[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)] = Tagged(rowCells, k);
    }
    return cells;
}

template <typename T>
void TClockInfo::StoreAndRender(T& Field, const T& Value)
{
    Field = Value;
    RenderLot();
}

void TClockInfo::SetPrice(double Value) { StoreAndRender(values_.Price, Value); }
void TClockInfo::SetMinPrice(double Value) { StoreAndRender(values_.MinPrice, Value); }
void TClockInfo::SetWeight(const std::string& Value) { StoreAndRender(values_.Weight, Value); }
void TClockInfo::SetSize(int Value) { StoreAndRender(values_.Size, Value); }
void TClockInfo::SetBoxCount(int Value) { StoreAndRender(values_.BoxCount, Value); }
void TClockInfo::SetLedCount(int Value) { StoreAndRender(values_.LedCount, Value); }
void TClockInfo::SetLotNumber(int Value) { StoreAndRender(values_.LotNumber, Value); }
void TClockInfo::SetVessel(const std::string& Value) { StoreAndRender(values_.Vessel, Value); }
void TClockInfo::SetAuctionName(const std::string& Value) { StoreAndRender(values_.AuctionName, Value); }
void TClockInfo::SetSaleName(const std::string& Value) { StoreAndRender(values_.SaleName, Value); }
void TClockInfo::SetExtra6(const std::string& Value) { StoreAndRender(values_.Extra6, Value); }
void TClockInfo::SetExtra11(const std::string& Value) { StoreAndRender(values_.Extra11, Value); }
void TClockInfo::SetPresentation(const std::string& Value) { StoreAndRender(values_.Presentation, Value); }
void TClockInfo::SetBuyer(const std::string& Value) { StoreAndRender(values_.Buyer, Value); }
void TClockInfo::SetSpecies(const std::string& Value) { StoreAndRender(values_.Species, Value); }
void TClockInfo::SetActive(bool Value) { StoreAndRender(values_.Active, Value); }
void TClockInfo::SetMessage(const std::string& Value) { StoreAndRender(values_.Message, Value); }
void TClockInfo::SetQuality(const std::string& Value) { StoreAndRender(values_.Quality, Value); }
void TClockInfo::SetInfo(const std::string& Value) { StoreAndRender(values_.Info, Value); }
void TClockInfo::SetNextLotsVisible(bool Value) { StoreAndRender(values_.NextLotsVisible, Value); }
void TClockInfo::SetBoxType(const std::string& Value) { StoreAndRender(values_.BoxType, Value); }
void TClockInfo::SetDirection(int Value) { StoreAndRender(values_.Direction, Value); }

void TClockInfo::SetAuctionCode(const std::string& Value) { values_.AuctionCode = Value; }
void TClockInfo::SetSaleCode(int Value) { values_.SaleCode = Value; }
void TClockInfo::SetCalibre(const std::string& Value) { values_.Calibre = Value; }
void TClockInfo::SetOwnBuyerHighlight(bool Value) { values_.OwnBuyerHighlight = Value; }
void TClockInfo::SetTransactionsVisible(bool Value) { values_.TransactionsVisible = Value; }

void TClockInfo::SetBadPress(bool Value)
{
    if (Value != values_.BadPress) StoreAndRender(values_.BadPress, Value);
}

void TClockInfo::ClearLot()
{
    SetAuctionName("");
    SetSaleName("");
    SetBuyer("");
    SetMinPrice(0);
    SetPrice(0);
    SetExtra6("");
    SetVessel("");
    SetLotNumber(0);
    SetSpecies("");
    SetWeight("");
    SetCalibre("");
    SetSize(0);
    SetExtra11("");
    SetPresentation("");
    SetBoxCount(0);
    NextLots.fill(Rnextlot{});
    SetMessage("");
    SetInfo("");
    SetLedCount(0);
    SetBoxType("");
    Transactions.fill(Rtransaction{});
    SetQuality("");
    SetDirection(0);
    SetBadPress(false);
    RenderLot();
}

void TClockInfo::RenderLot()
{
    if (!values_.Active || projection_ == nullptr) return;
    ++renderCount_;
    RenderPrices();
    RenderLotFields();
    RenderNextLots();
    RenderBuyer();
    RenderSale();
    RenderTransactions();
}

void TClockInfo::RenderPrices()
{
    Show(projection_->pnlminprice, Format("%3.2f", {values_.MinPrice}));
    projection_->pnlprice->setText(platform::FromLatin1(Format("%3.2f", {values_.Price})));
}

void TClockInfo::RenderLotFields()
{
    const TLotValues& v = values_;
    Tfrmprojectie& p = *projection_;
    Show(p.pnlvessel, v.Vessel);
    Show(p.pnllotnumber, v.LotNumber <= 0 ? std::string(5, ' ') : Format("%5.5s", {int64_t{v.LotNumber}}));
    Show(p.pnlinfo, v.Info);
    Show(p.pnlspecies, v.Species);
    Show(p.pnlmessage, v.Message);
    Show(p.pnlsize, Positive(v.Size, " %2.2s"));
    Show(p.pnlquality, Format(" %1.1s", {v.Quality}));
    Show(p.pnlpresentation, Format(" %3.3s", {v.Presentation}));
    Show(p.pnlboxcount, Positive(v.BoxCount, " %4.4s"));
    Show(p.pnlboxtype, v.BoxType);
    Show(p.pnlweight, Format("    %6.6s", {v.Weight}));
    Show(p.pnlcalibre, v.Calibre);
}

void TClockInfo::RenderNextLots()
{
    for (std::size_t row = 0; row < cells_.size(); ++row)
        for (std::size_t column = 0; column < kCellFields.size(); ++column)
            if (QLabel* cell = cells_[row][column]) Show(cell, NextLots[row].*kCellFields[column]);
    projection_->pnlnextlots->setVisible(values_.NextLotsVisible);
}

void TClockInfo::RenderBuyer()
{
    QLabel* label = projection_->pnlbuyer;
    const std::string& buyer = values_.Buyer;
    if (buyer.empty()) {
        // Clearing relays out the lot's panels even when nothing shows: only clear what shows.
        if (!label->text().isEmpty()) label->clear();
    } else if (buyer.front() == '*') {
        SetBackground(label, values_.OwnBuyerHighlight ? kLime : kYellow);
        SetTextColour(label, Qt::black);
        Show(label, buyer.substr(1));
    } else {
        // An empty palette and font follow the parent's again.
        label->setPalette(QPalette());
        label->setFont(QFont());
        Show(label, buyer);
    }
}

void TClockInfo::RenderSale()
{
    Tfrmprojectie& p = *projection_;
    p.led1->setVisible(values_.LedCount > 0);
    p.led2->setVisible(values_.LedCount > 1);
    p.led3->setVisible(values_.LedCount > 2);
    // No direction, down and up, as the arrows they stand for.
    static const std::array<QString, 3> kMarks = {QString(), QString(QChar(0x2193)), QString(QChar(0x2191))};
    if (values_.Direction >= 0 && values_.Direction < static_cast<int>(kMarks.size()))
        p.pnldirection->setText(kMarks[static_cast<std::size_t>(values_.Direction)]);
    SetBackground(p.pnldirection, values_.BadPress ? kRed : kNavy);
}

void TClockInfo::RenderTransactions()
{
    Tfrmprojectie& p = *projection_;
    const std::array<std::array<QLabel*, 4>, 2> rows = {{
        {p.pnltransaction1lotnumber, p.pnltransaction1buyer, p.pnltransaction1boxcount, p.pnltransaction1price},
        {p.pnltransaction2lotnumber, p.pnltransaction2buyer, p.pnltransaction2boxcount, p.pnltransaction2price},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Rtransaction& t = Transactions[i];
        Show(rows[i][0], t.LotNumber);
        Show(rows[i][1], t.Buyer);
        Show(rows[i][2], t.BoxCount);
        Show(rows[i][3], t.Price);
    }
    p.pnltransactions->setVisible(values_.TransactionsVisible);
}

} // namespace client
