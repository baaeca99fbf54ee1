#pragma once
// The page of a web window: it tells the window of every navigation of its main frame before it
// starts, and lets no page reach the machine's own files.

#include <QWebEnginePage>

#include <functional>

namespace client {

class TWebListPage : public QWebEnginePage {
public:
    TWebListPage(QWebEngineProfile* Profile, QObject* Parent);

    // Called for each navigation of the main frame that the page lets start.
    std::function<void(const QUrl& Url)> OnBeforeNavigate;

    // Local files are refused, whoever asks for them.
    static bool Allowed(const QUrl& Url);

protected:
    bool acceptNavigationRequest(const QUrl& Url, NavigationType Type, bool IsMainFrame) override;
};

} // namespace client
