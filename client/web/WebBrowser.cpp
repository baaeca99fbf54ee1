#include "client/web/WebBrowser.h"

#include "client/settings/RegInstUnit.h"
#include "client/web/WebEngineSetup.h"
#include "client/web/WebListPage.h"
#include "platform/Latin1.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <array>
#include <exception>

namespace client {

namespace {

// The window's image list, by index.
enum TImage { imgBack, imgForward, imgStop, imgRefresh, imgStopBusy, imgHome, imgPrint, imgCount };

QIcon Image(int Index)
{
    static constexpr std::array<QStyle::StandardPixmap, imgCount> pixmaps = {
        QStyle::SP_ArrowBack,
        QStyle::SP_ArrowForward,
        QStyle::SP_BrowserStop,
        QStyle::SP_BrowserReload,
        QStyle::SP_MediaStop,
        QStyle::SP_DirHomeIcon,
        QStyle::SP_FileDialogContentsView,
    };
    return QApplication::style()->standardIcon(pixmaps[static_cast<size_t>(Index)]);
}

// The window's language table: its texts by component name, French then English (Latin-1).
struct TText {
    const char* Name;
    const char* French;
    const char* English;
};

constexpr std::array<TText, 11> kTexts = {{
    {"mnuFichier", "Fichier", "File"},
    {"Exit1", "Fermer", "Close"},
    {"mnuApercu", "Apper\xE7u", "View"},
    {"Toolbar3", "Bar d'outil", "Tool bar"},
    {"Statusbar2", "Bar d'\xE9tat", "Status bar"},
    {"StopAction", "Annuler", "Stop"},
    {"RefreshAction", "Actualiser", "Refresh"},
    {"BackAction", "Retour", "Back"},
    {"ForwardAction", "Suivant", "Forward"},
    {"acHome", "Menu", "Menu"},
    {"acPrint", "Imprimer", "Print"},
}};

const char* kPrintGivenUp = "La page n'est pas compl\xE8te: l'impression est annul\xE9"
                            "e.";

// The dialog's loop may free its parent, and the dialog with it.
bool ChooseWithDialog(QPrinter& Printer, QWidget* Parent)
{
    const QPointer<QPrintDialog> dialog = new QPrintDialog(&Printer, Parent);
    const bool chosen = dialog->exec() == QDialog::Accepted && dialog;
    delete dialog.data();
    return chosen;
}

} // namespace

QEvent::Type TfrmWeb::StartMessageType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TfrmWeb::TfrmWeb(QWidget* Parent) : QMainWindow(Parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(RestoredWidth, RestoredHeight);
    ChoosePrinter = [this](QPrinter& Printer) { return ChooseWithDialog(Printer, this); };
    ChooseDownloadPath = [this](const QString& SuggestedName) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        return QFileDialog::getSaveFileName(this, QString(), folder + QLatin1Char('/') + SuggestedName);
    };
    printWait_.setSingleShot(true);
    connect(&printWait_, &QTimer::timeout, this, [this] { PrintWaitExpired(); });

    CreateActions();
    CreateMenus();
    CreateCoolBar();
    CreateBrowser();
    StatusPanel = new QLabel(this);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(StatusPanel, 1);
    // FormCreate: the settings' language, counted from 0.
    SetLanguage(RegInst ? RegInst->Language - 1 : 0);
    BackActionUpdate();
    ForwardActionUpdate();
}

TfrmWeb::~TfrmWeb()
{
    // The page must go before the profile it was made with.
    delete WebBrowser1;
    WebBrowser1 = nullptr;
}

void TfrmWeb::CreateActions()
{
    struct TActionDef {
        QAction** Action;
        const char* Name;
        int ImageIndex;
        void (TfrmWeb::*Execute)();
    };
    const TActionDef defs[] = {
        {&BackAction, "BackAction", imgBack, &TfrmWeb::BackClick},
        {&ForwardAction, "ForwardAction", imgForward, &TfrmWeb::ForwardClick},
        {&StopAction, "StopAction", imgStop, &TfrmWeb::StopClick},
        {&RefreshAction, "RefreshAction", imgRefresh, &TfrmWeb::RefreshClick},
        {&acHome, "acHome", imgHome, &TfrmWeb::acHomeExecute},
        {&acPrint, "acPrint", imgPrint, &TfrmWeb::acPrintExecute},
    };
    for (const TActionDef& def : defs) {
        auto* action = new QAction(Image(def.ImageIndex), QString(), this);
        action->setObjectName(QLatin1String(def.Name));
        const auto execute = def.Execute;
        connect(action, &QAction::triggered, this, [this, execute] { (this->*execute)(); });
        *def.Action = action;
    }
    RefreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    ForwardAction->setEnabled(false);
    // Alt alone with an arrow: the same as the buttons, but only while they are enabled.
    for (const int key : {Qt::Key_Left, Qt::Key_Right}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | key), this);
        connect(shortcut, &QShortcut::activated, this, [this, key] { FormKeyDown(key, Qt::AltModifier); });
    }
}

