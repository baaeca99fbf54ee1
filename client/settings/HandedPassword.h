#pragma once
// The password that one run of the program hands the next when an update restarts it: through a
// pipe the new program inherits, never on its command line, which every user of the machine can
// read (/proc/<pid>/cmdline). The environment names only the pipe's descriptor; the pipe is
// readable by the processes that hold it alone, and nothing of it reaches a file.

#include <optional>
#include <string>

namespace client {

inline constexpr const char* kPasswordDescriptorVariable = "RB_PASSWORD_FD";

// A pipe that holds Password and is closed for writing: its read end (close-on-exec, for the
// caller to hand on), or -1.
int PasswordPipe(const std::string& Password);

// The password in the pipe that the environment names, read at once without waiting; the name
// leaves the environment, so that nothing the program starts sees it. nullopt when none.
std::optional<std::string> TakeHandedPassword();

} // namespace client
