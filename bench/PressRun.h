#pragma once
// A press-to-wire run: a press from its key event until its frame is on the socket, then a raw
// send() of the same bytes on the same socket, in turn, with the events handled after each. The
// figures of both and the target: the press's p99 at most 20 us above the raw send's.

#include "bench/SampleFigures.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWindow>

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Qt's own entry for a window-system key event, as its test library uses it: delivered at once.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods, const QString& text,
                                    bool autorep, ushort count);

namespace bench {

// The gateway the buyer presses at.
inline const std::string kPressGateway = "2201GE01";

// A plain socket on Address that stands for the gateway: it takes the buyer's link and only
// reads, so that every press goes out and nothing answers or decides the lot.
class ReadingGateway {
public:
    explicit ReadingGateway(const QHostAddress& Address)
    {
        server_.listen(Address, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            side_ = server_.nextPendingConnection();
            QObject::connect(side_, &QTcpSocket::readyRead, [this] { side_->readAll(); });
        });
    }
    ReadingGateway(const ReadingGateway&) = delete;
    ReadingGateway& operator=(const ReadingGateway&) = delete;

    uint16_t Port() const { return server_.serverPort(); }
    // The buyer's link has come.
    bool Linked() const { return side_ != nullptr; }

private:
    QTcpServer server_;
    QTcpSocket* side_ = nullptr;
};

// A running downward clock on the buyer's component, as the gateway at Address sends it,
// without steps of its own: a clock speed of 0 never ticks.
template <class Component>
void StartLotWithoutSteps(Component& Buyer, const std::string& BuyerId, const std::string& Address)
{
    Buyer.MessageGroupByName("OmhoogDraaiGroup")
        ->DispatchMessage(2, kPressGateway, BuyerId, Address, 8528,
                          "ODS;" + kPressGateway + ";;KVA;L1;1000;0;978;2;1;;900;10;0;0;0;0;0;;;0;0;;");
}

// The space bar pressed on Window, timed until the press event returns; then released.
inline std::chrono::steady_clock::duration TimedSpacePress(QWindow* Window)
{
    const auto start = std::chrono::steady_clock::now();
    qt_handleKeyEvent(Window, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", false, 1);
    const auto took = std::chrono::steady_clock::now() - start;
    qt_handleKeyEvent(Window, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", false, 1);
    return took;
}

// The frame sent on the socket by send() itself, timed.
inline std::chrono::steady_clock::duration TimedRawSend(int Socket, const std::string& Frame)
{
    const auto start = std::chrono::steady_clock::now();
    const ssize_t sent = send(Socket, Frame.data(), Frame.size(), MSG_NOSIGNAL);
    const auto took = std::chrono::steady_clock::now() - start;
    if (sent != static_cast<ssize_t>(Frame.size())) std::fprintf(stderr, "raw send failed\n");
    return took;
}

struct PressSamples {
    std::vector<double> pressUs;
    std::vector<double> rawUs;
};

// Link: Press() and RawSend() give how long each took; Drain() handles the pending events.
template <class Link>
PressSamples RunPresses(Link& link, int Presses)
{
    const auto us = [](auto took) { return std::chrono::duration<double, std::micro>(took).count(); };
    PressSamples samples;
    for (int i = 0; i < Presses; ++i) {
        samples.pressUs.push_back(us(link.Press()));
        link.Drain();
        samples.rawUs.push_back(us(link.RawSend()));
        link.Drain();
    }
    return samples;
}

inline void PrintPressFigures(const std::string& Name, const PressSamples& Samples, std::size_t FrameBytes)
{
    const double press99 = Percentile(Samples.pressUs, 0.99);
    const double raw99 = Percentile(Samples.rawUs, 0.99);
    std::printf("figure %s.press p50_us=%s p99_us=%s presses=%zu\n", Name.c_str(),
                Format(Percentile(Samples.pressUs, 0.5)).c_str(), Format(press99).c_str(), Samples.pressUs.size());
    std::printf("figure %s.raw p50_us=%s p99_us=%s bytes=%zu\n", Name.c_str(),
                Format(Percentile(Samples.rawUs, 0.5)).c_str(), Format(raw99).c_str(), FrameBytes);
    std::printf("target %s.p99_difference_us value=%s limit=20 holds=%s\n", Name.c_str(),
                Format(press99 - raw99).c_str(), press99 - raw99 <= 20 ? "yes" : "no");
}

} // namespace bench
