/*
 * Builds the main window and ties its commands to the login session and the clock module. The
 * constructor lays down defaults, applies the start parameters over them and starts a timer for
 * the first log-in command, which has an effect only once MakeStartupDialog has made the session.
 * From then on an application-wide event filter holds certain keys back from the widgets, and an
 * idle pass before each wait of the event loop brings the commands in line with the clocks and the
 * login. Closing sends the log-out and drops the links, while the parts themselves live until the
 * destructor, which frees the session before the windows it refers to.
 */
#include "client/mainwindow/HoofdScherm.h"

#include "client/clock/IKlokScherm.h"
#include "client/clock/KlokDataMod.h"
#include "client/login/Connect.h"
#include "client/login/LoginSession.h"
#include "client/login/frm_Startup.h"
#include "client/mainwindow/ToolbarImages.h"
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"
#include "client/settings/StartCommandLine.h"
#include "client/text/LanguageTables.h"
#include "client/update/About.h"
#include "client/update/AppVersionInfo.h"

#include "platform/Latin1.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>

namespace client {

namespace {

const char* const kCaption = "Criee de Ostrevan";

QAction* MakeAction(QWidget& Owner, const char* Name, const char* Text)
{
    auto* action = new QAction(QString::fromUtf8(Text), &Owner);
    // The object name is also the key under which ApplyLanguage looks up the text, so renaming an
    // action cuts it off from its translation.
    action->setObjectName(Name);
    return action;
}

} // namespace

TfrmHoofdScherm::TfrmHoofdScherm(TdmKlok& Module, TRegInst& Settings, const StartParameters& Given, QWidget* Parent)
        : QMainWindow(Parent), MultiLang1(HoofdSchermTexts()), module_(Module), settings_(Settings)
{
    setObjectName("frmHoofdScherm");
    setMinimumSize(812, 612);
    MdiArea = new QMdiArea(this);
    MdiArea->setBackground(QColor(77, 139, 191));
    setCentralWidget(MdiArea);
    // Menus come before the tool bar, which reuses their actions, and both before ApplyLanguage,
    // which searches the window for existing actions.
    BuildMenus();
    BuildToolBar();

    MultiLang1.SetLanguage(settings_.Language - 1);
    ApplyLanguage();
    setWindowState(Qt::WindowMaximized);
    setWindowTitle(kCaption);
    module_.QLX2Ovu1->SetNetworkInterface("");
    module_.DebugMode = false;
    // These are defaults and must be set before ApplyStartParameters, or they would overwrite what
    // the command line asked for.
    settings_.SlaveMode = false;
    settings_.AutoLoginParts = 15;
    ApplyStartParameters(Given, settings_);
    module_.DebugMode = Given.DebugMode;
    // Read after the start parameters are applied, since slave mode is what makes the start-up
    // dialog confirm itself. Taken earlier, it would be false every time.
    settings_.AutoLogin = settings_.SlaveMode;
    ClearClockNames();
    // On the application object the filter sees the events of every window and widget, so
    // eventFilter must stay cheap for events it does not want.
    qApp->installEventFilter(this);
    // The idle pass runs whenever the loop has handled its events and is about to wait for more:
    // what an event changed shows at once, and an idle program sleeps.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TfrmHoofdScherm::AppIdle);
    AnyClockAvailable = false;
    tmrStart = new QTimer(this);
    tmrStart->setSingleShot(true);
    connect(tmrStart, &QTimer::timeout, this, &TfrmHoofdScherm::tmrStartTimer);
    // The timer can fire only once the event loop runs, so code that runs before the loop can
    // still make the session that the first log-in needs.
    tmrStart->start(500);
    module_.LoggedIn = false;
    QGuiApplication::setApplicationDisplayName(settings_.SlaveMode ? kSlaveApplicationTitle : kApplicationTitle);

    // This hook and the keypad's capture the window, while the module is only referred to and
    // lives on. The destructor must therefore clear both.
    module_.OnClockNames = [this](int32_t Clock, const std::string& AuctionName, const std::string& ShortName) {
        SetClockNames(Clock, AuctionName, ShortName);
    };
    // Slave mode's keypad shows each winners text here, then the number of desks pressing.
    module_.Keypad->OnCaption = [this](const std::string& Caption) { setWindowTitle(platform::FromLatin1(Caption)); };
}

TfrmHoofdScherm::~TfrmHoofdScherm()
{
    // The idle pass reads the parts freed below, and a wait among them may run the loop.
    disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    module_.OnClockNames = nullptr;
    module_.Keypad->OnCaption = nullptr;
    // setChecked does not emit triggered, so the handler is called by hand to react to the debug
    // item being switched off.
    if (DEBUG1->isChecked()) {
        DEBUG1->setChecked(false);
        DEBUG1Click();
    }
    // The session unbinds itself from the windows it uses: it goes before them.
    session_.reset();
    about_.reset();
    startup_.reset();
    connect_.reset();
    module_.Login = {};
}

// ---- The parts the main block makes ----

void TfrmHoofdScherm::MakeConnectWindow() { connect_ = std::make_unique<TfrmConnect>(settings_); }

void TfrmHoofdScherm::MakeStartupDialog()
{
    startup_ = std::make_unique<TfrmStartup>(settings_);
    // The dialog may have saved another language, so the window takes it over anew at each
    // confirmation.
    startup_->OnConfirmed = [this] {
        MultiLang1.SetLanguage(settings_.Language - 1);
        ApplyLanguage();
        setWindowTitle(QString(kCaption) + " " + QString::fromStdString(GetAppVersion()));
        // ApplyLanguage may just have set this title from the menu's object name; the "@Lists"
        // text has to follow it to stay.
        mnuLijsten->setTitle(platform::FromLatin1(MultiLang1.Translate("@Lists")));
    };
    // The session keeps references to both windows, so the connection window must exist first.
    // MakeConnectWindow must not run again while the session lives, as it would free the window
    // the session uses.
    if (!connect_) MakeConnectWindow();
    session_ = std::make_unique<TLoginSession>(module_, settings_, *connect_, *startup_);
    session_->MainWindow.HideListsMenu = [this] { mnuLijsten->menuAction()->setVisible(false); };
    session_->MainWindow.MarkClockButton = [this](int32_t Clock, bool Highlighted) {
        MarkClockButton(Clock, Highlighted);
    };
    session_->MainWindow.ClearClockNames = [this] { ClearClockNames(); };
}

// The box is a child of the window and is also owned by about_. The destructor resets about_
// first, and a deleted child leaves its parent's list, so it is freed once.
void TfrmHoofdScherm::MakeAboutBox() { about_ = std::make_unique<TAboutBox>(this); }

void TfrmHoofdScherm::BindClockScreenLogic(TfrmKloklogic& Logic)
{
    BindClockScreen(module_, Logic);
    Logic.MarkClockButton = [this](int32_t Clock, bool Highlighted) { MarkClockButton(Clock, Highlighted); };
    if (TfrmGUI* screen = Logic.Screen())
        screen->ClockName = [this](int32_t Clock) {
            // A number outside 1 to MaxClockNumber, such as 0, gives an empty name instead of
            // reading outside the array.
            return Clock >= 1 && Clock <= MaxClockNumber ? ClockNames[static_cast<std::size_t>(Clock)].second
                                                         : std::string();
        };
}

// ---- Building ----

void TfrmHoofdScherm::BuildMenus()
{
    // The texts given here are what shows until ApplyLanguage finds an entry for the name; without
    // an entry they stay.
    mnuBestand = menuBar()->addMenu("Fichier");
    mnuBestand->setObjectName("mnuBestand");
    mnuInloggen = MakeAction(*this, "mnuInloggen", "Connecter");
    mnuInloggen->setIcon(ToolbarImage(kImageLogIn));
    mnuUitloggen = MakeAction(*this, "mnuUitloggen", "Déconnecter");
    mnuUitloggen->setIcon(ToolbarImage(kImageLogOut));
    mnuAfdrukken = MakeAction(*this, "mnuAfdrukken", "Imprimer");
    mnuAfdrukken->setShortcut(QKeySequence("Ctrl+P"));
    mnuAfdrukken->setVisible(false);
    mnuPaginaInstelling = MakeAction(*this, "mnuPaginaInstelling", "Configuration page");
    mnuPaginaInstelling->setVisible(false);
    mnuSluiten = MakeAction(*this, "mnuSluiten", "Fermer");
    mnuBestand->addActions({mnuInloggen, mnuUitloggen});
    mnuBestand->addSeparator();
    mnuBestand->addActions({mnuAfdrukken, mnuPaginaInstelling});
    mnuBestand->addSeparator()->setVisible(false);
    mnuBestand->addAction(mnuSluiten);
    connect(mnuInloggen, &QAction::triggered, this, &TfrmHoofdScherm::mnuInloggenClick);
    connect(mnuUitloggen, &QAction::triggered, this, &TfrmHoofdScherm::mnuUitloggenClick);
    connect(mnuPaginaInstelling, &QAction::triggered, this, &TfrmHoofdScherm::mnuPaginaInstellingClick);
    connect(mnuSluiten, &QAction::triggered, this, &TfrmHoofdScherm::mnuSluitenClick);

    mnuKlokwissel = menuBar()->addMenu("Cadran");
    mnuKlokwissel->setObjectName("mnuKlokwissel");
    mnuKlokwissel->menuAction()->setVisible(false);
    clockGroup_ = new QActionGroup(this);
    // At most one clock is ticked, and none may be: the plain exclusive policy would not let the
    // ticked item be unticked.
    clockGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const char* const names[] = {"Ostrevan", "Brevalon 2", "Tolmere"};
    // Clocks count from 1 and the names from 0, hence clock - 1. Raising kClockCount needs a
    // further name in the array, or the loop reads past its end.
    for (int clock = 1; clock <= kClockCount; ++clock) {
        QAction* item = MakeAction(*this, ("mnuKlok" + std::to_string(clock)).c_str(), names[clock - 1]);
        item->setCheckable(true);
        // Items start disabled; AppIdle hands each clock's availability to UpdateClockItem once
        // the loop runs.
        item->setEnabled(false);
        item->setVisible(clock == 1);
        item->setIcon(ToolbarImage(clock));
        // The digit keys have consecutive codes, so clock 2 gets Alt+2. This holds for
        // single-digit clock numbers only.
        item->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_0 + clock)));
        clockGroup_->addAction(item);
        mnuKlokwissel->addAction(item);
        // The menu stays hidden: the window carries the items so that their short cuts work.
        addAction(item);
        // The number is captured by value, because the loop variable has changed or gone by the
        // time the item is triggered.
        connect(item, &QAction::triggered, this, [this, clock] { mnuKlokClick(clock); });
        mnuKlok[static_cast<std::size_t>(clock)] = item;
    }

    mnuLijsten = menuBar()->addMenu("Liste");
    mnuLijsten->setObjectName("mnuLijsten");
    mnuLijsten->menuAction()->setVisible(false);
    mnulist_apport = MakeAction(*this, "mnulist_apport", "Apport");
    mnulist_transactions = MakeAction(*this, "mnulist_transactions", "Transactions");
    Rcapitulatifdesprixmoyen1 = MakeAction(*this, "Rcapitulatifdesprixmoyen1", "Récapitulatif des prix moyen");
    mnuLijsten->addActions({mnulist_apport, mnulist_transactions, Rcapitulatifdesprixmoyen1});
    connect(mnulist_apport, &QAction::triggered, this, [this] { WebLists.mnulist_apportClick(); });
    connect(mnulist_transactions, &QAction::triggered, this, [this] { WebLists.mnulist_transactionsClick(); });
    connect(Rcapitulatifdesprixmoyen1, &QAction::triggered, this,
            [this] { WebLists.Rcapitulatifdesprixmoyen1Click(); });

    mnuHelp = menuBar()->addMenu("Aide");
    mnuHelp->setObjectName("mnuHelp");
    mnuInfo = MakeAction(*this, "mnuInfo", "&Info");
    DEBUG1 = MakeAction(*this, "DEBUG1", "DEBUG");
    DEBUG1->setCheckable(true);
    DEBUG1->setVisible(false);
    mnuHelp->addActions({mnuInfo, DEBUG1});
    connect(mnuInfo, &QAction::triggered, this, &TfrmHoofdScherm::mnuInfoClick);
    connect(DEBUG1, &QAction::triggered, this, &TfrmHoofdScherm::DEBUG1Click);
}

