/*
 * Sets the page's limits when it is made and then judges each navigation request by its address
 * before the window hears of it.
 */
#include "client/web/WebListPage.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace client {

TWebListPage::TWebListPage(QWebEngineProfile* Profile, QObject* Parent) : QWebEnginePage(Profile, Parent)
{
    QWebEngineSettings* web = settings();
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
}

bool TWebListPage::Allowed(const QUrl& Url)
{
    return !Url.isLocalFile() && Url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0;
}

bool TWebListPage::acceptNavigationRequest(const QUrl& Url, NavigationType Type, bool IsMainFrame)
{
    (void)Type;
    if (!Allowed(Url)) return false;
    // Subframes pass the same file check above but are not reported, so the window hears only of
    // addresses that replace its whole page.
    if (IsMainFrame && OnBeforeNavigate) OnBeforeNavigate(Url);
    return true;
}

} // namespace client
