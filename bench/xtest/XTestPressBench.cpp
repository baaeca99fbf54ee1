// Press to wire through the X server: the space bar pressed with the XTEST extension until the
// press's bytes are read from the socket at the far end, for the whole program against a bare Qt
// widget and a bare Xlib window that send the same bytes on the same key, in turn in the same
// run. The program's bytes are its "ODB" frame; the bare windows send what it sent. Each window
// runs in a process of its own (this binary with --program, --bare-qt or --bare-xlib): the
// program hears the key application-wide, and none of them shares its process and event loop
// with the presser or the readers, which run here. A press counts only when its read brings its
// own report alone, on a link that was empty before it and is empty after it (what the login sent
// the gateway is read away first): a report left over from an earlier press would be read at once
// and time nothing. Prints the "figure" lines (p50 and p99 of each) and the "target" lines: the
// program at most 1.05 times the bare Qt widget at both. Optional argument: the presses of each
// (3 000). Run under an X server with XTEST, such as Xvfb.

#include "bench/SampleFigures.h"
#include "bench/buyer/ProgramPressRig.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTcpServer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The presses of a window in a row. The machine's latency drifts by a tenth and more over
// seconds; short blocks in turn give every window its share of each phase.
constexpr int kBlock = 25;
// Untimed presses of each window first: the first key event costs the X server and Qt more.
constexpr int kWarmUp = 50;
constexpr const char* kNoReport = "a press's report did not come once, alone and in time";

// A gateway that takes one link and leaves its socket to a plain blocking reader.
class FdGateway : public QTcpServer {
public:
    explicit FdGateway(const QHostAddress& Address) { listen(Address, 0); }
    ~FdGateway() override
    {
        if (fd_ >= 0) ::close(fd_);
    }
    uint16_t Port() const { return serverPort(); }
    bool Linked() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

protected:
    void incomingConnection(qintptr Socket) override { fd_ = static_cast<int>(Socket); }

private:
    int fd_ = -1;
};

// Reads from Fd until a whole frame (ending in a carriage return) has come.
bool ReadFrame(int Fd, std::string& Bytes)
{
    Bytes.clear();
    char buffer[4096];
    while (Bytes.empty() || Bytes.back() != '\r') {
        const ssize_t got = recv(Fd, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        Bytes.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// A read of Fd gives up after a second: a press that sends nothing fails the run, not hangs it.
void LimitReads(int Fd)
{
    const timeval second{1, 0};
    setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
}

// Bytes waiting on Fd, read away; false when none were.
bool Drain(int Fd)
{
    char buffer[4096];
    bool any = false;
    while (recv(Fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) any = true;
    return any;
}

// Bytes is one press report and nothing else: its frame's start and its one end.
bool OnePressReport(const std::string& Bytes)
{
    return Bytes.rfind("\x01ODB\x02", 0) == 0 && Bytes.find('\r') == Bytes.size() - 1;
}

std::string Hex(const std::string& Bytes)
{
    std::string hex;
    char two[3];
    for (const unsigned char c : Bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

std::string FromHex(const char* Hex)
{
    std::string bytes;
    for (size_t i = 0; Hex[i] && Hex[i + 1]; i += 2)
        bytes += static_cast<char>(std::stoi(std::string(Hex + i, 2), nullptr, 16));
    return bytes;
}

int ConnectTo(uint16_t Port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &on, sizeof on);
    return fd;
}

// Where the program's process hands its gateway link's socket to the parent.
constexpr int kHandOver = 3;

// One byte with room for one descriptor beside it, as both ends of the hand-over pass it.
struct RightsMessage {
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};

    RightsMessage()
    {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    RightsMessage(const RightsMessage&) = delete;
    RightsMessage& operator=(const RightsMessage&) = delete;
};

bool HandOver(int Fd)
{
    RightsMessage out;
    cmsghdr* rights = CMSG_FIRSTHDR(&out.message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &Fd, sizeof Fd);
    return sendmsg(kHandOver, &out.message, 0) == 1;
}

int TakeOver(int Link)
{
    RightsMessage in;
    if (recvmsg(Link, &in.message, 0) != 1) return -1;
    const cmsghdr* rights = CMSG_FIRSTHDR(&in.message);
    if (!rights || rights->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(rights), sizeof fd);
    return fd;
}

// A plain listening socket on 127.0.0.1 for a bare window's link; its port in Port.
int Listen(uint16_t& Port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    Port = ntohs(address.sin_port);
    return fd;
}

// The bare Qt widget: the frame sent on each new press of the space bar.
class BareWidget : public QWidget {
public:
    BareWidget(int Fd, std::string Frame) : fd_(Fd), frame_(std::move(Frame)) {}

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->key() == Qt::Key_Space && !Event->isAutoRepeat())
            (void)send(fd_, frame_.data(), frame_.size(), MSG_NOSIGNAL);
    }

private:
    int fd_;
    std::string frame_;
};

int BareQt(int argc, char** argv, uint16_t Port, const std::string& Frame)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int fd = ConnectTo(Port);
    if (fd < 0) return 1;
    BareWidget widget(fd, Frame);
    widget.resize(200, 100);
    widget.show();
    std::printf("%lu\n", static_cast<unsigned long>(widget.winId()));
    std::fflush(stdout);
    return app.exec();
}

int BareXlib(uint16_t Port, const std::string& Frame)
{
    Display* display = XOpenDisplay(nullptr);
    const int fd = ConnectTo(Port);
    if (!display || fd < 0) return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", static_cast<unsigned long>(window));
    std::fflush(stdout);
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress && event.xkey.keycode == space)
            (void)send(fd, Frame.data(), Frame.size(), MSG_NOSIGNAL);
    }
}

