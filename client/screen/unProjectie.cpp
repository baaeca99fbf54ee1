#include "client/screen/unProjectie.h"

#include "client/widgets/FillBox.h"
#include "client/widgets/FitLabel.h"
#include "client/widgets/LedShape.h"
#include "client/widgets/ScreenFonts.h"
#include "client/widgets/WidgetColours.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace client {
namespace {

constexpr int kRowHeight = 18;
constexpr int kTextPixels = 13;
constexpr int kPricePixels = 85;
// The widest price the panel is made for at full size; a wider one, or a narrow screen, shrinks it.
constexpr const char* kWidestPrice = "888.88";
// Blank pixels at each side of a next-lot cell, so that neighbouring columns never touch.
constexpr int kCellPadding = 3;

struct Column {
    const char* caption;
    int width;
    // The names share what room is left beyond the design width, and give some up in a narrow screen.
    bool flexible;
};
// The next-lot columns in Tag order.
const std::array<Column, kNextLotColumns> kColumns = {{
    {"N°", 52, false},
    {"Bateau", 224, true},
    {"Poids", 68, false},
    {"Cdt", 41, false},
    {"Espèce", 223, true},
    {"T", 32, false},
    {"Q", 28, false},
    {"P", 43, false},
}};
constexpr int kNameColumnMinimum = 120;
constexpr int kWeightColumn = 3;

QLabel* Label(QWidget* Parent, const QString& Name, const char* Text = "")
{
    auto* label = new QLabel(QString::fromUtf8(Text), Parent);
    label->setObjectName(Name);
    return label;
}

QFrame* Frame(QWidget* Parent, const QString& Name)
{
    auto* frame = new QFrame(Parent);
    frame->setObjectName(Name);
    return frame;
}

template <typename Layout>
Layout* Tight(QWidget* Owner)
{
    auto* layout = new Layout(Owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Tag 0 builds the header row with the captions; Tags 1 to 15 build row panels of empty cells.
QFrame* NextLotRow(QWidget* Parent, int Tag)
{
    QFrame* row = Frame(Parent, QString());
    if (Tag != 0) row->setProperty(kTagProperty, Tag);
    row->setFixedHeight(kRowHeight);
    auto* layout = Tight<QHBoxLayout>(row);
    for (int k = 1; k <= kNextLotColumns; ++k) {
        const Column& column = kColumns[static_cast<std::size_t>(k - 1)];
        QLabel* cell = Label(row, QString(), Tag == 0 ? column.caption : "");
        if (Tag != 0) cell->setProperty(kTagProperty, k);
        if (k == kWeightColumn) cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cell->setContentsMargins(kCellPadding, 0, kCellPadding, 0);
        if (column.flexible) {
            cell->setMinimumWidth(kNameColumnMinimum);
            layout->addWidget(cell, column.width);
        } else {
            cell->setFixedWidth(column.width);
            layout->addWidget(cell);
        }
    }
    return row;
}

// Lot number, buyer, box count and price of one transaction row, named after the row.
QFrame* TransactionRow(QWidget* Parent, const QString& Name, const std::array<QLabel**, 4>& Cells)
{
    static const std::array<const char*, 4> kFields = {"lotnumber", "buyer", "boxcount", "price"};
    QFrame* row = Frame(Parent, Name);
    auto* layout = Tight<QHBoxLayout>(row);
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        *Cells[i] = Label(row, Name + kFields[i]);
        layout->addWidget(*Cells[i]);
    }
    return row;
}

} // namespace

Tfrmprojectie::Tfrmprojectie(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("frmprojectie");
    resize(784, 564);
    SetBackground(this, kNavy);
    SetTextColour(this, Qt::white);
    setFont(ScreenFont(kTextPixels));

    auto* layout = Tight<QVBoxLayout>(this);
    layout->addWidget(BuildNextLots());
    layout->addWidget(BuildTransactions());
    auto* bottom = Tight<QHBoxLayout>(nullptr);
    bottom->addWidget(BuildBuyerInfo(), 1);
    bottom->addWidget(BuildSalesInfo());
    layout->addLayout(bottom, 1);
}

QWidget* Tfrmprojectie::BuildNextLots()
{
    pnlnextlots = Frame(this, "pnlnextlots");
    pnlnextlots->setFixedHeight(303);
    auto* layout = Tight<QVBoxLayout>(pnlnextlots);
    layout->addWidget(NextLotRow(pnlnextlots, 0));
    // The rows stack from the bottom, so row 1 lies next to the lot on offer.
    layout->addStretch();
    for (int tag = kNextLotRows; tag >= 1; --tag) layout->addWidget(NextLotRow(pnlnextlots, tag));
    return pnlnextlots;
}

QWidget* Tfrmprojectie::BuildTransactions()
{
    pnltransactions = Frame(this, "pnltransactions");
    auto* layout = Tight<QVBoxLayout>(pnltransactions);
    auto* header = Tight<QHBoxLayout>(nullptr);
    for (const char* caption : {"N°", "Acheteur", "Cdt", "Prix"})
        header->addWidget(Label(pnltransactions, {}, caption));
    layout->addLayout(header);
    pnltransaction1 = TransactionRow(
        pnltransactions, "pnltransaction1",
        {&pnltransaction1lotnumber, &pnltransaction1buyer, &pnltransaction1boxcount, &pnltransaction1price});
    pnltransaction2 = TransactionRow(
        pnltransactions, "pnltransaction2",
        {&pnltransaction2lotnumber, &pnltransaction2buyer, &pnltransaction2boxcount, &pnltransaction2price});
    layout->addWidget(pnltransaction1);
    layout->addWidget(pnltransaction2);
    pnltransactions->hide();
    return pnltransactions;
}

QWidget* Tfrmprojectie::BuildBuyerInfo()
{
    pnlbuyerinfo = Frame(this, "pnlbuyerinfo");
    auto* grid = new QGridLayout(pnlbuyerinfo);
    int row = 0;
    const auto add = [&](const char* caption, QWidget* value) {
        grid->addWidget(Label(pnlbuyerinfo, {}, caption), row, 0);
        grid->addWidget(value, row++, 1);
    };
    add("N° Lot", pnllotnumber = Label(pnlbuyerinfo, "pnllotnumber"));
    add("Bateau", pnlvessel = Label(pnlbuyerinfo, "pnlvessel"));
    add("N° Cdt", pnlboxcount = Label(pnlbuyerinfo, "pnlboxcount"));
    add("Cdt", pnlboxtype = Label(pnlbuyerinfo, "pnlboxtype"));
    auto* species = new QWidget(pnlbuyerinfo);
    // Size, quality and presentation follow the species' name.
    auto* speciesRow = Tight<QHBoxLayout>(species);
    speciesRow->addWidget(pnlspecies = Label(species, "pnlspecies"));
    speciesRow->addWidget(pnlsize = Label(species, "pnlsize"));
    speciesRow->addWidget(pnlquality = Label(species, "pnlquality"));
    speciesRow->addWidget(pnlpresentation = Label(species, "pnlpresentation"));
    speciesRow->addStretch();
    add("Espèce", species);
    add("Poids", pnlweight = Label(pnlbuyerinfo, "pnlweight"));
    add("Calibre", pnlcalibre = Label(pnlbuyerinfo, "pnlcalibre"));
    add("Info lot", pnlinfo = Label(pnlbuyerinfo, "pnlinfo"));
    add("Info vente", pnlmessage = Label(pnlbuyerinfo, "pnlmessage"));
    QPalette message = pnlmessage->palette();
    message.setColor(QPalette::WindowText, QColor(255, 255, 160));
    pnlmessage->setPalette(message);
    add("Acheteur", pnlbuyer = Label(pnlbuyerinfo, "pnlbuyer"));
    // Filled, so that a highlight colour shows; unhighlighted it fills with its parent's colour.
    pnlbuyer->setAutoFillBackground(true);
    grid->setColumnStretch(1, 1);
    // The rows keep their height in a tall screen.
    grid->setRowStretch(row, 1);
    return pnlbuyerinfo;
}

QWidget* Tfrmprojectie::BuildSalesInfo()
{
    pnlsalesinfo = Frame(this, "pnlsalesinfo");
    // As wide as its price block needs.
    pnlsalesinfo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(pnlsalesinfo);
    layout->addWidget(Label(pnlsalesinfo, {}, "Prix en €/Kg"));

    pnlsale = Frame(pnlsalesinfo, "pnlsale");
    auto* sale = Tight<QHBoxLayout>(pnlsale);
    pnldirection = Label(pnlsale, "pnldirection");
    pnldirection->setAlignment(Qt::AlignCenter);
    pnldirection->setFixedWidth(56);
    pnldirection->setFont(ScreenFont(56));
    SetBackground(pnldirection, kNavy);
    // The price changes at every step, and its size never follows its text: out of the layout.
    auto* priceBox = new TFillBox(pnlsale);
    pnlprice = new TFitLabel(kPricePixels, kWidestPrice, priceBox);
    pnlprice->setObjectName("pnlprice");
    pnlprice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    priceBox->SetContent(pnlprice);
    pnlleds = Frame(pnlsale, "pnlleds");
    auto* leds = Tight<QVBoxLayout>(pnlleds);
    for (QWidget** led : {&led1, &led2, &led3}) {
        *led = new TLedShape(pnlleds);
        leds->addWidget(*led);
    }
    led1->setObjectName("led1");
    led2->setObjectName("led2");
    led3->setObjectName("led3");
    sale->addWidget(pnldirection);
    sale->addWidget(priceBox, 1);
    sale->addSpacing(6);
    sale->addWidget(pnlleds);
    layout->addWidget(pnlsale);

    layout->addWidget(Label(pnlsalesinfo, {}, "OP en €/Kg"));
    pnlminprice = Label(pnlsalesinfo, "pnlminprice");
    pnlminprice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(pnlminprice);
    // The maker's logo stands here; the project carries no picture, so the panel stays plain white.
    QFrame* logo = Frame(pnlsalesinfo, "pnllogo");
    logo->setFixedHeight(60);
    SetBackground(logo, Qt::white);
    layout->addWidget(logo);
    layout->addStretch();
    return pnlsalesinfo;
}

} // namespace client