void TfrmHoofdScherm::BuildToolBar()
{
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The tool bar shows the same action objects as the menu, so enabling, ticking or renaming one
    // changes both places.
    ToolBar1->addActions({mnuInloggen, mnuUitloggen});
    ToolBar1->addSeparator();
    ToolBar1->addAction(mnuKlok[1]);
    ToolBar1->addSeparator();
    // A separate action from mnuInfo, because its handler sets the buy key aside before it opens
    // the box.
    tbrBtnHelp = MakeAction(*this, "tbrBtnHelp", "");
    tbrBtnHelp->setIcon(ToolbarImage(kImageInfo));
    tbrBtnHelp->setToolTip(QString::fromUtf8("Information achteur"));
    ToolBar1->addAction(tbrBtnHelp);
    connect(tbrBtnHelp, &QAction::triggered, this, &TfrmHoofdScherm::tbrBtnHelpClick);
}

// The captions and hints of the table by the controls' names; the clock items keep their names.
void TfrmHoofdScherm::ApplyLanguage()
{
    for (QAction* action : findChildren<QAction*>()) {
        if (std::optional<std::string> text = MultiLang1.Find(action->objectName().toStdString())) {
            // This button shows only an icon; setting its text would put a caption beside it, so
            // the translation goes into the hint.
            if (action == tbrBtnHelp)
                action->setToolTip(platform::FromLatin1(*text));
            else
                action->setText(platform::FromLatin1(*text));
        }
    }
    // The action search above goes by the actions' names, while these names sit on the QMenu
    // objects, so the menus are looked up separately.
    for (QMenu* menu : {mnuBestand, mnuKlokwissel, mnuLijsten, mnuHelp})
        if (std::optional<std::string> text = MultiLang1.Find(menu->objectName().toStdString()))
            menu->setTitle(platform::FromLatin1(*text));
}

