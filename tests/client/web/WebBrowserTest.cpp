/*
 * Drives the web window against a local page server and checks its history, address box, buttons,
 * printing, downloads and menus. Open() brings up the window with a first page, Follow() goes on
 * to another and WaitShown() processes events until a page is there. Loading is asynchronous, so a
 * step must be waited for before the window's state is read. History holds the addresses and
 * HistoryIndex the position among them, which decides whether back and forward are enabled. The
 * server's record of requests shows whether a navigation really took place.
 */
#include "tests/client/web/WebWindowFixture.h"

#include "client/settings/RegInstUnit.h"
#include "client/web/WebLists.h"
#include "platform/RegistryStore.h"

#include "tests/support/RecordingMessageBoxes.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>

namespace clienttest {
namespace {

TEST_F(WebWindowTest, ListCommandOpensItsAddressOnceTheWindowRuns)
{
    auto store = platform::RegistryStore::InMemory();
    client::TRegInst settings(*store, [] { return std::string("127.0.0.1"); });
    settings.Language = 2;
    // RegInst is a global pointer to a local object here, so it is reset before settings goes
    // away. That can be done right after the click, because the address with its language code is
    // built during the click, although it is requested later.
    client::RegInst = &settings;
    client::TWebLists lists;
    lists.ListBase = [this] { return Url("/SelectCrieeVente.asp?Site=1").toStdString(); };
    lists.OwnBuyerId = [] { return std::optional<int32_t>(81); };
    server.Serve("/SelectCrieeVente.asp", tools::ServedPage::Html("<html><body>Catalogue</body></html>"));

    lists.mnulist_apportClick();
    client::RegInst = nullptr;
    // The command does not hand back the window it makes, so it is looked up among the top-level
    // widgets and given to the fixture's own pointer.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* web = dynamic_cast<client::TfrmWeb*>(widget)) window = web;
    ASSERT_TRUE(window);
    // Opened, but the first navigation waits for the posted start message.
    EXPECT_EQ(window->windowTitle(), "Catalogue complete");
    EXPECT_TRUE(window->isMaximized());
    EXPECT_FALSE(window->URLs->isEnabled());
    EXPECT_EQ(window->HistoryIndex, -1);
    EXPECT_EQ(window->mnuFichier->title(), "File");

    // Processing events delivers the start message, and only then does the request go out. Buyer
    // 81 appears in it padded to five digits, as 00081.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !server.Received.empty(); }, 15000));
    EXPECT_EQ(server.Received.front().Target,
              "/SelectCrieeVente.asp?Site=1&Userid=00081&Language=EN&Type=B&BuyCode=00081"
              "&To=SelectCrieeVente.asp?url=CatalogueComplete.asp&title=Catalogue%20Complete");
    ASSERT_EQ(window->History.size(), 1);
    EXPECT_EQ(window->HistoryIndex, 0);
    EXPECT_EQ(window->URLs->currentText(), window->History[0]);
    EXPECT_EQ(window->StatusPanel->text(), window->History[0]);
    EXPECT_EQ(window->URLs->itemText(0), window->History[0]);
    EXPECT_FALSE(window->BackAction->isEnabled());
    EXPECT_FALSE(window->ForwardAction->isEnabled());
}

TEST_F(WebWindowTest, LinkAfterBackDropsTheEntriesFromTheCurrentOn)
{
    Open("/a.html");
    ASSERT_TRUE(Follow("/b.html"));
    ASSERT_TRUE(Follow("/c.html"));
    EXPECT_EQ(window->History, Urls({"/a.html", "/b.html", "/c.html"}));
    EXPECT_TRUE(window->BackAction->isEnabled());
    EXPECT_FALSE(window->ForwardAction->isEnabled());

    window->BackAction->trigger();
    ASSERT_TRUE(WaitShown("/b.html"));
    // Going back moves only the index; the list keeps all three addresses, so forward can still
    // reach C.
    EXPECT_EQ(window->History, Urls({"/a.html", "/b.html", "/c.html"}));
    EXPECT_EQ(window->HistoryIndex, 1);
    EXPECT_TRUE(window->ForwardAction->isEnabled());
    EXPECT_EQ(window->URLs->currentText(), Url("/b.html"));

    window->ForwardAction->trigger();
    ASSERT_TRUE(WaitShown("/c.html"));
    EXPECT_EQ(window->HistoryIndex, 2);
    window->BackAction->trigger();
    ASSERT_TRUE(WaitShown("/b.html"));

    // B links to C, so D is reached by the address box instead: a navigation all the same.
    window->URLs->setEditText(Url("/d.html"));
    QTest::keyClick(window->URLs->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitShown("/d.html"));
    // The new address replaces everything from the current entry on, the current one included.
    // With A, B, C and index 1, going to D drops B and C and leaves A, D, again with index 1.
    EXPECT_EQ(window->History, Urls({"/a.html", "/d.html"}));
    EXPECT_EQ(window->HistoryIndex, 1);
    EXPECT_FALSE(window->ForwardAction->isEnabled());
}

TEST_F(WebWindowTest, KnownAddressOnlyMovesToItsFirstPosition)
{
    Open("/a.html");
    ASSERT_TRUE(Follow("/b.html"));
    ASSERT_TRUE(Follow("/c.html"));
    ASSERT_TRUE(Follow("/a.html"));
    // A is already at position 0, so following a link to it adds nothing and sets the index from 2
    // to 0. Back is therefore disabled and forward enabled, although the user moved on by a link.
    EXPECT_EQ(window->History, Urls({"/a.html", "/b.html", "/c.html"}));
    EXPECT_EQ(window->HistoryIndex, 0);
    EXPECT_FALSE(window->BackAction->isEnabled());
    EXPECT_TRUE(window->ForwardAction->isEnabled());
}

TEST_F(WebWindowTest, AltArrowsActOnlyThroughEnabledButtons)
{
    Open("/a.html");
    ASSERT_TRUE(Follow("/b.html"));
    // The web view passes its keyboard focus to an inner widget when it has one, and simulated
    // keys have to go to the widget that really receives them.
    QWidget* view = window->WebBrowser1->focusProxy() ? window->WebBrowser1->focusProxy() : window->WebBrowser1;

    QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(WaitShown("/a.html"));
    EXPECT_EQ(window->HistoryIndex, 0);
    QTest::keyClick(view, Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(WaitShown("/b.html"));
    EXPECT_EQ(window->HistoryIndex, 1);

    // "Suivant" is disabled now: Alt with right arrow does nothing, nor do the arrows with more
    // than Alt held.
    ASSERT_FALSE(window->ForwardAction->isEnabled());
    // The number of requests is noted before the keys are sent, so that a reload of the same page
    // would be noticed too.
    const int requests = static_cast<int>(server.Received.size());
    QTest::keyClick(view, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    window->FormKeyDown(Qt::Key_Left, Qt::AltModifier | Qt::ControlModifier);
    // Something that must not happen cannot be waited for, so a wrong navigation gets 300 ms to
    // show itself.
    QTest::qWait(300);
    EXPECT_EQ(static_cast<int>(server.Received.size()), requests);
    EXPECT_EQ(window->HistoryIndex, 1);
    EXPECT_EQ(window->WebBrowser1->url(), QUrl(Url("/b.html")));
}

TEST_F(WebWindowTest, AddressBoxListKeepsEachAddressOnceNewestFirst)
{
    Open("/a.html");
    ASSERT_TRUE(Follow("/b.html"));
    // Links do not enter the list; only the start and the address box do.
    EXPECT_EQ(window->URLs->count(), 1);

    for (const char* path : {"/c.html", "/a.html"}) {
        window->URLs->setEditText(Url(path));
        QTest::keyClick(window->URLs->lineEdit(), Qt::Key_Return);
        ASSERT_TRUE(WaitShown(path));
    }
    // An address already in the list moves to the front and is not added again: the list goes from
    // A to C, A and then to A, C.
    EXPECT_EQ(window->URLs->count(), 2);
    EXPECT_EQ(window->URLs->itemText(0), Url("/a.html"));
    EXPECT_EQ(window->URLs->itemText(1), Url("/c.html"));
    EXPECT_FALSE(window->FromAddressBar);
    // Enter navigated once, though the text was also in the list.
    EXPECT_EQ(server.Requests("/a.html"), 2);

    // Choosing from the list navigates to the chosen address.
    window->URLs->setCurrentIndex(1);
    // Setting the index in code does not emit activated, which stands for a choice by the user, so
    // the signal is sent by hand.
    emit window->URLs->activated(1);
    ASSERT_TRUE(WaitShown("/c.html"));
    EXPECT_EQ(window->URLs->itemText(0), Url("/c.html"));
}

TEST_F(WebWindowTest, ReloadFetchesAgainAndStopEndsALoadInProgress)
{
    Open("/a.html");
    // The image is 2 while nothing loads and 4 during a load, as the checks below show.
    EXPECT_EQ(window->StopImage(), 2);
    EXPECT_FALSE(window->Animating());
    QTest::keyClick(window, Qt::Key_F5);
    ASSERT_TRUE(WaitShown("/a.html"));
    EXPECT_EQ(server.Requests("/a.html"), 2);
    EXPECT_EQ(window->History, Urls({"/a.html"}));

    window->URLs->setEditText(Url("/held.html"));
    window->Navigate();
    // The server keeps back its answer to this page until ReleaseHeld() is called, so the load
    // stays in progress for as long as the test needs.
    ASSERT_TRUE(ProcessEventsUntil([&] { return server.Requests("/held.html") == 1 && window->Animating(); }));
    EXPECT_EQ(window->StopImage(), 4);
    // Taken before the stop, so that the wait below ends with this load and not with an earlier
    // one.
    const int before = loads;
    window->StopAction->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return loads > before; }));
    EXPECT_FALSE(window->Animating());
    EXPECT_EQ(window->StopImage(), 2);
    // A stopped page keeps its place in the history, whereas the reload above added none.
    EXPECT_EQ(window->History, Urls({"/a.html", "/held.html"}));
}

TEST_F(WebWindowTest, PrintWaitsForTheCompletePageWithinItsLimit)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath("page.pdf");
    Open("/a.html");
    int asked = 0;
    // Takes the place of the printer dialog. Returning true lets the print go on, and the PDF
    // output leaves a file that can be checked. The counter shows when the window asks for a
    // printer, not just whether it does.
    window->ChoosePrinter = [&](QPrinter& Printer) {
        ++asked;
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(pdf);
        return true;
    };
    window->acPrint->trigger();
    // The file has content before it is finished, so the end of printing is awaited as well.
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFile(pdf).size() > 0 && !window->Printing(); }, 15000));
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5) == "%PDF-");
    EXPECT_EQ(asked, 1);

    // Asked while the page loads, the print waits until the page is complete.
    window->URLs->setEditText(Url("/held.html"));
    window->Navigate();
    window->acPrint->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return server.Requests("/held.html") == 1; }));
    QTest::qWait(100);
    // The printer is not asked for until the page is complete, so the count stays at 1 while the
    // answer is held.
    EXPECT_EQ(asked, 1);
    // Without removing the first PDF, the size check below would pass before the second print had
    // written anything.
    QFile::remove(pdf);
    server.ReleaseHeld();
    ASSERT_TRUE(WaitShown("/held.html"));
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFile(pdf).size() > 0 && !window->Printing(); }, 15000));

    // A page that does not complete in time: the print is given up.
    RecordingMessageBoxes boxes;
    // The reload is held by the server, so 50 ms are sure to run out before the page is complete.
    window->PrintWaitMs = 50;
    window->RefreshAction->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->Animating(); }));
    window->acPrint->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Warning);
    server.ReleaseHeld();
    ASSERT_TRUE(WaitShown("/held.html"));
    QTest::qWait(100);
    // The page did complete in the end, but a print that was given up does not start afterwards.
    EXPECT_EQ(asked, 2);
}

