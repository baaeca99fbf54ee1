#pragma once
// A buyer list as the engine makes it (with the hall buyer), on a counter and a local time that
// the test drives. Every notice is recorded.

#include "engine/KoperInfo.h"
#include "platform/MonotonicClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

using namespace engine;

// One press report with the values most tests leave as they are.
struct Report {
    std::string id{};
    std::string key{};
    int32_t button = dsPressed;
    int32_t release = 0;
    int32_t total = 1;
    std::string actieve{};
    bool initial = false;
    int32_t prijs = 100;
};

class KoperLijstTest : public ::testing::Test {
protected:
    KoperLijstTest()
    {
        platform::SetPerformanceCounterSource([this] { return counter_; });
        lijst.Now = [this] { return now; };
        lijst.OnBadPress = [this](const std::string& id, bool value) { badPresses.emplace_back(id, value); };
        lijst.AddKoper(std::string(ZaalKoperID), true);
    }
    ~KoperLijstTest() override { platform::SetPerformanceCounterSource(nullptr); }

    void AdvanceMs(int64_t ms) { counter_ += ms * (platform::QueryPerformanceFrequency() / 1000); }

    // Direction letter, lot number and the price in eight digits.
    static std::string Key(const std::string& lot, int price, char direction = 'U')
    {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08d", price);
        return direction + lot + digits;
    }

    // A remote buyer, cleared of the late mark that every new one starts with.
    TkoperInfo& Buyer(const std::string& id, const std::string& code)
    {
        TkoperInfo* koper = lijst.AddKoper(id, code, "extra", false);
        lijst.SetBadQuality(*koper, false);
        return *koper;
    }

    void Send(const Report& r)
    {
        lijst.UpdateStapStatus(r.id, r.key, r.prijs, r.button, r.release, r.initial, r.total, r.actieve);
    }

    // The hall's own report of a step, with its number of pressers.
    void SendHall(const std::string& key, int32_t total, const std::string& actieve = "")
    {
        Send({.id = std::string(ZaalKoperID),
              .key = key,
              .button = total > 0 ? dsPressed : dsReleased,
              .total = total,
              .actieve = actieve});
    }

    const TKoperStapStatus& CellOf(const std::string& id, int index) const
    {
        return lijst.StatusMatrix()[lijst.FindKoper(id)->MatrixIndex][index];
    }

    TKoperLijst lijst;
    TTijd now = TTijd{} + std::chrono::hours(24 * 365 * 50);
    std::vector<std::pair<std::string, bool>> badPresses;

private:
    int64_t counter_ = 1'000'000'000;
};

} // namespace enginetest
