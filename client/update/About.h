#pragma once
// The about box: the maker and the product name, with the program's version while it is shown.

#include <QDialog>

class QLabel;
class QPushButton;

namespace client {

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* Parent = nullptr);

    // The version text the start-up dialog shows after a "V".
    static std::string GetVersion();

    QLabel* lblProductName1 = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    // The product name without the version, while the box is shown.
    QString productName_;
};

} // namespace client
