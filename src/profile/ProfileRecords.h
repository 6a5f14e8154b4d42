#pragma once

// The fixed records a profile section turns into. Their byte layouts are shared with
// the device pages, which copy them into device blocks, so each is checked for size.

#include "platform/WinTypes.h"

#include <array>
#include <cstring>

#pragma pack(push, 1)

// One button function: the button number and the three device bytes of the
// assignment encoding.
struct KeyAssignment {
    WORD button = 0;
    BYTE type = 0;
    BYTE p1 = 0;
    BYTE p2 = 0;
    BYTE spare = 0;

    // The profile's number form: type << 16 | p1 << 8 | p2.
    DWORD Packed() const { return DWORD{type} << 16 | DWORD{p1} << 8 | DWORD{p2}; }
    static KeyAssignment FromPacked(WORD buttonNumber, DWORD packed) {
        KeyAssignment a;
        a.button = buttonNumber;
        a.type = static_cast<BYTE>(packed >> 16);
        a.p1 = static_cast<BYTE>(packed >> 8);
        a.p2 = static_cast<BYTE>(packed);
        return a;
    }
    // Same function (the button number is not compared).
    bool SameFunction(const KeyAssignment& o) const {
        return type == o.type && p1 == o.p1 && p2 == o.p2;
    }
    friend bool operator==(const KeyAssignment&, const KeyAssignment&) = default;
};
static_assert(sizeof(KeyAssignment) == 6);

// The current and the factory function of one button.
struct KeyListEntry {
    KeyAssignment current;
    KeyAssignment factory;
    friend bool operator==(const KeyListEntry&, const KeyListEntry&) = default;
};
static_assert(sizeof(KeyListEntry) == 12);

// The lighting setting that every lighting record starts with: the profile's
// lighting, one light's own setting, a custom effect's step and the effect
// engine's parameters.
struct LightSetting {
    BYTE mode = 0;       // effect index
    BYTE brightness = 0; // level 0-4
    BYTE speed = 0;      // 0-4
    BYTE direction = 0;
    BYTE colourful = 0; // colour cycling
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    friend bool operator==(const LightSetting&, const LightSetting&) = default;
};
static_assert(sizeof(LightSetting) == 8);

// A profile's lighting ("LightInfo"). Travels as four 32-bit words.
struct LightInfo : LightSetting {
    BYTE unused8[3] = {0, 0, 0};
    BYTE zzccLedMode = 0;
    BYTE customGroup = 0;
    BYTE oldLedMode = 0;
    BYTE unused14[2] = {0, 0};

    std::array<DWORD, 4> ToWords() const {
        std::array<DWORD, 4> words{};
        std::memcpy(words.data(), this, sizeof(*this));
        return words;
    }
    static LightInfo FromWords(const std::array<DWORD, 4>& words) {
        LightInfo info;
        std::memcpy(static_cast<void*>(&info), words.data(), sizeof(info));
        return info;
    }
    friend bool operator==(const LightInfo&, const LightInfo&) = default;
};
static_assert(sizeof(LightInfo) == 16);
using LightInfoRecord = LightInfo;

// The device-driven music mode ("AudioLightInfo").
struct AudioLightInfo {
    BYTE audioMode = 0;
    BYTE bkRed = 0;
    BYTE bkGreen = 0;
    BYTE bkBlue = 0;
    BYTE fgRed = 0;
    BYTE fgGreen = 0;
    BYTE fgBlue = 0;
    BYTE sevenColorFlags = 0; // foreground colour cycling
    BYTE colorTypeFlags = 0;  // 1 foreground, 0 background being edited
    friend bool operator==(const AudioLightInfo&, const AudioLightInfo&) = default;
};
static_assert(sizeof(AudioLightInfo) == 9);
using AudioLightRecord = AudioLightInfo;

// One light's own setting ("LightList" entry).
struct LedSettingRecord : LightSetting {
    BYTE zero[2] = {0, 0};
    BYTE present = 0; // 1 for an object in the list, 0 for a null entry
    friend bool operator==(const LedSettingRecord&, const LedSettingRecord&) = default;
};
static_assert(sizeof(LedSettingRecord) == 11);

// One step of a custom light effect ("LEDEffectList" entry).
struct LedEffectStep : LightSetting {
    BYTE unused8[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    DWORD time = 0;  // milliseconds the step stays
    DWORD cycle = 0; // "Cyle"
    friend bool operator==(const LedEffectStep&, const LedEffectStep&) = default;
};
static_assert(sizeof(LedEffectStep) == 24);

#pragma pack(pop)

// One DPI stage of the mouse ("StageDPIs" entry).
struct DpiStage {
    BYTE active = 0; // stage enabled
    BYTE xy = 0;     // byte 1 of the device's stage record, sent as is
    WORD dpiX = 0;
    WORD dpiY = 0;
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    friend bool operator==(const DpiStage&, const DpiStage&) = default;
};

// The mouse's pointer values and report rates as four words of two 16-bit halves.
struct SystemStagesRecord {
    std::array<DWORD, 4> words{};

    WORD Half(int word, bool high) const {
        return static_cast<WORD>(high ? words[word] >> 16 : words[word] & 0xFFFF);
    }
    void SetHalf(int word, bool high, WORD v) {
        words[word] = high ? (words[word] & 0xFFFFu) | DWORD{v} << 16
                           : (words[word] & 0xFFFF0000u) | DWORD{v};
    }
    WORD DoubleClickTime() const { return Half(0, false); }
    WORD MouseSpeed() const { return Half(0, true); }
    WORD PointerPrecision() const { return Half(1, false); }
    WORD ScrollPage() const { return Half(1, true); }
    WORD WheelLines() const { return Half(2, false); }
    WORD CableRateIndex() const { return Half(2, true); }
    WORD ReceiverRateIndex() const { return Half(3, false); }
    WORD LedStatus() const { return Half(3, true); }
    void SetDoubleClickTime(WORD v) { SetHalf(0, false, v); }
    void SetMouseSpeed(WORD v) { SetHalf(0, true, v); }
    void SetPointerPrecision(WORD v) { SetHalf(1, false, v); }
    void SetScrollPage(WORD v) { SetHalf(1, true, v); }
    void SetWheelLines(WORD v) { SetHalf(2, false, v); }
    void SetCableRateIndex(WORD v) { SetHalf(2, true, v); }
    void SetReceiverRateIndex(WORD v) { SetHalf(3, false, v); }
    void SetLedStatus(WORD v) { SetHalf(3, true, v); }
    friend bool operator==(const SystemStagesRecord&, const SystemStagesRecord&) = default;
};

// The keyboard's settings: Repeat, RepeatDelay, Key6Flag, PollingRate, WFlag, WinFlag
// as three words of two 16-bit halves (low half first).
struct KeyboardSystemRecord {
    std::array<DWORD, 3> words{};

    WORD Value(int i) const {
        return static_cast<WORD>(i % 2 ? words[i / 2] >> 16 : words[i / 2] & 0xFFFF);
    }
    void SetValue(int i, WORD v) {
        DWORD& w = words[i / 2];
        w = i % 2 ? (w & 0xFFFFu) | DWORD{v} << 16 : (w & 0xFFFF0000u) | DWORD{v};
    }
    friend bool operator==(const KeyboardSystemRecord&, const KeyboardSystemRecord&) = default;
};

// One key's colour of a custom light group.
struct KeyColor {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE alpha = 0;
    friend bool operator==(const KeyColor&, const KeyColor&) = default;
};
static_assert(sizeof(KeyColor) == 4);
