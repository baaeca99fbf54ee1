/*
 * Checks a lot display by setting values on it and then reading the text, colour or visibility of
 * the labels on its projection form. The fixture attaches a new display to a plain host widget for
 * each test. Values are stored at any time but reach the labels only while the display is active,
 * so tests of shown content call SetActive(true) before they read a label. Some setters render at
 * once and others wait for the next render, and RenderCount tells the two apart. NextLots and
 * Transactions are written directly and also need a render to show.
 */
#include "client/screen/UnClockinfo.h"

#include "platform/Locale.h"

#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <functional>

namespace clienttest {
namespace {

using client::Rnextlot;
using client::TClockInfo;
using client::Tfrmprojectie;

// The background expected on a label without a highlight; the buyer test also compares it with the
// colour of the label's parent.
const QColor kNavy(0, 0, 128);

class ClockInfoTest : public ::testing::Test {
protected:
    // Fixing the separator lets expected texts such as "12.30" hold on a machine whose locale
    // writes a decimal comma.
    void SetUp() override
    {
        platform::SetDecimalSeparator('.');
        info->AttachToPanel(&host);
    }
    // Withdraws the fixed separator, so that neither the point from SetUp nor the comma set by the
    // price test carries over into later tests.
    void TearDown() override { platform::SetDecimalSeparator(std::nullopt); }

    Tfrmprojectie& Form() { return *info->Projection(); }
    // A name that is not found records a failure but the test goes on with null. Text turns that
    // into a marker, while Background and Foreground dereference it, so give those two only names
    // that exist on the form.
    QLabel* Panel(const char* name)
    {
        auto* label = Form().findChild<QLabel*>(name);
        EXPECT_NE(label, nullptr) << name;
        return label;
    }
    QString Text(const char* name)
    {
        QLabel* label = Panel(name);
        return label != nullptr ? label->text() : QString("<missing>");
    }
    QColor Background(const char* name) { return Panel(name)->palette().color(QPalette::Window); }
    QColor Foreground(const char* name) { return Panel(name)->palette().color(QPalette::WindowText); }

