// Serves a catalogue page on 127.0.0.1, opens it in a web list window as the "Apport" command
// would, and saves a picture of the window once the page is shown:
//   xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" web_screenshot out.png
// A picture needs no graphics processor, so the engine does without one.

#include "client/web/WebBrowser.h"
#include "client/web/WebListAddress.h"
#include "tools/page_server/PageServer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPointer>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

namespace {

QByteArray CataloguePage()
{
    QByteArray rows;
    const char* lots[][5] = {
        {"101", "Cabillaud", "2", "E", "12"},
        {"102", "Sole", "3", "A", "8"},
        {"103", "Merlan", "1", "E", "20"},
        {"104", "Lieu noir", "2", "B", "15"},
    };
    for (const auto& lot : lots)
        rows += QByteArray("<tr><td>") + lot[0] + "</td><td>" + lot[1] + "</td><td>" + lot[2] + "</td><td>" + lot[3] +
                "</td><td>" + lot[4] + "</td></tr>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Catalogue</title><style>"
           "body{font-family:sans-serif;margin:24px} table{border-collapse:collapse}"
           "td,th{border:1px solid #4d8bbf;padding:4px 12px} th{background:#4d8bbf;color:white}"
           "</style></head><body><h1>Catalogue complet</h1><table><tr><th>Lot</th><th>Esp&egrave;ce</th>"
           "<th>Taille</th><th>Qualit&eacute;</th><th>Caisses</th></tr>" +
           rows + "</table><p><a href=\"/Transactions.asp\">Transactions</a></p></body></html>";
}

client::TfrmWeb* OpenedWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<client::TfrmWeb*>(widget)) return window;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Saves a picture of a web list window showing a served page.");
    parser.addHelpOption();
    parser.addPositionalArgument("picture", "The PNG file to write.");
    parser.process(app);
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);
    const QString picture = parser.positionalArguments().first();

    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --disable-gpu");
    tools::PageServer server;
    if (!server.Listening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    server.Serve("/SelectCrieeVente.asp", tools::ServedPage::Html(CataloguePage()));
    const std::string base = server.Url(QStringLiteral("/SelectCrieeVente.asp?Site=1")).toStdString();
    const std::string address = client::WebListAddress(base, 81, 1, client::TWebList::Apport);
    if (!client::OpenWebWindow(client::WebListEntry(client::TWebList::Apport).WindowTitle, address, false)) return 1;

    // The window frees itself when the application closes it at the end.
    QPointer<client::TfrmWeb> window = OpenedWindow();
    int result = 1;
    QObject::connect(window->WebBrowser1, &QWebEngineView::loadFinished, &app, [&](bool ok) {
        // The page is painted a moment after it has loaded.
        QTimer::singleShot(1000, &app, [&, ok] {
            result = ok && window->grab().save(picture) ? 0 : 1;
            app.quit();
        });
    });
    QTimer::singleShot(30000, &app, [&] { app.exit(1); });
    app.exec();
    delete window.data();
    return result;
}
