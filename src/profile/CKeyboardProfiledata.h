#pragma once

// Profile of a keyboard page: adds the keyboard settings, the custom light colour
// groups with the chosen group, and the screen's frame interval.

#include "profile/CBasicProfiledata.h"

#include <vector>

class CKeyboardProfiledata : public CBasicProfiledata {
public:
    // "SystemStages": Repeat, RepeatDelay, Key6Flag, PollingRate, WFlag, WinFlag.
    KeyboardSystemRecord GetSystemStages();
    void SetSystemStages(const KeyboardSystemRecord& record);

    // Group g of "CustomLightMode" "LightColorInfo", one colour per key; empty when
    // the group is not stored.
    std::vector<KeyColor> GetCustomColors(int group);
    // Stores the group; a missing group is created with every key object.
    void SetCustomColors(int group, const std::vector<KeyColor>& colors);
    // "CustomLightModeGroupIndex", 0 when absent.
    int GetCustomGroupIndex();
    void SetCustomGroupIndex(int index);

    // "FrameIntervalTime" in milliseconds, 0 when absent.
    WORD GetFrameIntervalTime();
    void SetFrameIntervalTime(WORD milliseconds);

private:
    KeyboardSystemRecord m_system;
    std::vector<KeyColor> m_colors;
    int m_groupIndex = 0;
    WORD m_frameInterval = 0;
};
