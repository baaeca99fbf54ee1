#pragma once
// A web window opened on pages served from 127.0.0.1: a.html links to b, b to c, c to d and back
// to a; the answer for held.html waits until the server releases it.

#include "client/web/WebBrowser.h"
#include "tools/page_server/PageServer.h"

#include "tests/support/ProcessEvents.h"

#include <QApplication>
#include <QPointer>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace clienttest {

class WebWindowTest : public ::testing::Test {
protected:
    WebWindowTest()
    {
        // This machine has no graphics processor for the engine; read when the first window opens.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        EXPECT_TRUE(server.Listening());
        Serve("/a.html", "A", {"/b.html"});
        Serve("/b.html", "B", {"/c.html"});
        Serve("/c.html", "C", {"/d.html", "/a.html"});
        Serve("/d.html", "D", {});
        server.Serve("/held.html", tools::ServedPage::HeldBack(tools::PageServer::LinkedPage("Held", {})));
    }

    ~WebWindowTest() override
    {
        delete window.data();
        FreeDeferredObjects();
    }

    void Serve(const QByteArray& Path, const QByteArray& Title, const std::vector<QByteArray>& Links)
    {
        server.Serve(Path, tools::ServedPage::Html(tools::PageServer::LinkedPage(Title, Links)));
    }

    QString Url(const char* Path) const { return server.Url(QLatin1String(Path)); }

    // Opens a window on Path and waits until that page has loaded.
    void Open(const char* Path, bool AddressBoxEnabled = true)
    {
        ASSERT_TRUE(client::OpenWebWindow("Test", Url(Path).toStdString(), AddressBoxEnabled));
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* web = dynamic_cast<client::TfrmWeb*>(widget)) window = web;
        ASSERT_TRUE(window);
        QObject::connect(window->WebBrowser1, &QWebEngineView::loadFinished, window, [this] { ++loads; });
        ASSERT_TRUE(WaitShown(Path));
    }

    // True once the page at Path has finished loading in the window.
    bool WaitShown(const char* Path)
    {
        const int before = loads;
        return ProcessEventsUntil([&] { return loads > before && window->WebBrowser1->url() == QUrl(Url(Path)); },
                                  15000);
    }

    void ClickLink(const char* Id)
    {
        window->WebBrowser1->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(Id)));
    }

    // Follows the link to Path on the shown page and waits for it.
    bool Follow(const char* Path)
    {
        ClickLink(Path + 1);
        return WaitShown(Path);
    }

    QStringList Urls(std::initializer_list<const char*> Paths) const
    {
        QStringList urls;
        for (const char* path : Paths) urls << Url(path);
        return urls;
    }

    tools::PageServer server;
    QPointer<client::TfrmWeb> window;
    int loads = 0;
};

} // namespace clienttest
