/*
 * Builds the start-up dialog in code and runs it as two stacked pages: page 0 takes the password
 * and starts or stops, page 1 edits the settings. Each new showing runs FormShow, which fills page
 * 0 from the settings and, when AutoLogin is set, starts a timer whose last tick clicks cmdStart.
 * A user's click and the countdown thus both end in cmdStartClick, which puts the password into
 * the settings and accepts the dialog. Saving or cancelling page 1 goes through FormShow too, so
 * the language and page 0 follow the settings again.
 */
#include "client/login/frm_Startup.h"

#include "client/login/FormCaptions.h"
#include "client/settings/RegInstUnit.h"
#include "client/settings/RegValue.h"
#include "client/text/LanguageTables.h"
#include "client/update/About.h"
#include "client/widgets/CentreOnScreen.h"
#include "client/widgets/UpperCaseEdit.h"

#include "platform/Latin1.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace client {
namespace {

// One length for all four upper-case fields, so a change here affects code, password and address
// alike.
constexpr int kFieldLength = 15;

// The new control may have no parent yet. It is freed with the dialog only once a layout, stack or
// tab widget has taken it over, so everything made here must be added to one.
template <typename Control, typename... Arguments>
Control* Named(const char* Name, Arguments&&... Values)
{
    auto* control = new Control(std::forward<Arguments>(Values)...);
    control->setObjectName(Name);
    return control;
}

TUpperCaseEdit* UpperCaseField(const char* Name) { return Named<TUpperCaseEdit>(Name, kFieldLength); }

// A setting's text read as an integer, 0 when it is none.
int IntegerOr0(const std::string& Text)
{
    try {
        return ToInteger(TRegValue(Text));
    } catch (const std::exception&) {
        // The caller only asks whether the value is zero, so an unreadable setting counts as "off"
        // and no exception leaves a Qt event handler.
        return 0;
    }
}

} // namespace

// These window flags leave a title bar without a close button, so the normal ways out are the
// dialog's own buttons and Escape.
TfrmStartup::TfrmStartup(TRegInst& Settings, QWidget* Parent)
        : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), MultiLang1(StartupTexts()),
          settings_(Settings)
{
    setObjectName("frmStartup");
    ntbSetup = Named<QStackedWidget>("ntbSetup");
    // The order of adding fixes the page numbers: 0 is the overview, 1 the settings. The key
    // handler and the click handlers use these numbers directly.
    ntbSetup->addWidget(MakeOverviewPage());
    ntbSetup->addWidget(MakeSettingsPage());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeLogoPanel());
    layout->addWidget(ntbSetup);
    // The dialog takes exactly the size its layout asks for and the user cannot change it; longer
    // captions in another language make it grow.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Only a button that already belongs to the dialog can be its default: set earlier, Qt would
    // make the first button of the page ("Modifier configuration") the default when shown.
    cmdStart->setDefault(true);

    // A repeating timer: each timeout is one part of the countdown. FormShow sets its interval and
    // decides whether it runs.
    tmrWait = new QTimer(this);
    connect(tmrWait, &QTimer::timeout, this, [this] { tmrWaitTimer(); });

    pgSettings->setCurrentIndex(0);
    // Captions can be set only once all controls exist. This first language is provisional, as
    // FormShow replaces it with the one from the settings.
    SetLanguage(0);
}

QWidget* TfrmStartup::MakeLogoPanel()
{
    auto* panel = Named<QFrame>("pnlKdvLogo");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* title = Named<QLabel>("lblTitle", "CRIEE DE OSTREVAN");
    QFont font = title->font();
    font.setPixelSize(20);
    font.setBold(true);
    title->setFont(font);
    pnlVersie = Named<QLabel>("pnlVersie");
    auto* layout = new QHBoxLayout(panel);
    layout->addWidget(title, 1, Qt::AlignCenter);
    layout->addWidget(pnlVersie, 0, Qt::AlignBottom | Qt::AlignRight);
    return panel;
}

