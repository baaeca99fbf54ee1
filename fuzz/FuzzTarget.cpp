#include "fuzz/FuzzTarget.h"

#include "fuzz/NetworkSandbox.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QNetworkProxy>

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
    static QCoreApplication application(*argc, *argv);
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

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::StartTarget(argc, argv);
    return 0;
}
