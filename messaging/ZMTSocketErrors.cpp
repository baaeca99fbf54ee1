/*
 * Turns Winsock error numbers into fixed texts and shows them in a message box. ShowSocketError
 * gets its text from SocketErrorMessage, which searches one constant table, and an empty result
 * means there is nothing to show. The texts now on screen are kept in a set shared by nested
 * calls, so a failure that repeats does not pile up boxes.
 */
#include "messaging/ZMTSocketErrors.h"

#include "platform/MessageBox.h"

#include <array>
#include <set>
#include <utility>

namespace zmt {
namespace {

// The size must equal the number of rows. A row too many does not compile; a size too large leaves
// rows of 0 and a null pointer at the end, and a look-up of 0 would then build a string from null.
constexpr std::array<std::pair<int, const char*>, 49> kTexts{{
    {10004, " Interrupted system call."},
    {10009, " Bad file number."},
    {10013, " Access denied."},
    {10014, " Bad address."},
    {10022, " Invalid argument."},
    {10024, " Too many open files."},
    {10035, " Operation would block."},
    {10036, " Operation now in progress."},
    {10037, " Operation already in progress."},
    {10038, " Socket operation on non-socket."},
    {10039, " Destination address required."},
    {10040, " Message too long."},
    {10041, " Protocol wrong type for socket."},
    {10042, " Bad protocol option."},
    {10043, " Protocol not supported."},
    {10044, " Socket type not supported."},
    {10045, " Operation not supported on socket."},
    {10046, " Protocol family not supported."},
    {10047, " Address family not supported by protocol family."},
    {10048, " Address already in use."},
    {10049, " Can't assign requested address."},
    {10050, " Network is down."},
    {10051, " Network is unreachable."},
    {10052, " Net dropped connection or reset."},
    {10053, " Software caused connection abort."},
    {10055, " No buffer space available."},
    {10056, " Socket is already connected."},
    {10057, " Socket is not connected."},
    {10058, " Can't send after socket shutdown."},
    {10059, " Too many references, can't splice."},
    {10060, " Connection timed out."},
    {10061, " Connection refused."},
    {10062, " Too many levels of symbolic links."},
    {10063, " File name too long."},
    {10064, " Host is down."},
    {10065, " No route to host."},
    {10066, " Directory not empty."},
    {10067, " Too many processes."},
    {10068, " Too many users."},
    {10069, " Disc Quota Exceeded."},
    {10070, " Stale NFS file handle."},
    {10071, " Too many levels of remote in path."},
    {10072, " Network subsystem is unavailable."},
    {10073, " WINSOCK DLL Version out of range."},
    {10074, " Winsock not loaded yet."},
    {11001, " Host not found."},
    {11002, " Non-authoritative Host not found."},
    {11003, " Non-recoverable errors: FORMERR, REFUSED, NOTIMP."},
    {11004, " Valid name, no data record {check DNS setup)."},
}};

} // namespace

std::string SocketErrorMessage(int code)
{
    // A plain search from the top; a number that is not in the table, such as 0, falls through to
    // the empty string.
    for (const auto& [number, text] : kTexts)
        if (number == code) return text;
    return {};
}

void ShowSocketError(int code)
{
    const std::string text = SocketErrorMessage(code);
    if (text.empty()) return;
    // A box runs its own event loop, in which the same failure comes again at the next try: while
    // a box shows a text, that text is not stacked on top of it.
    static std::set<std::string> open;
    // While the box for 10061 is open, a nested call with 10061 fails to insert and returns; one
    // with 10060 has another text and opens its own box.
    if (!open.insert(text).second) return;
    platform::ShowMessage(text, {}, platform::MessageButtons::Ok, platform::MessageIcon::None);
    // Only now may the same text be shown again.
    open.erase(text);
}

} // namespace zmt
