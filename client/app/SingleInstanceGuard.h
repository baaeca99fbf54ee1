#pragma once
// Only one copy of the program runs per user: the first takes a lock file in the user's runtime
// folder and holds it until it ends. A lock left behind by a copy that died does not count.

#include <QLockFile>
#include <QString>

namespace client {

class SingleInstanceGuard {
public:
    static constexpr const char* LockName = "PZK_Ardelis";
    // The box a second copy shows before it ends.
    static constexpr const char* AlreadyRunningText = "Ardelis est d\xE9j\xE0 demarr\xE9!";

    // The user's runtime folder.
    static QString DefaultFolder();

    explicit SingleInstanceGuard(const QString& folder = DefaultFolder());
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Takes the lock; when another copy holds it, or it cannot be made, shows the error box and
    // gives false. The lock is held until the guard is destroyed.
    bool Take();

private:
    QLockFile lock_;
};

} // namespace client
