#pragma once
// The lot display's layout form, built in code at its design size of 784 x 564: the next lots on
// top, the lot on offer at the bottom left, the price block at the bottom right and the hidden
// last transactions. It only holds its panels; the lot display fills them.

#include <QWidget>

class QFrame;
class QLabel;

namespace client {

class TFitLabel;

// The dynamic property that numbers the next-lot rows (1 lowest, to 15) and their cells (1 to 8).
inline constexpr const char* kTagProperty = "Tag";

inline constexpr int kNextLotRows = 15;
inline constexpr int kNextLotColumns = 8;

class Tfrmprojectie : public QWidget {
public:
    explicit Tfrmprojectie(QWidget* Parent = nullptr);

    // Holds the header row and the row panels; each row holds its cells as QLabels.
    QFrame* pnlnextlots = nullptr;

    QFrame* pnlsalesinfo = nullptr;
    QFrame* pnlsale = nullptr;
    QLabel* pnldirection = nullptr;
    // Shrinks its font for a price wider than the panel, so that no digit is ever cut.
    TFitLabel* pnlprice = nullptr;
    QFrame* pnlleds = nullptr;
    QWidget* led1 = nullptr;
    QWidget* led2 = nullptr;
    QWidget* led3 = nullptr;
    QLabel* pnlminprice = nullptr;

    QFrame* pnlbuyerinfo = nullptr;
    QLabel* pnllotnumber = nullptr;
    QLabel* pnlvessel = nullptr;
    QLabel* pnlboxcount = nullptr;
    QLabel* pnlboxtype = nullptr;
    QLabel* pnlspecies = nullptr;
    QLabel* pnlsize = nullptr;
    QLabel* pnlquality = nullptr;
    QLabel* pnlpresentation = nullptr;
    QLabel* pnlweight = nullptr;
    QLabel* pnlcalibre = nullptr;
    QLabel* pnlinfo = nullptr;
    QLabel* pnlmessage = nullptr;
    QLabel* pnlbuyer = nullptr;

    QFrame* pnltransactions = nullptr;
    QFrame* pnltransaction1 = nullptr;
    QFrame* pnltransaction2 = nullptr;
    QLabel* pnltransaction1lotnumber = nullptr;
    QLabel* pnltransaction1buyer = nullptr;
    QLabel* pnltransaction1boxcount = nullptr;
    QLabel* pnltransaction1price = nullptr;
    QLabel* pnltransaction2lotnumber = nullptr;
    QLabel* pnltransaction2buyer = nullptr;
    QLabel* pnltransaction2boxcount = nullptr;
    QLabel* pnltransaction2price = nullptr;

private:
    QWidget* BuildNextLots();
    QWidget* BuildTransactions();
    QWidget* BuildBuyerInfo();
    QWidget* BuildSalesInfo();
};

} // namespace client