void TfrmHoofdScherm::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    // The module may have no clock screen at this moment; the window then only takes its size.
    if (IKlokScherm* screen = module_.Screen()) screen->ResetStatus();
    resize(MainWindowWidth, MainWindowHeight);
}

// ---- Commands ----

void TfrmHoofdScherm::tmrStartTimer()
{
    tmrStart->stop();
    mnuInloggenClick();
}

void TfrmHoofdScherm::mnuInloggenClick()
{
    if (session_) session_->mnuInloggenClick();
}

void TfrmHoofdScherm::mnuUitloggenClick()
{
    if (session_) session_->mnuUitloggenClick();
}

void TfrmHoofdScherm::SendLogOutMessage()
{
    // Without a login there is nobody to tell. The message also uses the ids in Login, which the
    // destructor empties.
    if (!module_.LoggedIn) return;
    module_.QLX2Ovu1->SendRemoteBuyerLogout(module_.Login.ServerNetworkId, module_.Login.OwnNetworkId, true,
                                            module_.SelectedClock());
}

void TfrmHoofdScherm::EndLinks()
{
    // The keep-alive is stopped first, so that it does not go on working with network ids that are
    // being removed.
    module_.StopKeepAlive();
    module_.QLX2Ovu1->RemoveAllNetworkIds();
}

