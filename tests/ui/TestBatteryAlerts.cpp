// A draining battery is told at 15 % and at 5 %, each once per discharge.

#include "ui/BatteryAlerts.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(BatteryAlerts, EachLevelOncePerDischarge) {
    struct Reading {
        int percent;
        bool charging;
        std::optional<int> told;
    };
    const struct {
        const char* name;
        std::vector<Reading> readings;
    } cases[] = {
        {"drain",
         {{80, false, {}},
          {16, false, {}},
          {15, false, 15},
          {14, false, {}},
          {6, false, {}},
          {5, false, 5},
          {1, false, {}}}},
        // A jump over both levels tells the lower one, and not the upper one after it.
        {"first reading low", {{3, false, 5}, {10, false, {}}, {2, false, {}}}},
        {"charging arms again", {{14, false, 15}, {14, true, {}}, {40, true, {}}, {14, false, 15}}},
        // Back above a level without charging (a reading that wobbles) is no new discharge.
        {"wobble", {{15, false, 15}, {17, false, {}}, {15, false, {}}}},
    };
    for (const auto& c : cases) {
        BatteryAlerts alerts;
        for (size_t i = 0; i < c.readings.size(); ++i) {
            const Reading& r = c.readings[i];
            EXPECT_EQ(alerts.Feed(r.percent, r.charging), r.told) << c.name << ", reading " << i;
        }
    }
}

} // namespace
