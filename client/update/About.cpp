#include "client/update/About.h"

#include "client/update/AppVersionInfo.h"
#include "client/widgets/CentreOnScreen.h"
#include "client/widgets/WidgetColours.h"

#include "platform/Latin1.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace client {

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("AboutBox");
    SetBackground(this, kNavy);
    SetTextColour(this, Qt::white);

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    SetBackground(panel, Qt::white);
    SetTextColour(panel, Qt::black);
    auto* maker = new QLabel("Varnek", panel);
    maker->setObjectName("lblCompany");
    // Shown as text only: the box opens no browser.
    auto* address = new QLabel("www.varnek.example", panel);
    address->setObjectName("lblWebAddress");
    lblProductName1 = new QLabel(QString::fromUtf8("Criée de Ostrevan - Ardelis"), panel);
    lblProductName1->setObjectName("lblProductName1");
    auto* panelLayout = new QVBoxLayout(panel);
    for (QLabel* label : {maker, address, lblProductName1}) {
        label->setAlignment(Qt::AlignCenter);
        panelLayout->addWidget(label);
    }

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
}

std::string TAboutBox::GetVersion() { return GetAppVersion(); }

void TAboutBox::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (Event->spontaneous()) return;
    productName_ = lblProductName1->text();
    lblProductName1->setText(productName_ + " " + platform::FromLatin1(GetAppVersion()));
    adjustSize();
    CentreOnScreen(*this);
}

void TAboutBox::hideEvent(QHideEvent* Event)
{
    QDialog::hideEvent(Event);
    // Put the kept name back, so that the next showing appends the version once again.
    if (!Event->spontaneous()) lblProductName1->setText(productName_);
}

} // namespace client
