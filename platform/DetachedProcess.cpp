#include "platform/DetachedProcess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// Everything the child needs, made before the fork: between fork and exec only calls that are
// safe in a copy of a threaded process may run.
struct PreparedExec {
    std::vector<std::string> strings;
    std::vector<char*> argv, envp;
};

PreparedExec Prepare(const DetachedStart& Start)
{
    PreparedExec prepared;
    prepared.strings.push_back(QFile::encodeName(Start.Program).toStdString());
    for (const QString& argument : Start.Arguments) prepared.strings.push_back(argument.toLocal8Bit().toStdString());
    const std::size_t arguments = prepared.strings.size();
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        environment[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    for (const auto& [name, value] : Start.Environment) environment[name.toStdString()] = value.toStdString();
    for (const auto& [name, value] : environment) prepared.strings.emplace_back(name).append("=").append(value);
    for (std::size_t i = 0; i < prepared.strings.size(); ++i)
        (i < arguments ? prepared.argv : prepared.envp).push_back(prepared.strings[i].data());
    prepared.argv.push_back(nullptr);
    prepared.envp.push_back(nullptr);
    return prepared;
}

// Moves the given descriptors above every target number, so that no dup2 overwrites a source.
std::vector<std::pair<int, int>> Lifted(const std::vector<std::pair<int, int>>& Descriptors)
{
    int above = 3;
    for (const auto& [from, to] : Descriptors) above = std::max(above, to + 1);
    std::vector<std::pair<int, int>> lifted;
    lifted.reserve(Descriptors.size());
    for (const auto& [from, to] : Descriptors) lifted.emplace_back(fcntl(from, F_DUPFD_CLOEXEC, above), to);
    return lifted;
}

} // namespace

bool StartDetached(const DetachedStart& Start)
{
    PreparedExec prepared = Prepare(Start);
    const std::vector<std::pair<int, int>> descriptors = Lifted(Start.Descriptors);
    const std::string folder = QFile::encodeName(Start.Folder).toStdString();
    // The grandchild writes its errno here when exec fails; the pipe closes unread when it succeeds.
    int report[2];
    bool started = false;
    if (pipe2(report, O_CLOEXEC) == 0) {
        const pid_t child = fork();
        if (child == 0) {
            setsid();
            const pid_t grandchild = fork();
            if (grandchild == 0) {
                bool ready = chdir(folder.c_str()) == 0;
                for (const auto& [from, to] : descriptors) ready = ready && from >= 0 && dup2(from, to) == to;
                if (ready) execve(prepared.argv[0], prepared.argv.data(), prepared.envp.data());
                const int error = errno;
                (void)!write(report[1], &error, sizeof error);
                _exit(127);
            }
            _exit(grandchild > 0 ? 0 : 1);
        }
        close(report[1]);
        if (child > 0) {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
            int error = 0;
            ssize_t got = 0;
            while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
            started = got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        close(report[0]);
    }
    for (const auto& [from, to] : descriptors)
        if (from >= 0) close(from);
    return started;
}

} // namespace platform