// The program alone in this process, logged in and its lot running: its window id on the first
// line of standard output and its gateway link's socket handed over on kHandOver, so that the
// parent reads the program's bytes as it reads the bare windows'.
int ProgramAlone(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    bench::ProgramPressRig<FdGateway> program;
    if (!program.Ready() || !HandOver(program.GatewaySide().Fd())) return 1;
    std::printf("%lu\n", static_cast<unsigned long>(program.Main().winId()));
    std::fflush(stdout);
    return app.exec();
}

// Of Cpus, the processor that takes the fewest devices' interrupts so far (/proc/interrupts): a
// disk's or network card's interrupts there would land in the windows' presses.
int QuietestCpu(const std::vector<int>& Cpus)
{
    std::ifstream table("/proc/interrupts");
    std::string line;
    std::vector<int> column;
    if (std::getline(table, line)) {
        std::istringstream head(line);
        for (std::string name; head >> name;) column.push_back(std::atoi(name.c_str() + 3));
    }
    std::vector<unsigned long long> taken(column.size(), 0);
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string source;
        // Only the devices' lines, which are numbered; the processors' own (timer, rescheduling) not.
        if (!(row >> source) || !std::isdigit(static_cast<unsigned char>(source[0]))) continue;
        unsigned long long count = 0;
        for (size_t i = 0; i < column.size() && row >> count; ++i) taken[i] += count;
    }
    int quietest = Cpus.back();
    unsigned long long fewest = ~0ULL;
    for (auto cpu = Cpus.rbegin(); cpu != Cpus.rend(); ++cpu) {
        const auto at = std::find(column.begin(), column.end(), *cpu);
        if (at == column.end()) continue;
        const unsigned long long count = taken[static_cast<size_t>(at - column.begin())];
        if (count < fewest) {
            fewest = count;
            quietest = *cpu;
        }
    }
    return quietest;
}

// Where the processes run: every window's on one and the same processor, the quietest, this
// one's on the others. Left to the scheduler, each process keeps the processors it first got for
// the whole run, and on a virtual machine a wake-up costs more or less by which processors it
// crosses: a window could gain or lose a tenth by that alone. The presser and the readers take no
// time from the window they wait on.
struct Placement {
    cpu_set_t windows;
    cpu_set_t presser;
};

Placement Place()
{
    Placement placement{};
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return placement;
    placement.windows = placement.presser = allowed;
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    // One processor alone: all run on it.
    if (cpus.size() < 2) return placement;
    const int quietest = QuietestCpu(cpus);
    CPU_ZERO(&placement.windows);
    CPU_SET(quietest, &placement.windows);
    CPU_CLR(quietest, &placement.presser);
    sched_setaffinity(0, sizeof placement.presser, &placement.presser);
    return placement;
}

