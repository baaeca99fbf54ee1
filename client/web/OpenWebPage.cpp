#include "client/web/OpenWebPage.h"

#include "client/web/WebBrowserModule.h"
#include "platform/Latin1.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>

// Qt's own setter of the context that every other shares, as the browser engine uses it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace client {

namespace {

// Next to the program first, then where the build put it.
QString ModulePath()
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QFileInfo(QStringLiteral(RB_WEB_BROWSER_MODULE)).fileName();
    return QFileInfo::exists(beside) ? beside : QStringLiteral(RB_WEB_BROWSER_MODULE);
}

// The browser engine shares its pages' pictures with the windows through this context. Loaded
// with the program it would make it itself; loaded late, it needs it made before it loads.
void MakeShareContext()
{
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

TOpenWebWindowEntry LoadEntry()
{
    // Never unloaded: the engine cannot start twice in one process.
    static QLibrary module((MakeShareContext(), ModulePath()));
    static const auto entry = reinterpret_cast<TOpenWebWindowEntry>(module.resolve(kOpenWebWindowEntry));
    if (!entry)
        platform::ShowMessage(platform::ToLatin1(module.errorString()), {}, platform::MessageButtons::Ok,
                              platform::MessageIcon::Error);
    return entry;
}

} // namespace

bool OpenWebPage(const std::string& Title, const std::string& Url, bool AddressBoxEnabled)
{
    const TOpenWebWindowEntry entry = LoadEntry();
    return entry && entry(Title.c_str(), Url.c_str(), AddressBoxEnabled);
}

} // namespace client
