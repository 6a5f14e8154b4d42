#pragma once

// When a draining battery is worth a notification: at 15 % and at 5 %, each once
// per discharge. Charging arms both again.

#include <array>
#include <optional>

class BatteryAlerts {
public:
    static constexpr std::array<int, 2> kLevels = {15, 5};

    // The level just crossed (15 or 5), or nothing. A first reading that is
    // already low tells the lowest level it is under.
    std::optional<int> Feed(int percent, bool charging) {
        if (charging) {
            m_told = {};
            return std::nullopt;
        }
        std::optional<int> crossed;
        for (size_t i = 0; i < kLevels.size(); ++i) {
            if (percent <= kLevels[i] && !m_told[i]) {
                m_told[i] = true;
                crossed = kLevels[i];
            }
        }
        return crossed;
    }

private:
    std::array<bool, kLevels.size()> m_told = {};
};
