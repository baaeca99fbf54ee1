/*
 * Defines connect, sendto and sendmsg in the program itself, so that the dynamic linker binds
 * calls to these ahead of the C library's. Each one passes the destination to Check, which returns
 * when the address is allowed or aborts the process, and then forwards the untouched arguments to
 * the next definition. Until the guarding flag is set, calls pass straight through.
 */
#include "tests/support/LoopbackOnly.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> guarding{false};

bool Loopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }
bool Multicast(const in_addr& address) { return (ntohl(address.s_addr) >> 28) == 0xE; }

// A multicast datagram of this socket never leaves the machine.
bool StaysHere(int socket)
{
    // Both start at values that fail the test below, and an option that cannot be read also counts
    // as leaving.
    unsigned char ttl = 1;
    unsigned char loop = 0;
    socklen_t length = sizeof ttl;
    if (getsockopt(socket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, &length) != 0) return false;
    length = sizeof loop;
    if (getsockopt(socket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, &length) != 0) return false;
    return ttl == 0 && loop != 0;
}

void Check(int socket, const sockaddr* to, const char* call)
{
    // Without an address the datagram goes to the connected peer, which connect has already looked
    // at if guarding was on by then.
    if (!guarding || to == nullptr) return;
    char text[INET6_ADDRSTRLEN] = "?";
    if (to->sa_family == AF_INET) {
        const in_addr& address = reinterpret_cast<const sockaddr_in*>(to)->sin_addr;
        if (Loopback(address) || (Multicast(address) && StaysHere(socket))) return;
        inet_ntop(AF_INET, &address, text, sizeof text);
    } else if (to->sa_family == AF_INET6) {
        const in6_addr& address = reinterpret_cast<const sockaddr_in6*>(to)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&address)) return;
        // An IPv6 socket reaches IPv4 hosts as ::ffff:a.b.c.d; the last four bytes are the IPv4
        // address, still in network order.
        if (IN6_IS_ADDR_V4MAPPED(&address)) {
            in_addr v4;
            std::memcpy(&v4, &address.s6_addr[12], sizeof v4);
            if (Loopback(v4)) return;
        }
        inet_ntop(AF_INET6, &address, text, sizeof text);
    } else {
        // Other families, such as Unix sockets, are let through.
        return;
    }
    std::fprintf(stderr, "test program: %s to %s would leave this machine\n", call, text);
    std::abort();
}

template <class Function>
Function Next(const char* name)
{
    // RTLD_NEXT skips the definition in this program; a plain lookup could find the wrapper again
    // and recurse without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

void KeepTrafficOnThisHost() { guarding = true; }

// Every socket call of the process, Qt's included, comes through these.
extern "C" int connect(int socket, const sockaddr* to, socklen_t length)
{
    static const auto next = Next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    Check(socket, to, "connect");
    return next(socket, to, length);
}

extern "C" ssize_t sendto(int socket, const void* data, size_t size, int flags, const sockaddr* to, socklen_t length)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
    Check(socket, to, "sendto");
    return next(socket, data, size, flags, to, length);
}

extern "C" ssize_t sendmsg(int socket, const msghdr* message, int flags)
{
    static const auto next = Next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    Check(socket, message ? static_cast<const sockaddr*>(message->msg_name) : nullptr, "sendmsg");
    return next(socket, message, flags);
}