void TfrmHoofdScherm::mnuSluitenClick()
{
    // The log-out message is addressed to the server's network id, so it goes out before EndLinks
    // removes all ids.
    SendLogOutMessage();
    EndLinks();
    close();
}

// Closing is refused while a clock cycle runs. Nothing is freed here: the program's parts go
// once the event loop has returned, so a handler or a box still running when the window
// closes keeps what it uses.
void TfrmHoofdScherm::closeEvent(QCloseEvent* Event)
{
    // AppIdle disables the Close command under the same condition, but the window frame's close
    // button arrives here directly, so the test is needed here too.
    if (module_.CycleRunning) {
        Event->ignore();
        return;
    }
    Event->accept();
    if (IKlokScherm* screen = module_.Screen()) screen->Closing();
    SendLogOutMessage();
    EndLinks();
    // Comes last, after the screen has been told and the links have ended; the hook is optional.
    if (module_.EndProgram) module_.EndProgram();
}

void TfrmHoofdScherm::mnuInfoClick()
{
    // Does nothing before MakeAboutBox has run, or while the engine reports the buy key in any
    // state but released.
    if (about_ && module_.Engine->DrukStatus() == engine::dsReleased) about_->exec();
}

// The buy key rests while the box is up; it comes back as it was (slave mode has none).
void TfrmHoofdScherm::tbrBtnHelpClick()
{
    const uint16_t key = module_.Engine->DrukToets();
    module_.SetDrukToets(0);
    mnuInfoClick();
    // exec() returns only when the box is closed, so the key comes back then, or at once when the
    // box did not open.
    module_.SetDrukToets(key);
}

