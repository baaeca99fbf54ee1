#pragma once
// The lot display: the values of the lot on offer, the next lots and the last transactions, and
// their rendering into the layout form that it creates inside itself. Every setter of a shown
// value renders the whole display at once, but only while the display is active.

#include "client/screen/unProjectie.h"

#include <QFrame>
#include <QPointer>

#include <array>
#include <string>

class QLabel;

namespace client {

// A next-lots row in its wire order.
struct Rnextlot {
    std::string LotNumber, Vessel, Species, Size, Quality, Presentation, BoxCount, Weight;
};

struct Rtransaction {
    std::string LotNumber, Buyer, BoxCount, Price;
};

// The values behind the display; all stay stored while nothing is shown.
struct TLotValues {
    double Price = 0;
    double MinPrice = 0;
    // As received, its decimal separator already adapted.
    std::string Weight;
    int Size = 0;
    int BoxCount = 0;
    int LedCount = 0;
    int LotNumber = 0;
    std::string Vessel;
    // Kept for the other parts of the client; never shown.
    std::string AuctionName, AuctionCode, SaleName, Extra6, Extra11;
    int SaleCode = 0;
    std::string Presentation;
    // A leading "*" marks a highlighted buyer.
    std::string Buyer;
    std::string Species;
    bool Active = false;
    std::string Message;
    std::string Quality;
    std::string Info;
    bool NextLotsVisible = false;
    std::string BoxType;
    // 0 none, 1 "H", 2 "G".
    int Direction = 0;
    bool TransactionsVisible = false;
    // A marked buyer shows on lime green when on, on yellow when off.
    bool OwnBuyerHighlight = false;
    std::string Calibre;
    // The buyer's press was refused: the direction mark shows on red.
    bool BadPress = false;
};

class TClockInfo : public QFrame {
public:
    // The next-lot cells by row (index 0 = row 1, the next lot) and column; null where the layout
    // had no cell. Guarded, so a cell that goes away is skipped as well.
    using TCells = std::array<std::array<QPointer<QLabel>, kNextLotColumns>, kNextLotRows>;

    explicit TClockInfo(QWidget* Owner = nullptr);

    // Fills Host with the display, creates the layout form, finds its cells and clears the lot.
    void AttachToPanel(QWidget* Host);
    // The cells of a next-lots panel: rows found among its children by Tag, cells inside by Tag.
    static TCells FindCells(const QWidget* NextLots);

    void SetPrice(double Value);
    void SetMinPrice(double Value);
    void SetWeight(const std::string& Value);
    void SetSize(int Value);
    void SetBoxCount(int Value);
    void SetLedCount(int Value);
    void SetLotNumber(int Value);
    void SetVessel(const std::string& Value);
    void SetAuctionName(const std::string& Value);
    void SetSaleName(const std::string& Value);
    void SetExtra6(const std::string& Value);
    void SetExtra11(const std::string& Value);
    void SetPresentation(const std::string& Value);
    void SetBuyer(const std::string& Value);
    void SetSpecies(const std::string& Value);
    void SetActive(bool Value);
    void SetMessage(const std::string& Value);
    void SetQuality(const std::string& Value);
    void SetInfo(const std::string& Value);
    void SetNextLotsVisible(bool Value);
    void SetBoxType(const std::string& Value);
    void SetDirection(int Value);
    // These only store; the next render shows them.
    void SetAuctionCode(const std::string& Value);
    void SetSaleCode(int Value);
    void SetCalibre(const std::string& Value);
    void SetOwnBuyerHighlight(bool Value);
    void SetTransactionsVisible(bool Value);
    // Renders only on a change.
    void SetBadPress(bool Value);

    // Empties the lot through the setters; keeps the codes, Active, the highlight and the
    // visibility flags.
    void ClearLot();
    // Shows every value in the layout form; does nothing while inactive or before AttachToPanel.
    void RenderLot();

    const TLotValues& Values() const { return values_; }
    Tfrmprojectie* Projection() const { return projection_; }
    const TCells& Cells() const { return cells_; }
    // How often the display was actually rendered.
    int RenderCount() const { return renderCount_; }

    // Written directly by the clock screen, which then calls RenderLot; index 0 is row 1.
    std::array<Rnextlot, kNextLotRows> NextLots;
    // Nothing fills them; they are cleared and shown in the hidden block.
    std::array<Rtransaction, 2> Transactions;

private:
    template <typename T>
    void StoreAndRender(T& Field, const T& Value);
    void RenderPrices();
    void RenderLotFields();
    void RenderNextLots();
    void RenderBuyer();
    void RenderSale();
    void RenderTransactions();

    TLotValues values_;
    Tfrmprojectie* projection_ = nullptr;
    TCells cells_;
    int renderCount_ = 0;
};

} // namespace client
