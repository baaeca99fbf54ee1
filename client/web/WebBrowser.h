#pragma once
// The web window: an embedded browser with a small history of its own, back and forward, stop,
// refresh, home and print. Any number may be open; each frees itself when it is closed.

#include <QEvent>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QToolBar;
class QToolButton;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace client {

class TfrmWeb : public QMainWindow {
public:
    // The restored size; the window opens maximised.
    static constexpr int RestoredWidth = 800;
    static constexpr int RestoredHeight = 680;

    explicit TfrmWeb(QWidget* Parent = nullptr);
    ~TfrmWeb() override;

    // Posted once the window exists, and again by the "Menu" action: go to the start address.
    static QEvent::Type StartMessageType();

    // The address the window was opened with; also its home.
    QString StartUrl;
    // Visited addresses, and the position of the current one (-1 before the first navigation).
    QStringList History;
    int HistoryIndex = -1;
    // The next navigation was started from the address box.
    bool FromAddressBar = false;

    // Asks where a download goes; an empty answer refuses it. A file dialog unless replaced.
    std::function<QString(const QString& SuggestedName)> ChooseDownloadPath;
    // Sets the printer up; false cancels the print. The print dialog unless replaced.
    std::function<bool(QPrinter& Printer)> ChoosePrinter;
    // How long a print waits for the page to be complete before it is given up.
    int PrintWaitMs = 30000;

    QMenu* mnuFichier = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* mnuApercu = nullptr;
    QAction* Toolbar3 = nullptr;
    QAction* Statusbar2 = nullptr;
    QToolBar* CoolBar1 = nullptr;
    QProgressBar* Animate1 = nullptr;
    QComboBox* URLs = nullptr;
    QLabel* StatusPanel = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;

    QAction* BackAction = nullptr;
    QAction* ForwardAction = nullptr;
    QAction* StopAction = nullptr;
    QAction* RefreshAction = nullptr;
    QAction* acHome = nullptr;
    QAction* acPrint = nullptr;
    QToolButton* BackButton = nullptr;
    QToolButton* ForwardButton = nullptr;
    // The tool bar's "Menu" button stays hidden.
    QAction* HomeButtonItem = nullptr;

    // The image the stop button shows: 4 while a page downloads, else 2.
    int StopImage() const { return stopImage_; }
    bool Animating() const;
    // A print is under way; a print asked for meanwhile is dropped.
    bool Printing() const { return printer_ != nullptr; }

    // Shows the window's texts in a language: 0 French, 1 English; the other columns are empty
    // and keep the French texts.
    void SetLanguage(int Index);

    void StartMessage();
    void Navigate();

    void Exit1Click();
    void StopClick();
    void RefreshClick();
    void BackClick();
    void ForwardClick();
    void acHomeExecute();
    void acPrintExecute();
    void URLsClick();
    void URLsKeyDown(int Key);
    void FormKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void Toolbar3Click();
    void Statusbar2Click();
    void BackActionUpdate();
    void ForwardActionUpdate();
    void WebBrowser1BeforeNavigate2(const QString& Url);
    void WebBrowser1DownloadBegin();
    void WebBrowser1DownloadComplete();

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateCoolBar();
    void CreateBrowser();
    void GoToHistory(int Index);
    void PrintPage();
    void PrintWaitExpired();
    void DownloadRequested(QWebEngineDownloadRequest* Download);

    QWebEngineProfile* profile_ = nullptr;
    int stopImage_ = 2;
    // The ready state: complete once the last navigation has ended, however it ended.
    bool complete_ = false;
    bool printPending_ = false;
    QTimer printWait_;
    std::unique_ptr<QPrinter> printer_;
};

// Opens a new web window on Url and brings it to the front; its first navigation happens once
// the event loop runs. False when the window could not be made. The program reaches it through
// OpenWebPage, which loads the browser first.
bool OpenWebWindow(const std::string& Title, const std::string& Url, bool AddressBoxEnabled);

} // namespace client