// A window in a process of its own (this binary with Args): its process and its window id, read
// from its first line; the program's also its link's socket.
struct Child {
    pid_t pid = -1;
    Window window = 0;
    int fd = -1;
};

Child StartChild(const char* Self, std::vector<std::string> Args, bool TakesLink, const Placement& Where)
{
    int out[2], link[2] = {-1, -1};
    if (pipe(out) != 0 || (TakesLink && socketpair(AF_UNIX, SOCK_STREAM, 0, link) != 0)) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (TakesLink) {
        posix_spawn_file_actions_adddup2(&actions, link[1], kHandOver);
        posix_spawn_file_actions_addclose(&actions, link[0]);
    }
    Args.insert(Args.begin(), Self);
    std::vector<char*> argv;
    argv.reserve(Args.size() + 1);
    for (std::string& arg : Args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Child child;
    // The child takes this process's processors as they are when it is made.
    const bool placed = CPU_COUNT(&Where.windows) > 0;
    if (placed) sched_setaffinity(0, sizeof Where.windows, &Where.windows);
    posix_spawn(&child.pid, Self, &actions, nullptr, argv.data(), environ);
    if (placed) sched_setaffinity(0, sizeof Where.presser, &Where.presser);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (TakesLink) ::close(link[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    child.window = static_cast<Window>(std::strtoul(line.c_str(), nullptr, 10));
    if (TakesLink) {
        child.fd = TakeOver(link[0]);
        ::close(link[0]);
    }
    return child;
}

void Stop(const std::vector<Child>& Children)
{
    for (const Child& child : Children) {
        if (child.pid < 0) continue;
        kill(child.pid, SIGTERM);
        waitpid(child.pid, nullptr, 0);
    }
}

// One subject of the run: the window the key goes to and the socket its bytes come out of.
struct Subject {
    const char* Name;
    Window window;
    int fd;
    std::vector<double> us;
    // The first press of each block, apart: it follows the focus change and the idle wait.
    std::vector<double> afterFocus;
};

// Presses with XTEST and reads what the pressed window sent.
class Presser {
public:
    Presser() : display_(XOpenDisplay(nullptr))
    {
        if (display_) space_ = XKeysymToKeycode(display_, XK_space);
    }
    ~Presser()
    {
        if (display_) XCloseDisplay(display_);
    }
    bool Usable() const
    {
        int event, error, major, minor;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }

    // The keys to Target, and a moment for its process to take the change.
    void Focus(Window Target)
    {
        XSetInputFocus(display_, Target, RevertToParent, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

    // From the key's press until its bytes have been read; false when they did not come, or
    // were not this press's report alone. A report of an earlier press still waiting would be
    // read at once and time nothing: the link must be empty before the press and after it.
    bool Press(int Fd, double& Us, std::string& Bytes)
    {
        const auto start = Clock::now();
        XTestFakeKeyEvent(display_, space_, True, CurrentTime);
        XFlush(display_);
        const bool read = ReadFrame(Fd, Bytes);
        Us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        XTestFakeKeyEvent(display_, space_, False, CurrentTime);
        XFlush(display_);
        // The release handled and the event loops at rest before the next press.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return read && OnePressReport(Bytes) && !Drain(Fd);
    }

private:
    Display* display_;
    KeyCode space_ = 0;
};

void PrintFigure(const Subject& Of)
{
    std::printf("figure xtest_press_to_wire.%s p50_us=%s p99_us=%s presses=%zu\n", Of.Name,
                bench::Format(bench::Percentile(Of.us, 0.5)).c_str(),
                bench::Format(bench::Percentile(Of.us, 0.99)).c_str(), Of.us.size());
}

void PrintTarget(const char* Name, double Ratio)
{
    std::printf("target %s ratio=%s limit=1.05 holds=%s\n", Name, bench::Format(Ratio).c_str(),
                Ratio <= 1.05 ? "yes" : "no");
}

int Fail(const char* What)
{
    std::fprintf(stderr, "xtest_press_bench: %s\n", What);
    std::printf("target xtest_press_to_wire.p50_vs_qt ratio=none limit=1.05 holds=no\n");
    std::printf("target xtest_press_to_wire.p99_vs_qt ratio=none limit=1.05 holds=no\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--program") == 0) return ProgramAlone(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--bare-qt") == 0)
        return BareQt(argc, argv, static_cast<uint16_t>(std::atoi(argv[2])), FromHex(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--bare-xlib") == 0)
        return BareXlib(static_cast<uint16_t>(std::atoi(argv[2])), FromHex(argv[3]));
    const int presses = argc > 1 ? std::max(kBlock, std::atoi(argv[1])) : 3'000;
    Presser presser;
    if (!presser.Usable()) return Fail("no X server with XTEST");
    const Placement where = Place();
    std::vector<Child> children{StartChild(argv[0], {"--program"}, true, where)};
    const auto fail = [&](const char* What) {
        Stop(children);
        return Fail(What);
    };
    if (children[0].window == 0 || children[0].fd < 0) return fail("the buyer did not come to a running lot");

    std::vector<Subject> subjects{{"program", children[0].window, children[0].fd, {}, {}}};
    std::string bytes;
    double us = 0;
    bool ok = true;
    // Untimed first presses of each window; the program's give the bytes the bare windows send.
    const auto warmUp = [&](const Subject& Of) {
        LimitReads(Of.fd);
        presser.Focus(Of.window);
        for (int i = 0; i < kWarmUp && ok; ++i) ok = presser.Press(Of.fd, us, bytes);
    };
    // What the login sent the gateway is not a press's.
    Drain(subjects[0].fd);
    warmUp(subjects[0]);
    if (!ok) return fail(kNoReport);
    const std::string frame = bytes;
    for (auto [mode, name] : {std::pair{"--bare-qt", "bare_qt"}, std::pair{"--bare-xlib", "bare_xlib"}}) {
        uint16_t port = 0;
        const int listener = Listen(port);
        children.push_back(StartChild(argv[0], {mode, std::to_string(port), Hex(frame)}, false, where));
        const int fd = listener < 0 || children.back().window == 0 ? -1 : accept(listener, nullptr, nullptr);
        if (listener >= 0) ::close(listener);
        if (fd < 0) return fail("a window did not come");
        subjects.push_back({name, children.back().window, fd, {}, {}});
        warmUp(subjects.back());
        if (!ok) return fail(kNoReport);
    }

    // In blocks, in turn. A block's first press times the focus change and the idle wait before
    // it (each process's code gone cold, its processor asleep) more than the press: at one in
    // kBlock it would make up much of the p99, so it is kept apart and printed alone.
    for (int done = 0; done < presses && ok; done += kBlock)
        for (Subject& subject : subjects) {
            presser.Focus(subject.window);
            ok = presser.Press(subject.fd, us, bytes);
            subject.afterFocus.push_back(us);
            for (int i = 0; i < kBlock && ok; ++i) {
                ok = presser.Press(subject.fd, us, bytes);
                subject.us.push_back(us);
            }
        }
    Stop(children);
    for (const Subject& subject : subjects) ::close(subject.fd);
    if (!ok) return Fail(kNoReport);
    for (const Subject& subject : subjects) PrintFigure(subject);
    std::printf("figure xtest_press_to_wire.after_focus");
    for (const Subject& subject : subjects)
        std::printf(" %s_p50_us=%s", subject.Name, bench::Format(bench::Percentile(subject.afterFocus, 0.5)).c_str());
    std::printf(" presses=%zu\n", subjects[0].afterFocus.size());

    const auto ratio = [&](double Share) {
        return bench::Percentile(subjects[0].us, Share) / bench::Percentile(subjects[1].us, Share);
    };
    std::printf(
        "figure xtest_press_to_wire.qt_vs_xlib p50=%s p99=%s\n",
        bench::Format(bench::Percentile(subjects[1].us, 0.5) / bench::Percentile(subjects[2].us, 0.5)).c_str(),
        bench::Format(bench::Percentile(subjects[1].us, 0.99) / bench::Percentile(subjects[2].us, 0.99)).c_str());
    PrintTarget("xtest_press_to_wire.p50_vs_qt", ratio(0.5));
    PrintTarget("xtest_press_to_wire.p99_vs_qt", ratio(0.99));
    return 0;
}
