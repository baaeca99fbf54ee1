#include "fuzz/FuzzTarget.h"

#include "fuzz/NetworkSandbox.h"
#include "platform/MessageBox.h"

#include <QNetworkProxy>

#ifdef RB_FUZZ_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {
namespace {

// Boxes would only write to standard error at every socket failure.
class SilentBoxes : public platform::MessageBoxes {
public:
    platform::MessageReply Show(const std::string&, const std::string&, platform::MessageButtons buttons,
                                platform::MessageIcon) override
    {
        return platform::DefaultReply(buttons);
    }
};

void StartTarget(int* argc, char*** argv)
{
    ForbidNetworkSockets();
    // Both live as long as the process.
#ifdef RB_FUZZ_WIDGETS
    // The readers behind the screens need widgets; no display is there to show them on. Never
    // freed: a widget application taken down among the exit handlers crashes in its devices.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(*argc, *argv);
    (void)application;
#else
    static QCoreApplication application(*argc, *argv);
#endif
    // Without a proxy of its own Qt asks the system's proxy library at every socket, which is slow
    // and would look up hosts itself.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    static SilentBoxes boxes;
    platform::SetMessageBoxes(&boxes);
}

} // namespace

void FreeDeferredObjects() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void Fail(const std::string& property)
{
    std::fprintf(stderr, "fuzz target: property failed: %s\n", property.c_str());
    std::abort();
}

std::string InputReader::Bytes(std::size_t length)
{
    const std::size_t taken = std::min(length, size_ - at_);
    std::string text(reinterpret_cast<const char*>(data_ + at_), taken);
    at_ += taken;
    return text;
}

} // namespace fuzzing

#ifdef RB_FUZZ_WIDGETS
// The font library keeps what it looks up for the first text in each new script for the rest of
// the process; the leak check would take that for a leak of the input that drew it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime looks the hook up by this name
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::StartTarget(argc, argv);
    return 0;
}
