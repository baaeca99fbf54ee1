// The browser as the program meets it: not in the process until a list opens, then loaded, and
// the list's page shown in a web window.

#include "client/web/OpenWebPage.h"
#include "tools/page_server/PageServer.h"

#include "tests/support/ProcessEvents.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace clienttest {
namespace {

bool EngineLoaded()
{
    void* engine = dlopen("libQt6WebEngineCore.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (engine) dlclose(engine);
    return engine != nullptr;
}

// The browser of the web window that shows Url, once it has its page's title.
QWidget* ShownBrowser(const QString& Url, const QString& Title)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* browser = window->findChild<QWidget*>(QStringLiteral("WebBrowser1"));
        if (browser && browser->property("url").toUrl() == QUrl(Url) && browser->property("title") == Title)
            return browser;
    }
    return nullptr;
}

TEST(WebModule, BrowserLoadedWhenTheFirstListOpensAndShowsItsPage)
{
    // This machine has no graphics processor for the engine; read when the first window opens.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    tools::PageServer server;
    ASSERT_TRUE(server.Listening());
    server.Serve("/list.html", tools::ServedPage::Html(tools::PageServer::LinkedPage("Liste", {})));
    const QString url = server.Url(QStringLiteral("/list.html"));

    EXPECT_FALSE(EngineLoaded());
    ASSERT_TRUE(client::OpenWebPage("Apport", url.toStdString(), false));
    EXPECT_TRUE(EngineLoaded());
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShownBrowser(url, QStringLiteral("Liste")) != nullptr; }, 15000));

    // Web windows free themselves once closed.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->findChild<QWidget*>(QStringLiteral("WebBrowser1"))) window->close();
    FreeDeferredObjects();
}

} // namespace
} // namespace clienttest
