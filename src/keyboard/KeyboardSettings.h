#pragma once

// The keyboard's 45-byte settings block: what the page writes into it from the
// profile (lighting, keyboard settings, the clock) and what it takes back from a
// block read. Bytes the page does not know travel as last read.

#include "platform/WinTypes.h"
#include "profile/ProfileRecords.h"

#include <QList>

#include <array>
#include <optional>

namespace keyboard {

inline constexpr int kSettingsSize = 45;
inline constexpr WORD kSettingsStride = 56;
inline constexpr BYTE kHostEffectCode = 0xFE;
inline constexpr int kMaxSpeed = 4;

using SettingsBlock = std::array<BYTE, kSettingsSize>;

enum SettingsByte : int {
    kProfileByte = 0,
    kEffectByte = 1,
    kBrightnessByte = 2,
    kSpeedByte = 3,
    kDirectionByte = 4,
    kColourfulByte = 5,
    kRedByte = 6,
    kGreenByte = 7,
    kBlueByte = 8,
    kZeroByte16 = 16,
    kEventByte17 = 17,
    kZzccByte = 18,
    kWKeyByte = 19,
    kSixKeyByte = 20,
    kWinLockByte = 21,
    kReportRateByte = 22,
    kCustomGroupByte = 25,
    kSecondsByte = 35,
    kFrameIntervalByte = 42,
    kZeroByte44 = 44,
};

// Indexes of the keyboard settings in the system stages.
enum SystemValue : int {
    kRepeat = 0,
    kRepeatDelay = 1,
    kSixKey = 2,
    kReportRate = 3,
    kWKey = 4,
    kWinLock = 5
};

// Local time as the block carries it.
struct ClockTime {
    int second = 0;
    int minute = 0;
    int hour = 0;
    int weekday = 0; // 0 Sunday
    int day = 1;
    int month = 1;
};

BYTE ToBcd(int value);

struct SettingsSource {
    LightInfo light;
    KeyboardSystemRecord system;
    WORD frameInterval = 0;
    QList<int> effectCodes; // the "value" list of the keyboard's effects
    ClockTime now;
    BYTE profileByte = 0;
};

// The block to write: lastRead with the fields the program owns.
SettingsBlock EncodeSettings(const SettingsBlock& lastRead, const SettingsSource& source);

struct DecodedSettings {
    LightInfo light;             // mode kept from current when the code says so
    KeyboardSystemRecord system; // flags from the block, the rest as current
    WORD frameInterval = 0;
};

// What a block read says, on top of the current profile values. An effect code of
// 0xFE or one not in the list keeps the current effect.
DecodedSettings DecodeSettings(const SettingsBlock& block, const LightInfo& currentLight,
                               const KeyboardSystemRecord& currentSystem,
                               const QList<int>& effectCodes);

} // namespace keyboard
