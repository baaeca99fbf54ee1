#pragma once
// Cuts a received byte stream into lines at a line end, holding a partial line until the rest
// arrives, however the stream was cut into reads.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LineSplitter {
public:
    struct Piece {
        std::string text; // without the line end
        bool lineEnd = false; // false: a piece handed over without its line end (see SetMaxHeld)
        bool operator==(const Piece&) const = default;
    };

    // An empty line end hands the data over as it arrives.
    void SetLineEnd(std::string lineEnd);
    const std::string& LineEnd() const { return lineEnd_; }
    // A partial line that grows to this many bytes is handed over as it stands, so that a peer that
    // never sends a line end cannot make it grow without bound. At least 1.
    void SetMaxHeld(std::size_t bytes);
    std::size_t MaxHeld() const { return maxHeld_; }

    // The complete lines (and capped pieces) that the data finishes, in order.
    std::vector<Piece> Feed(std::string_view data);
    // The partial line held so far, taken out; empty when there is none.
    std::string TakeRest();

private:
    std::string lineEnd_ = "\r";
    std::size_t maxHeld_ = 32768;
    std::string held_;
};

} // namespace platform