QWidget* TfrmStartup::MakeOverviewPage()
{
    edtBuyerClusterId = UpperCaseField("edtBuyerClusterId");
    // The code is only shown here; it is edited in edtclusterid on the settings page and comes
    // back through FormShow.
    edtBuyerClusterId->setReadOnly(true);
    edtPassword = UpperCaseField("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    prgWaitTime = Named<QProgressBar>("prgWaitTime");
    prgWaitTime->setTextVisible(false);
    btnSettings = Named<QPushButton>("btnSettings");
    cmdStop = Named<QPushButton>("cmdStop");
    cmdStart = Named<QPushButton>("cmdStart");
    connect(btnSettings, &QPushButton::clicked, this, [this] { btnSettingsClick(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStopClick(); });
    connect(cmdStart, &QPushButton::clicked, this, [this] { cmdStartClick(); });

    auto* page = Named<QWidget>("pgOverview");
    auto* fields = new QFormLayout;
    fields->addRow(Named<QLabel>("lblBuyerClusterId"), edtBuyerClusterId);
    fields->addRow(Named<QLabel>("lblPassword"), edtPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSettings);
    buttons->addStretch();
    buttons->addWidget(cmdStop);
    buttons->addWidget(cmdStart);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fields);
    layout->addWidget(prgWaitTime);
    layout->addLayout(buttons);
    return page;
}

QWidget* TfrmStartup::MakeSettingsPage()
{
    pgSettings = Named<QTabWidget>("pgSettings");
    pgSettings->addTab(MakeGeneralTab(), QString());
    pgSettings->addTab(MakeConnectionTab(), QString());
    // Dial-up is never used, so its tab stays out of sight.
    pgSettings->setTabVisible(pgSettings->indexOf(TabSheet1), false);
    cmdBewaar = Named<QPushButton>("cmdBewaar");
    cmdCancel = Named<QPushButton>("cmdCancel");
    connect(cmdBewaar, &QPushButton::clicked, this, [this] { cmdBewaarClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    auto* page = Named<QWidget>("pgConfiguration");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBewaar);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(pgSettings);
    layout->addLayout(buttons);
    return page;
}

QWidget* TfrmStartup::MakeGeneralTab()
{
    tabAlgemeen = Named<QWidget>("tabAlgemeen");
    lblclusterid = Named<QLabel>("lblclusterid");
    edtclusterid = UpperCaseField("edtclusterid");
    edtDorxIp = UpperCaseField("edtDorxIp");
    cbLan = Named<QCheckBox>("cbLan");

    grpLanguage = Named<QGroupBox>("grpLanguage");
    languages_ = new QButtonGroup(grpLanguage);
    auto* languageLayout = new QVBoxLayout(grpLanguage);
    // In the order of the settings' languages: each button's id is its language.
    const std::pair<QRadioButton**, const char*> buttons[] = {
        {&rbFrench, "rbFrench"}, {&rbEnglish, "rbEnglish"}, {&rbGerman, "rbGerman"}, {&rbSpanish, "rbSpanish"}};
    int language = 0;
    for (const auto& [button, name] : buttons) {
        *button = Named<QRadioButton>(name, grpLanguage);
        // The ids run from 1 to 4, rbFrench 1 and rbSpanish 4. Qt reports -1 when no button is
        // checked, so a test for greater than 0 tells a choice from none.
        languages_->addButton(*button, ++language);
        languageLayout->addWidget(*button);
    }
    // idClicked comes from a click, not from setChecked, so btnSettingsClick can tick the current
    // language without running this handler.
    connect(languages_, &QButtonGroup::idClicked, this, [this] { rbDutchClick(); });
    // The language is chosen at installation; the group stays hidden.
    grpLanguage->hide();

    auto* layout = new QFormLayout(tabAlgemeen);
    layout->addRow(lblclusterid, edtclusterid);
    layout->addRow(Named<QLabel>("lblDorxIp"), edtDorxIp);
    layout->addRow(cbLan);
    layout->addRow(grpLanguage);
    return tabAlgemeen;
}

QWidget* TfrmStartup::MakeConnectionTab()
{
    TabSheet1 = Named<QWidget>("TabSheet1");
    chUseDialup = Named<QCheckBox>("chUseDialup");
    cbDialUpConnections = Named<QComboBox>("cbDialUpConnections");
    connect(chUseDialup, &QCheckBox::clicked, this, [this] { chUseDialupClick(); });
    auto* layout = new QVBoxLayout(TabSheet1);
    layout->addWidget(chUseDialup);
    layout->addWidget(cbDialUpConnections);
    return TabSheet1;
}

void TfrmStartup::SetLanguage(int Index)
{
    MultiLang1.SetLanguage(Index);
    ApplyCaptions(MultiLang1, *this);
}

void TfrmStartup::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window. Running FormShow then would wipe a half-typed password or restart the countdown.
    if (Event->spontaneous()) return;
    FormShow();
    // The captions of the language just set decide the size.
    adjustSize();
    CentreOnScreen(*this);
}

void TfrmStartup::hideEvent(QHideEvent* Event)
{
    QDialog::hideEvent(Event);
    // A dialog closed some other way must not confirm itself later.
    if (!Event->spontaneous()) tmrWait->stop();
}

void TfrmStartup::changeEvent(QEvent* Event)
{
    QDialog::changeEvent(Event);
    // The event comes both when the dialog gains and when it loses activation; only gaining it
    // counts.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmStartup::keyPressEvent(QKeyEvent* Event)
{
    // Escape is the page's cancel button; the settings page has none.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        // During a countdown the first Escape only stops it and a second one rejects the dialog.
        // The return keeps QDialog from its own Escape handling, which would reject at once.
        if (ntbSetup->currentIndex() == 0) cmdStop->click();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TfrmStartup::FormShow()
{
    // Settings count languages from 1, the text tables from 0: Language 2 gives index 1. This
    // comes first because the window title below is translated with it.
    SetLanguage(settings_.Language - 1);
    setWindowTitle(platform::FromLatin1(MultiLang1.Translate("@msgSettings")));
    ShowVersion();
    edtBuyerClusterId->SetStoredText(settings_.BuyerNetworkId);
    ntbSetup->setCurrentIndex(0);

    partsDone_ = 0;
    // At least 1, because a progress bar with a range of 0 to 0 shows a busy animation. With 15
    // parts of 100 ms the bar fills in 1.5 seconds.
    prgWaitTime->setRange(0, std::max(settings_.AutoLoginParts, 1));
    prgWaitTime->setValue(0);
    tmrWait->setInterval(WaitPartInterval);
    const bool counting = settings_.AutoLogin;
    if (counting)
        tmrWait->start();
    else
        tmrWait->stop();
    prgWaitTime->setVisible(counting);
    btnSettings->setEnabled(!counting);

    // While counting, the field holds the settings' password and is locked, so cmdStartClick reads
    // that one back. Otherwise it is emptied on each pass, also after a visit to the settings
    // page.
    edtPassword->setReadOnly(counting);
    if (counting) {
        edtPassword->SetStoredText(settings_.Password);
    } else {
        edtPassword->SetStoredText({});
        edtPassword->setFocus();
    }
}

void TfrmStartup::FormActivate()
{
    chUseDialup->setChecked(IntegerOr0(settings_.UseDialUpConnection) != 0);
    // setChecked does not emit clicked, so chUseDialupClick does not run and the box must be
    // enabled or disabled here.
    cbDialUpConnections->setEnabled(chUseDialup->isChecked());
    // Nothing lists dial-up entries, so the box stays empty and no entry is chosen.
    cbDialUpConnections->clear();
    settings_.UseModemEntry = "0";
    cbDialUpConnections->setCurrentIndex(0);
}

void TfrmStartup::ShowVersion() { pnlVersie->setText("V" + platform::FromLatin1(TAboutBox::GetVersion())); }

void TfrmStartup::tmrWaitTimer()
{
    ++partsDone_;
    prgWaitTime->setValue(std::min(partsDone_, prgWaitTime->maximum()));
    // With AutoLoginParts at 15, ticks 1 to 14 return here and the 15th confirms. With 0 or less
    // the first tick already does.
    if (partsDone_ < settings_.AutoLoginParts) return;
    tmrWait->stop();
    cmdStart->click();
}

void TfrmStartup::cmdStartClick()
{
    // The countdown is used up: the next showing waits for the user unless AutoLogin is set again.
    settings_.AutoLogin = false;
    settings_.LoginBuyerNetworkId = settings_.BuyerNetworkId;
    settings_.Password = platform::ToLatin1(edtPassword->text());
    // The settings are complete before this point. Under exec() the caller goes on only after this
    // handler returns, so OnConfirmed has run by then. Hiding the dialog also stops a countdown
    // the user cut short by clicking.
    accept();
    if (OnConfirmed) OnConfirmed();
}

void TfrmStartup::cmdStopClick()
{
    // The button has two stages: without a countdown it cancels the dialog, with one it only stops
    // the counting and hands page 0 to the user, with an empty, writable password field. AutoLogin
    // stays set, so the next FormShow counts again.
    if (!tmrWait->isActive()) {
        reject();
        return;
    }
    btnSettings->setEnabled(true);
    tmrWait->stop();
    prgWaitTime->hide();
    edtPassword->SetStoredText({});
    edtPassword->setReadOnly(false);
}

void TfrmStartup::btnSettingsClick()
{
    // button() gives null for a language outside 1 to 4; the ticks then stay as they were.
    if (QAbstractButton* button = languages_->button(settings_.Language)) button->setChecked(true);
    edtclusterid->SetStoredText(settings_.BuyerNetworkId);
    edtDorxIp->SetStoredText(settings_.PublicAddress);
    cbLan->setChecked(settings_.LanBuyer);
    ShowVersion();
    ntbSetup->setCurrentIndex(1);
}

void TfrmStartup::cmdBewaarClick()
{
    settings_.LanBuyer = cbLan->isChecked();
    settings_.UseModem = "0";
    // With no button checked the id is -1 and the language in the settings is kept.
    if (const int language = languages_->checkedId(); language > 0) settings_.Language = language;
    settings_.BuyerNetworkId = platform::ToLatin1(edtclusterid->text());
    settings_.PublicAddress = platform::ToLatin1(edtDorxIp->text());
    settings_.UseDialUpConnection = chUseDialup->isChecked() ? "1" : "0";
    settings_.UseModemEntry = std::to_string(cbDialUpConnections->currentIndex());
    ntbSetup->setCurrentIndex(0);
    // A failed write is told and the settings stay changed in memory, so the next save retries.
    try {
        settings_.Save();
    } catch (const std::exception& error) {
        platform::ShowMessage(error.what(), {}, platform::MessageButtons::Ok, platform::MessageIcon::Error);
    }
    // Runs after a failed write as well: page 0 shows the values in memory, in the newly chosen
    // language.
    FormShow();
    ShowVersion();
}

void TfrmStartup::cmdCancelClick()
{
    ntbSetup->setCurrentIndex(0);
    // Page 1 writes to the settings only on saving, so reading them again undoes the edits,
    // including a language tried out with the buttons.
    FormShow();
}

void TfrmStartup::rbDutchClick()
{
    // The dialog's own languages count from 0; with no button checked it speaks Spanish.
    const int language = languages_->checkedId();
    // Ids 1 to 4 become indexes 0 to 3. This only changes the captions; the settings take the
    // language in cmdBewaarClick.
    SetLanguage(language > 0 ? language - 1 : 3);
}

void TfrmStartup::chUseDialupClick() { cbDialUpConnections->setEnabled(chUseDialup->isChecked()); }

} // namespace client
