/*
 * Installs a seccomp filter under which the kernel answers attempts to create IPv4 or IPv6 sockets
 * with EACCES and lets other native system calls through. The filter judges only the creation of a
 * socket, so one opened earlier stays usable. Setup runs in a fixed order, privilege lock, filter,
 * then a trial socket, and a failed step aborts the process.
 */
#include "fuzz/NetworkSandbox.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fuzzing {
namespace {

#if defined(__x86_64__)
constexpr unsigned NativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned NativeArch = AUDIT_ARCH_AARCH64;
#else
#error "The network sandbox knows only x86-64 and AArch64"
#endif

// The x32 calls carry this bit on x86-64; a filter that looks only at plain numbers must refuse them.
constexpr unsigned X32Bit = 0x40000000;

constexpr sock_filter Load(unsigned offset) { return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset); }
constexpr sock_filter Return(unsigned action) { return BPF_STMT(BPF_RET | BPF_K, action); }

[[noreturn]] void Refuse(const char* what)
{
    std::fprintf(stderr, "fuzz target: the network sandbox could not be set up (%s)\n", what);
    std::abort();
}

} // namespace

void ForbidNetworkSockets()
{
    // The low 16 bits of the action carry the errno. Jump counts below are relative to the next
    // instruction: AF_INET skips two and AF_INET6 one, both landing on the last Return, so
    // inserting an instruction means recounting.
    constexpr unsigned Refused = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
    // Little-endian targets only (above): the low half of the first argument comes first.
    sock_filter program[] = {
        Load(offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NativeArch, 1, 0),
        Return(Refused),
        Load(offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, X32Bit, 0, 1),
        Return(Refused),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 1, 0),
        Return(SECCOMP_RET_ALLOW),
        Load(offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 1, 0),
        Return(SECCOMP_RET_ALLOW),
        Return(Refused),
    };
    const sock_fprog filter{static_cast<unsigned short>(sizeof(program) / sizeof(program[0])), program};
    // Without this, the kernel refuses a filter from a process lacking CAP_SYS_ADMIN.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) Refuse("no_new_privs");
    // TSYNC puts the filter on threads already running; if one cannot follow, the call returns its
    // positive thread id, hence the test against 0 rather than -1.
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) != 0) Refuse("seccomp");

    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe >= 0) {
        close(probe);
        Refuse("an IPv4 socket could still be made");
    }
}

} // namespace fuzzing
