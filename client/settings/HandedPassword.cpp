#include "client/settings/HandedPassword.h"

#include "platform/WholeNumber.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace client {
namespace {

// A password is short; more than this is no password.
constexpr std::size_t kMaxPassword = 4096;

} // namespace

int PasswordPipe(const std::string& Password)
{
    if (Password.size() > kMaxPassword) return -1;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    // Below the pipe's buffer, so the write never waits for a reader.
    const bool written = write(ends[1], Password.data(), Password.size()) == static_cast<ssize_t>(Password.size());
    close(ends[1]);
    if (written) return ends[0];
    close(ends[0]);
    return -1;
}

std::optional<std::string> TakeHandedPassword()
{
    const char* named = std::getenv(kPasswordDescriptorVariable);
    if (named == nullptr) return std::nullopt;
    const std::optional<int> fd = platform::WholeNumber<int>(named);
    unsetenv(kPasswordDescriptorVariable);
    struct stat status {};
    if (!fd || *fd < 0 || fstat(*fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return std::nullopt;
    // Whatever the pipe holds now: a writer that is still there must not hold up the start.
    fcntl(*fd, F_SETFL, fcntl(*fd, F_GETFL) | O_NONBLOCK);
    std::string password(kMaxPassword + 1, '\0');
    std::size_t size = 0;
    ssize_t got = 0;
    while (size < password.size() &&
           ((got = read(*fd, password.data() + size, password.size() - size)) > 0 || (got < 0 && errno == EINTR)))
        size += got > 0 ? static_cast<std::size_t>(got) : 0;
    close(*fd);
    if (size > kMaxPassword) return std::nullopt;
    password.resize(size);
    return password;
}

} // namespace client