TEST_F(WebWindowTest, DownloadIsSavedOnlyWhereTheUserChooses)
{
    QTemporaryDir folder;
    server.Serve("/report.csv", tools::ServedPage::Attachment("text/csv", "lot;price\n101;12.50\n", "report.csv"));
    Open("/a.html");
    // Where a download would land that was taken without a place.
    window->WebBrowser1->page()->profile()->setDownloadPath(folder.path());
    QStringList suggested;
    QString answer;
    // The callback returns answer by reference to the local, so the same callback refuses the
    // first download, while no path is set, and accepts the second.
    window->ChooseDownloadPath = [&](const QString& Name) {
        suggested << Name;
        return answer;
    };
    window->WebBrowser1->load(QUrl(Url("/report.csv")));
    ASSERT_TRUE(ProcessEventsUntil([&] { return suggested.size() == 1; }, 15000));
    EXPECT_EQ(suggested[0], "report.csv");

    answer = folder.filePath("saved.csv");
    window->WebBrowser1->load(QUrl(Url("/report.csv")));
    QFile saved(answer);
    // Each of the two lines has 10 bytes with its newline, so at 20 bytes the file is complete.
    ASSERT_TRUE(ProcessEventsUntil([&] { return saved.size() == 20; }, 15000));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "lot;price\n101;12.50\n");
    // The refused one left nothing behind, and nothing else was written.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"saved.csv"});
}

