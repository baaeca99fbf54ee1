#pragma once
// What every fuzz target shares: the process set-up, a reader of the input's leading choice
// bytes, and the check that stops the fuzzer when a property of the code fails.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Every target starts the same way: LLVMFuzzerInitialize, defined once with these helpers, sets
// up the Qt application that timers and sockets need (a widget application for the targets built
// with RB_FUZZ_WIDGETS), message boxes that answer themselves, and no network (NetworkSandbox.h).

// Frees what the code under test handed to the event loop for freeing; no event loop runs here.
void FreeDeferredObjects();

// Ends the run as a crash, naming the property that failed, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string& property);

// Takes choice bytes off the front of the input; an exhausted input gives zeros.
class InputReader {
public:
    InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The next byte's value out of count choices.
    std::size_t Choice(std::size_t count) { return Byte() % count; }
    std::string Bytes(std::size_t length);
    std::string Rest() { return Bytes(size_ - at_); }
    std::size_t Remaining() const { return size_ - at_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace fuzzing
