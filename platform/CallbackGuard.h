#pragma once
// An event handler of the owner may free the very object that is calling it (a connection closed
// from inside its own data-in event). The guard lets the caller notice that and stop, and lets the
// object's destructor see that it is being freed from inside one of its own callbacks.

#include <QObject>

#include <memory>

namespace platform {

class CallbackGuard {
    struct State {
        bool alive = true;
        int depth = 0;
    };

public:
    // Marks a callback in progress for as long as it lives.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<State> state) : state_(std::move(state)) { ++state_->depth; }
        ~Scope() { --state_->depth; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // False once the guarded object has been freed: touch none of its members then.
        bool Alive() const { return state_->alive; }

    private:
        std::shared_ptr<State> state_;
    };

    // The way in for a callback kept where it may outlive the guarded object (a definition held
    // by a message manager): it enters as the guard does, and tells when the object is gone.
    class Entry {
    public:
        Scope Enter() const { return Scope(state_); }

    private:
        friend class CallbackGuard;
        explicit Entry(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    CallbackGuard() = default;
    ~CallbackGuard() { state_->alive = false; }
    CallbackGuard(const CallbackGuard&) = delete;
    CallbackGuard& operator=(const CallbackGuard&) = delete;

    Scope Enter() const { return Scope(state_); }
    Entry KeepEntry() const { return Entry(state_); }
    bool Busy() const { return state_->depth > 0; }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Frees a Qt object that may be in the middle of emitting a signal: its signals are cut first and,
// while a callback is running, the object is left to the event loop to free.
inline void DisposeQObject(QObject* object, bool insideCallback)
{
    if (object == nullptr) return;
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    if (insideCallback)
        object->deleteLater();
    else
        delete object;
}

} // namespace platform