TEST_F(WebWindowTest, LocalFilesAreNeverOpened)
{
    Open("/a.html");
    window->URLs->setEditText(QStringLiteral("file:///etc/hostname"));
    QTest::keyClick(window->URLs->lineEdit(), Qt::Key_Return);
    // The address typed by the user and the one set by a script in the page take different ways
    // into the browser, so both are tried.
    window->WebBrowser1->page()->runJavaScript(QStringLiteral("window.location.href = 'file:///etc/hostname'"));
    QTest::qWait(300);
    EXPECT_EQ(window->WebBrowser1->url(), QUrl(Url("/a.html")));
    EXPECT_EQ(window->History, Urls({"/a.html"}));
}

TEST_F(WebWindowTest, MenusToggleTheBarsGoHomeAndClose)
{
    Open("/a.html");
    EXPECT_EQ(window->mnuApercu->title(), QString::fromLatin1("Apper\xE7u"));
    EXPECT_EQ(window->Toolbar3->text(), "Bar d'outil");
    EXPECT_FALSE(window->HomeButtonItem->isVisible());
    EXPECT_TRUE(window->CoolBar1->isVisible());
    EXPECT_TRUE(window->statusBar()->isVisible());
    // The two bars are toggled independently: the status bar comes back below while the tool bar
    // stays hidden.
    window->Toolbar3->trigger();
    window->Statusbar2->trigger();
    EXPECT_FALSE(window->Toolbar3->isChecked());
    EXPECT_FALSE(window->CoolBar1->isVisible());
    EXPECT_FALSE(window->statusBar()->isVisible());
    window->Statusbar2->trigger();
    EXPECT_TRUE(window->statusBar()->isVisible());

    ASSERT_TRUE(Follow("/b.html"));
    window->acHome->trigger();
    ASSERT_TRUE(WaitShown("/a.html"));
    // Home leads to the page the window was opened with. That address is already in the history,
    // so the index goes back to 0 and no entry is added.
    EXPECT_EQ(window->HistoryIndex, 0);

    window->Exit1->trigger();
    // The closed window is deleted later, from the event queue, so the pending deletions have to
    // be carried out before the pointer can be null.
    FreeDeferredObjects();
    EXPECT_TRUE(window.isNull());
}

} // namespace
} // namespace clienttest