void TfrmHoofdScherm::mnuPaginaInstellingClick()
{
    QPrinter printer;
    QPageSetupDialog dialog(&printer, this);
    dialog.exec();
}

// ---- Application hooks ----

// A key reaches the window first, where the engine's buy-key filter takes it, then the widgets:
// only the deliveries to widgets are swallowed, so that the buy key always reaches the engine.
bool TfrmHoofdScherm::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    // Qt delivers a key to the QWindow first, where isWindowType() is true, and that delivery
    // passes untouched. Returning true below stops only the later delivery to a widget.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && !Watched->isWindowType()) {
        const auto& key = static_cast<const QKeyEvent&>(*Event);
        // Only the Shift key's own events are dropped. A letter typed with Shift arrives as an
        // event of its own and still carries the modifier.
        if (key.key() == Qt::Key_Shift) return true;
        // Space would press a focused button, so its press is held back while SpaceBlocked is set;
        // the release passes on.
        if (type == QEvent::KeyPress && key.key() == Qt::Key_Space && frmKloklogic && frmKloklogic->SpaceBlocked)
            return true;
        // Releasing Alt never reaches the menu bar.
        if (type == QEvent::KeyRelease && key.key() == Qt::Key_Alt) return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmHoofdScherm::AppIdle()
{
    // Only a pass of the loop itself: never inside a handler of the module that waits.
    if (inIdle_ || module_.InHandler()) return;
    // Calls below may run the event loop, which would emit aboutToBlock and enter this method
    // again; the flag makes such a nested pass return at once.
    inIdle_ = true;
    bool any = false;
    for (int clock = 1; clock <= kClockCount; ++clock) {
        const bool available = module_.Values.ClockAvailable[static_cast<std::size_t>(clock)];
        UpdateClockItem(clock, available);
        any = any || available;
    }
    // True only on the pass where the last clock goes. With clocks 1 and 2 available, losing 2
    // leaves any true and nothing happens; losing 1 as well clears the lot and selects 0. The next
    // pass finds AnyClockAvailable false and does not repeat it.
    if (AnyClockAvailable && !any && frmKloklogic) {
        frmKloklogic->ClearLot();
        if (IKlokScherm* screen = frmKloklogic->ClockScreen()) screen->SelectClock(0);
    }
    AnyClockAvailable = any;
    // Before the connection window is made this counts as not logged in, which leaves the log-in
    // command enabled.
    const bool loginActive = connect_ && connect_->LoginActive;
    mnuInloggen->setEnabled(!loginActive);
    // Log-in and log-out are never enabled together, and during a clock cycle both log-out and
    // Close are blocked.
    mnuUitloggen->setEnabled(loginActive && !module_.CycleRunning);
    mnuSluiten->setEnabled(!module_.CycleRunning);
    inIdle_ = false;
}

// The array keeps its size and each entry becomes a pair of empty texts, so clock numbers remain
// valid indexes.
void TfrmHoofdScherm::ClearClockNames() { ClockNames.fill({}); }

} // namespace client
