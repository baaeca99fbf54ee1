#include "client/web/WebBrowserModule.h"

#include "client/web/WebBrowser.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT bool rb_open_web_window(const char* Title, const char* Url, bool AddressBoxEnabled)
{
    return client::OpenWebWindow(Title, Url, AddressBoxEnabled);
}