    QWidget host;
    // The host owns the display as its Qt parent and deletes it, so there is no delete here. The
    // member must stay below host, whose address its initialiser uses.
    TClockInfo* info = new TClockInfo(&host);
};

TEST_F(ClockInfoTest, AttachFillsTheHostAndFindsEveryCellByTag)
{
    // The host is resized after SetUp has attached the display, so the geometry checks also show
    // that the display and its form follow the host.
    host.resize(784, 564);
    host.show();
    EXPECT_EQ(info->parentWidget(), &host);
    EXPECT_EQ(info->geometry(), host.rect());
    EXPECT_EQ(Form().parentWidget(), info);
    EXPECT_EQ(Form().geometry(), info->rect());
    int previousRowTop = 0;
    for (int i = 1; i <= client::kNextLotRows; ++i) {
        // Tags count from 1 and the arrays from 0: the cell at [0][0] has tag 1 and sits in a
        // parent with tag 1.
        const auto& row = info->Cells()[static_cast<std::size_t>(i - 1)];
        for (int k = 1; k <= client::kNextLotColumns; ++k) {
            const QLabel* cell = row[static_cast<std::size_t>(k - 1)];
            ASSERT_NE(cell, nullptr) << i << "/" << k;
            EXPECT_EQ(cell->property("Tag").toInt(), k);
            EXPECT_EQ(cell->parentWidget()->property("Tag").toInt(), i);
        }
        // Row 1 lies lowest, next to the lot on offer.
        const int top = row[0]->parentWidget()->y();
        // Row 1 has no row before it to compare with; from row 2 on, each top must be smaller,
        // that is higher on the form, than the one before.
        if (i > 1) {
            EXPECT_LT(top, previousRowTop) << i;
        }
        previousRowTop = top;
    }
}

TEST_F(ClockInfoTest, FindCellsLeavesACellThatIsNotFoundEmpty)
{
    Tfrmprojectie form;
    const TClockInfo::TCells all = TClockInfo::FindCells(form.pnlnextlots);
    // The cells are guarded pointers, so data() gives the raw label to delete. The second search
    // must then leave only that place empty.
    delete all[2][4].data();
    // No row has number 0, so this one change makes the whole seventh row impossible to find,
    // although its labels still exist.
    all[6][0]->parentWidget()->setProperty("Tag", 0);
    const TClockInfo::TCells cells = TClockInfo::FindCells(form.pnlnextlots);
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t k = 0; k < cells[i].size(); ++k)
            EXPECT_EQ(cells[i][k].isNull(), (i == 2 && k == 4) || i == 6) << i << "/" << k;
}

TEST_F(ClockInfoTest, NothingChangesBeforeActiveAndTheFirstRenderShowsEverything)
{
    info->SetPrice(12.3);
    info->SetLotNumber(42);
    info->SetVessel("Jeanne");
    info->SetLedCount(2);
    info->NextLots[0].Vessel = "Marie";
    // Even an explicit render is ignored while the display is inactive, and it is not counted.
    info->RenderLot();
    EXPECT_EQ(info->RenderCount(), 0);
    EXPECT_EQ(Text("pnlprice"), "");
    EXPECT_EQ(Text("pnllotnumber"), "");
    EXPECT_EQ(Text("pnlvessel"), "");
    EXPECT_EQ(info->Cells()[0][1]->text(), "");
    // The count of 2 has not been applied yet, so the lamps are still as the form created them.
    EXPECT_FALSE(Form().led1->isHidden());
    EXPECT_EQ(info->Values().Price, 12.3);

    // Activation makes a single render that brings out everything stored so far, including the
    // directly written NextLots row.
    info->SetActive(true);
    EXPECT_EQ(info->RenderCount(), 1);
    EXPECT_EQ(Text("pnlprice"), "12.30");
    EXPECT_EQ(Text("pnllotnumber"), "   42");
    EXPECT_EQ(Text("pnlvessel"), "Jeanne");
    EXPECT_EQ(info->Cells()[0][1]->text(), "Marie");
    EXPECT_TRUE(Form().led3->isHidden());

    // Deactivating does not blank the form: the last shown texts stay, and later values are only
    // stored.
    info->SetActive(false);
    info->SetVessel("Other");
    EXPECT_EQ(Text("pnlvessel"), "Jeanne");
}

TEST_F(ClockInfoTest, LotFieldsAreFormattedAsTheScreenShowsThem)
{
    info->SetActive(true);
    struct Case {
        std::function<void(TClockInfo&)> set;
        const char* panel;
        QString expected;
    };
    // Lot numbers fill five places from the right: 7 gives four spaces and "7", 123456 is cut to
    // "12345", and zero or less gives five spaces. Size, box count, quality and presentation get a
    // leading space and then at most 2, 4, 1 and 3 characters. A zero size or box count gives an
    // empty text, not spaces. Weight is cut to six characters and padded to ten. The byte E9 in
    // the species must come out as é.
    const Case cases[] = {
        {[](TClockInfo& c) { c.SetLotNumber(0); }, "pnllotnumber", "     "},
        {[](TClockInfo& c) { c.SetLotNumber(-4); }, "pnllotnumber", "     "},
        {[](TClockInfo& c) { c.SetLotNumber(7); }, "pnllotnumber", "    7"},
        {[](TClockInfo& c) { c.SetLotNumber(123456); }, "pnllotnumber", "12345"},
        {[](TClockInfo& c) { c.SetSize(0); }, "pnlsize", ""},
        {[](TClockInfo& c) { c.SetSize(5); }, "pnlsize", "  5"},
        {[](TClockInfo& c) { c.SetSize(123); }, "pnlsize", " 12"},
        {[](TClockInfo& c) { c.SetBoxCount(0); }, "pnlboxcount", ""},
        {[](TClockInfo& c) { c.SetBoxCount(12); }, "pnlboxcount", "   12"},
        {[](TClockInfo& c) { c.SetBoxCount(123456); }, "pnlboxcount", " 1234"},
        {[](TClockInfo& c) { c.SetQuality("AB"); }, "pnlquality", " A"},
        {[](TClockInfo& c) { c.SetQuality(""); }, "pnlquality", "  "},
        {[](TClockInfo& c) { c.SetPresentation("ENTIER"); }, "pnlpresentation", " ENT"},
        {[](TClockInfo& c) { c.SetWeight("12,5"); }, "pnlweight", "      12,5"},
        {[](TClockInfo& c) { c.SetWeight("1234,567"); }, "pnlweight", "    1234,5"},
        {[](TClockInfo& c) { c.SetMinPrice(3); }, "pnlminprice", "3.00"},
        {[](TClockInfo& c) { c.SetSpecies("Sole \xe9"); }, "pnlspecies", QString::fromUtf8("Sole é")},
        {[](TClockInfo& c) { c.SetMessage("Pause"); }, "pnlmessage", "Pause"},
        {[](TClockInfo& c) { c.SetInfo("Glace"); }, "pnlinfo", "Glace"},
        {[](TClockInfo& c) { c.SetBoxType("BAC"); }, "pnlboxtype", "BAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        c.set(*info);
        EXPECT_EQ(Text(c.panel), c.expected);
    }
}

TEST_F(ClockInfoTest, PricesShowTwoDecimalsWithTheSystemSeparator)
{
    info->SetActive(true);
    // The second pass sets the same two amounts again and expects a comma, so an unchanged price
    // must still be formatted and rendered anew.
    for (const char separator : {'.', ','}) {
        platform::SetDecimalSeparator(separator);
        info->SetPrice(12.3);
        info->SetMinPrice(0.5);
        EXPECT_EQ(Text("pnlprice"), QString("12") + QChar(separator) + "30");
        EXPECT_EQ(Text("pnlminprice"), QString("0") + QChar(separator) + "50");
    }
}

TEST_F(ClockInfoTest, AMarkedBuyerIsHighlightedAndTheNextTakesItsParentsColourAgain)
{
    info->SetActive(true);
    QWidget* parent = Panel("pnlbuyer")->parentWidget();
    // This setter only stores the flag; the colour is chosen when the next buyer is set.
    info->SetOwnBuyerHighlight(true);
    // A leading star marks the buyer and is not shown. With the highlight flag on, the mark gives
    // green.
    info->SetBuyer("*DUPONT");
    EXPECT_EQ(Text("pnlbuyer"), "DUPONT");
    EXPECT_EQ(Background("pnlbuyer"), QColor(0, 255, 0));
    EXPECT_EQ(Foreground("pnlbuyer"), QColor(Qt::black));

    info->SetBuyer("MARTIN");
    EXPECT_EQ(Text("pnlbuyer"), "MARTIN");
    EXPECT_EQ(Background("pnlbuyer"), parent->palette().color(QPalette::Window));
    EXPECT_EQ(Background("pnlbuyer"), kNavy);
    EXPECT_EQ(Foreground("pnlbuyer"), QColor(Qt::white));

    info->SetOwnBuyerHighlight(false);
    // With the flag off a mark gives yellow, and a star on its own still colours the label
    // although no text is left.
    info->SetBuyer("*");
    EXPECT_EQ(Text("pnlbuyer"), "");
    EXPECT_EQ(Background("pnlbuyer"), QColor(255, 255, 0));
    info->SetBuyer("*LEROY");
    info->SetBuyer("");
    EXPECT_EQ(Text("pnlbuyer"), "");
}

TEST_F(ClockInfoTest, LedsFollowTheLedCount)
{
    info->SetActive(true);
    // Lamp n is lit when the count is at least n, so 5 lights all three and -1 none.
    const struct {
        int count;
        bool lit1, lit2, lit3;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {2, true, true, false},
                 {3, true, true, true},    {5, true, true, true},   {-1, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        info->SetLedCount(c.count);
        // isHidden looks at the lamp's own state. isVisible would be false for every lamp here,
        // because the host is never shown in this test.
        EXPECT_EQ(!Form().led1->isHidden(), c.lit1);
        EXPECT_EQ(!Form().led2->isHidden(), c.lit2);
        EXPECT_EQ(!Form().led3->isHidden(), c.lit3);
    }
}

TEST_F(ClockInfoTest, DirectionMarkAndBadPressColour)
{
    info->SetActive(true);
    // Down and up as arrows; no direction as nothing.
    const QString down(QChar(0x2193)), up(QChar(0x2191));
    // Of the values tried, 1 gives the down arrow, 0 gives nothing, and the rest, even 3 and -1,
    // give the up arrow. The 2 after the 0 shows that the mark returns once it has been emptied.
    const std::pair<int, QString> marks[] = {{1, down}, {2, up}, {0, ""}, {2, up}, {3, up}, {-1, up}};
    for (const auto& [direction, mark] : marks) {
        info->SetDirection(direction);
        EXPECT_EQ(Text("pnldirection"), mark) << direction;
    }
    EXPECT_EQ(Background("pnldirection"), kNavy);

    const int renders = info->RenderCount();
    // The flag is already false, so nothing is rendered. Unlike the price, this setter renders
    // only on a change.
    info->SetBadPress(false);
    EXPECT_EQ(info->RenderCount(), renders);
    info->SetBadPress(true);
    EXPECT_EQ(info->RenderCount(), renders + 1);
    EXPECT_EQ(Background("pnldirection"), QColor(255, 0, 0));
    info->SetBadPress(true);
    EXPECT_EQ(info->RenderCount(), renders + 1);
    info->SetBadPress(false);
    EXPECT_EQ(Background("pnldirection"), kNavy);
}

TEST_F(ClockInfoTest, StoringSettersWaitForTheNextRender)
{
    info->SetActive(true);
    const int renders = info->RenderCount();
    // These five setters store without rendering, so a caller must follow them with RenderLot or
    // with a setter that renders.
    info->SetCalibre("C2");
    info->SetTransactionsVisible(true);
    info->SetAuctionCode("KVA");
    info->SetSaleCode(3);
    info->SetOwnBuyerHighlight(true);
    EXPECT_EQ(info->RenderCount(), renders);
    EXPECT_EQ(Text("pnlcalibre"), "");
    EXPECT_TRUE(Form().pnltransactions->isHidden());

    info->RenderLot();
    EXPECT_EQ(Text("pnlcalibre"), "C2");
    EXPECT_FALSE(Form().pnltransactions->isHidden());
}

TEST_F(ClockInfoTest, NextLotsFillTheirColumnsAndTheBlockFollowsItsFlag)
{
    info->SetActive(true);
    EXPECT_TRUE(Form().pnlnextlots->isHidden());
    // The columns do not follow the field order: the weight "25,5" is the eighth field but the
    // third column, and "12" moves from seventh to fourth.
    info->NextLots[0] = Rnextlot{"101", "Jeanne", "Sole", "3", "E", "ENT", "12", "25,5"};
    info->NextLots[14] = Rnextlot{"115", "Marie", "Bar", "", "", "", "", ""};
    // Writing to NextLots renders nothing by itself; this setter does, so the rows appear without
    // a call to RenderLot.
    info->SetNextLotsVisible(true);
    EXPECT_FALSE(Form().pnlnextlots->isHidden());
    const QString row1[] = {"101", "Jeanne", "25,5", "12", "Sole", "3", "E", "ENT"};
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(info->Cells()[0][k]->text(), row1[k]) << k;
    EXPECT_EQ(info->Cells()[14][1]->text(), "Marie");
    EXPECT_EQ(info->Cells()[1][1]->text(), "");
}

TEST_F(ClockInfoTest, ACellThatWentAwayIsSkipped)
{
    info->SetActive(true);
    // Deleting the label empties its guarded pointer in Cells(). The render must skip that place
    // and still fill the others in the row.
    delete info->Cells()[3][2].data();
    info->NextLots[3].Vessel = "Jeanne";
    info->RenderLot();
    EXPECT_EQ(info->Cells()[3][1]->text(), "Jeanne");
}

TEST_F(ClockInfoTest, ClearLotEmptiesTheLotAndKeepsCodesActiveHighlightAndFlags)
{
    info->SetActive(true);
    info->SetAuctionCode("KVA");
    info->SetSaleCode(4);
    info->SetOwnBuyerHighlight(true);
    info->SetNextLotsVisible(true);
    info->SetTransactionsVisible(true);
    info->SetAuctionName("Criée");
    info->SetSaleName("Matin");
    info->SetExtra6("x6");
    info->SetExtra11("x11");
    info->SetPrice(2.5);
    info->SetLotNumber(9);
    info->SetBuyer("*DUPONT");
    info->SetCalibre("C1");
    info->SetLedCount(3);
    info->SetDirection(1);
    info->SetBadPress(true);
    info->NextLots[5].Vessel = "Marie";
    info->Transactions[1].Buyer = "LEROY";
    info->RenderLot();
    // Proves that the transaction was on screen first; otherwise the check for an empty text at
    // the end would pass without ClearLot doing anything.
    ASSERT_EQ(Text("pnltransaction2buyer"), "LEROY");

    // ClearLot renders by itself, since the labels below change with no further call.
    info->ClearLot();
    const client::TLotValues& v = info->Values();
    EXPECT_EQ(v.AuctionCode, "KVA");
    EXPECT_EQ(v.SaleCode, 4);
    EXPECT_TRUE(v.Active);
    EXPECT_TRUE(v.OwnBuyerHighlight);
    EXPECT_TRUE(v.NextLotsVisible);
    EXPECT_TRUE(v.TransactionsVisible);
    EXPECT_EQ(v.AuctionName, "");
    EXPECT_EQ(v.SaleName, "");
    EXPECT_EQ(v.Extra6, "");
    EXPECT_EQ(v.Extra11, "");
    EXPECT_EQ(v.Price, 0);
    EXPECT_EQ(v.Calibre, "");
    EXPECT_EQ(v.Direction, 0);
    EXPECT_FALSE(v.BadPress);
    EXPECT_EQ(info->NextLots[5].Vessel, "");
    EXPECT_EQ(info->Transactions[1].Buyer, "");

    // A cleared price still shows as zero, while a cleared lot number shows as five spaces.
    EXPECT_EQ(Text("pnlprice"), "0.00");
    EXPECT_EQ(Text("pnllotnumber"), "     ");
    EXPECT_EQ(Text("pnlbuyer"), "");
    EXPECT_EQ(Text("pnlcalibre"), "");
    EXPECT_EQ(Text("pnldirection"), "");
    EXPECT_EQ(Background("pnldirection"), kNavy);
    EXPECT_TRUE(Form().led1->isHidden());
    EXPECT_EQ(info->Cells()[5][1]->text(), "");
    EXPECT_EQ(Text("pnltransaction2buyer"), "");
    EXPECT_FALSE(Form().pnlnextlots->isHidden());
}

} // namespace
} // namespace clienttest