void TfrmWeb::CreateMenus()
{
    mnuFichier = menuBar()->addMenu(QString());
    mnuFichier->setObjectName(QStringLiteral("mnuFichier"));
    Exit1 = mnuFichier->addAction(QString(), this, [this] { Exit1Click(); });
    Exit1->setObjectName(QStringLiteral("Exit1"));

    mnuApercu = menuBar()->addMenu(QString());
    mnuApercu->setObjectName(QStringLiteral("mnuApercu"));
    Toolbar3 = mnuApercu->addAction(QString(), this, [this] { Toolbar3Click(); });
    Toolbar3->setObjectName(QStringLiteral("Toolbar3"));
    Statusbar2 = mnuApercu->addAction(QString(), this, [this] { Statusbar2Click(); });
    Statusbar2->setObjectName(QStringLiteral("Statusbar2"));
    for (QAction* bar : {Toolbar3, Statusbar2}) {
        bar->setCheckable(true);
        bar->setChecked(true);
    }
    mnuApercu->addSeparator();
    mnuApercu->addActions({StopAction, RefreshAction, BackAction, ForwardAction, acHome});
}

void TfrmWeb::CreateCoolBar()
{
    CoolBar1 = addToolBar(QString());
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setMovable(false);
    CoolBar1->toggleViewAction()->setVisible(false);
    const auto addButton = [this](QAction* Action) {
        auto* button = new QToolButton(CoolBar1);
        button->setDefaultAction(Action);
        return std::pair{button, CoolBar1->addWidget(button)};
    };
    BackButton = addButton(BackAction).first;
    ForwardButton = addButton(ForwardAction).first;
    addButton(StopAction);
    addButton(RefreshAction);
    addButton(acPrint);
    HomeButtonItem = addButton(acHome).second;
    HomeButtonItem->setVisible(false);

    Animate1 = new QProgressBar(CoolBar1);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setTextVisible(false);
    Animate1->setRange(0, 1);
    // A slim bar, so that it does not read as a second address box while it stands still.
    Animate1->setFixedSize(40, 10);
    CoolBar1->addWidget(Animate1);

    URLs = new QComboBox(CoolBar1);
    URLs->setObjectName(QStringLiteral("URLs"));
    URLs->setEditable(true);
    URLs->setInsertPolicy(QComboBox::NoInsert);
    URLs->setToolTip(QStringLiteral("URL"));
    URLs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Enter is the address box's own: the box must not take it as a choice from its list as well.
    URLs->lineEdit()->installEventFilter(this);
    connect(URLs, &QComboBox::activated, this, [this] { URLsClick(); });
    CoolBar1->addWidget(URLs);
}

void TfrmWeb::CreateBrowser()
{
    PrepareWebEngine();
    // A profile of its own that keeps nothing on disk.
    profile_ = new QWebEngineProfile(this);
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* Download) { DownloadRequested(Download); });
    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto* page = new TWebListPage(profile_, WebBrowser1);
    page->OnBeforeNavigate = [this](const QUrl& Url) { WebBrowser1BeforeNavigate2(Url.toString()); };
    WebBrowser1->setPage(page);
    connect(WebBrowser1, &QWebEngineView::loadStarted, this, [this] { WebBrowser1DownloadBegin(); });
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this] { WebBrowser1DownloadComplete(); });
    connect(WebBrowser1, &QWebEngineView::printFinished, this, [this] { printer_.reset(); });
    setCentralWidget(WebBrowser1);
}

bool TfrmWeb::Animating() const { return Animate1->maximum() == 0; }

void TfrmWeb::SetLanguage(int Index)
{
    for (const TText& text : kTexts) {
        const QString caption = platform::FromLatin1(Index == 1 ? text.English : text.French);
        if (auto* action = findChild<QAction*>(QLatin1String(text.Name))) action->setText(caption);
        if (auto* menu = findChild<QMenu*>(QLatin1String(text.Name))) menu->setTitle(caption);
    }
}

bool TfrmWeb::event(QEvent* Event)
{
    if (Event->type() == StartMessageType()) {
        StartMessage();
        return true;
    }
    return QMainWindow::event(Event);
}

bool TfrmWeb::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == URLs->lineEdit() && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            URLsKeyDown(key);
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmWeb::StartMessage()
{
    URLs->setEditText(StartUrl);
    Navigate();
}

void TfrmWeb::Navigate()
{
    // Not complete from here on, though the browser tells of the load's start only later.
    complete_ = false;
    FromAddressBar = true;
    WebBrowser1->load(QUrl::fromUserInput(URLs->currentText()));
}

void TfrmWeb::Exit1Click() { close(); }

void TfrmWeb::StopClick() { WebBrowser1->stop(); }

void TfrmWeb::RefreshClick() { WebBrowser1->reload(); }

