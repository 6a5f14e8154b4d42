#pragma once

// What the mouse's device logic asks of its page. Every call comes on the
// user-interface thread; the defaults do nothing, so tests override only what they
// watch.

#include "platform/WinTypes.h"
#include "profile/ProfileRecords.h"

#include <array>
#include <vector>

class IMousePageView {
public:
    static constexpr int kStatusSize = 6;

    virtual ~IMousePageView() = default;

    // The panels show the profile again.
    virtual void RefreshPanels() {}
    // The lighting panel is usable only while the mouse reports lighting.
    virtual void SetLightingAvailable(bool available) { (void)available; }
    // After a key-table read: the DPI sliders take 600-7200 and the edit boxes 0-7200.
    virtual void SetDpiRanges() {}
    // The power item shows battery and charging state.
    virtual void ShowPowerStatus(const std::array<BYTE, kStatusSize>& status) { (void)status; }
    // Start timer 1002 (50 ms) of the device-list item; it calls RereadPerformance.
    virtual void ScheduleReread() {}
    // The key summary list shows the key list again.
    virtual void RefreshKeySummary() {}
    // The window's status line shows the language text key.
    virtual void ShowStatus(const char* key) { (void)key; }
    // The receiver's link to the mouse came up or went down.
    virtual void LinkStateChanged(bool up) { (void)up; }
    // The mouse did not take a macro image.
    virtual void MacroWriteFailed() {}
    // A profile's key list was taken: repaint the "key_" buttons' marks.
    virtual void KeyListLoaded(const std::vector<KeyListEntry>& keyList) { (void)keyList; }
};