void TfrmWeb::GoToHistory(int Index)
{
    if (Index < 0 || Index >= History.size()) return;
    URLs->setEditText(History[Index]);
    Navigate();
}

void TfrmWeb::BackClick() { GoToHistory(HistoryIndex - 1); }

void TfrmWeb::ForwardClick() { GoToHistory(HistoryIndex + 1); }

void TfrmWeb::acHomeExecute() { QCoreApplication::postEvent(this, new QEvent(StartMessageType())); }

void TfrmWeb::URLsClick() { Navigate(); }

void TfrmWeb::URLsKeyDown(int Key)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) Navigate();
}

void TfrmWeb::FormKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if ((Shift & ~Qt::KeypadModifier) != Qt::AltModifier) return;
    if (Key == Qt::Key_Right && ForwardButton->isEnabled()) ForwardButton->click();
    if (Key == Qt::Key_Left && BackButton->isEnabled()) BackButton->click();
}

void TfrmWeb::Toolbar3Click() { CoolBar1->setVisible(Toolbar3->isChecked()); }

void TfrmWeb::Statusbar2Click() { statusBar()->setVisible(Statusbar2->isChecked()); }

void TfrmWeb::BackActionUpdate() { BackAction->setEnabled(!History.isEmpty() && HistoryIndex > 0); }

void TfrmWeb::ForwardActionUpdate()
{
    ForwardAction->setEnabled(!History.isEmpty() && HistoryIndex < History.size() - 1);
}

void TfrmWeb::WebBrowser1BeforeNavigate2(const QString& Url)
{
    const int known = static_cast<int>(History.indexOf(Url));
    if (known >= 0) {
        HistoryIndex = known;
    } else {
        if (HistoryIndex >= 0 && HistoryIndex < History.size() - 1)
            History.erase(History.begin() + HistoryIndex, History.end());
        History.append(Url);
        HistoryIndex = static_cast<int>(History.size()) - 1;
    }
    if (FromAddressBar) {
        FromAddressBar = false;
        const int listed = URLs->findText(Url, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (listed >= 0) URLs->removeItem(listed);
        URLs->insertItem(0, Url);
    }
    URLs->setEditText(Url);
    StatusPanel->setText(Url);
    BackActionUpdate();
    ForwardActionUpdate();
}

void TfrmWeb::WebBrowser1DownloadBegin()
{
    complete_ = false;
    stopImage_ = imgStopBusy;
    StopAction->setIcon(Image(stopImage_));
    Animate1->setRange(0, 0);
}

void TfrmWeb::WebBrowser1DownloadComplete()
{
    complete_ = true;
    stopImage_ = imgStop;
    StopAction->setIcon(Image(stopImage_));
    Animate1->setRange(0, 1);
    if (!printPending_) return;
    printPending_ = false;
    printWait_.stop();
    PrintPage();
}

void TfrmWeb::acPrintExecute()
{
    if (printer_ || printPending_) return;
    if (complete_) {
        PrintPage();
        return;
    }
    // The page cannot become complete while the window waits without running, so it waits on
    // the event loop, for a limited time.
    printPending_ = true;
    printWait_.start(PrintWaitMs);
}

void TfrmWeb::PrintWaitExpired()
{
    printPending_ = false;
    platform::ShowMessage(kPrintGivenUp, {}, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

void TfrmWeb::PrintPage()
{
    // The printer is the caller's until the choice is made: a dialog's loop may free the window.
    const QPointer<TfrmWeb> alive(this);
    auto printer = std::make_unique<QPrinter>();
    const bool chosen = ChoosePrinter && ChoosePrinter(*printer);
    if (!alive || !chosen) return;
    printer_ = std::move(printer);
    WebBrowser1->print(printer_.get());
}

void TfrmWeb::DownloadRequested(QWebEngineDownloadRequest* Download)
{
    // Nothing downloaded is ever opened: it is saved where the user says, or not at all. The
    // request goes with the window, which the dialog's loop may free.
    const QPointer<QWebEngineDownloadRequest> download(Download);
    const QString path = ChooseDownloadPath ? ChooseDownloadPath(Download->suggestedFileName()) : QString();
    if (!download) return;
    if (path.isEmpty()) {
        Download->cancel();
        return;
    }
    const QFileInfo target(path);
    Download->setDownloadDirectory(target.absolutePath());
    Download->setDownloadFileName(target.fileName());
    Download->accept();
}

bool OpenWebWindow(const std::string& Title, const std::string& Url, bool AddressBoxEnabled)
{
    try {
        auto* window = new TfrmWeb();
        window->setWindowTitle(platform::FromLatin1(Title));
        window->setWindowIcon(QApplication::windowIcon());
        window->StartUrl = platform::FromLatin1(Url);
        window->URLs->setEnabled(AddressBoxEnabled);
        QCoreApplication::postEvent(window, new QEvent(TfrmWeb::StartMessageType()));
        window->showMaximized();
        window->raise();
        window->activateWindow();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace client
