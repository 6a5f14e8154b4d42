/*
 * Converts between the keyboard's settings block and the profile's lighting and system values.
 * EncodeSettings starts from the last block read, so bytes it does not set pass through unchanged.
 * It then overwrites the fields it owns: it maps the profile's effect index to the keyboard's
 * code, inverts the speed and packs the clock as BCD. DecodeSettings works the other way, on top
 * of the current profile values, so a code it cannot map leaves the effect as it was.
 */
#include "keyboard/KeyboardSettings.h"

#include <algorithm>

namespace keyboard {

namespace {

// Effects the host draws itself; the keyboard is told to leave its lights alone.
constexpr int kHostEffects[] = {29, 30};

} // namespace

BYTE ToBcd(int value) {
    // Two decimal digits, tens in the high nibble: 47 gives 0x47. Values are clamped first, so 120
    // is sent as 0x99 and -3 as 0x00.
    value = std::clamp(value, 0, 99);
    return static_cast<BYTE>((value / 10) << 4 | (value % 10));
}

SettingsBlock EncodeSettings(const SettingsBlock& lastRead, const SettingsSource& s) {
    SettingsBlock b = lastRead;
    b[kProfileByte] = s.profileByte;
    const int mode = s.light.mode;
    BYTE code = b[kEffectByte];
    // A mode with no entry in the code list keeps the effect byte last read.
    if (mode >= 0 && mode < s.effectCodes.size())
        code = static_cast<BYTE>(s.effectCodes[mode]);
    // DecodeSettings reads this code as "keep the current effect", so reading back a host-drawn
    // effect does not change the profile's mode.
    if (std::find(std::begin(kHostEffects), std::end(kHostEffects), code) != std::end(kHostEffects))
        code = kHostEffectCode;
    b[kEffectByte] = code;
    b[kBrightnessByte] = s.light.brightness;
    // The block stores speed inverted: profile speed 1 is written as 3, and any speed above 4 is
    // written as 0.
    b[kSpeedByte] = static_cast<BYTE>(kMaxSpeed - std::min<int>(s.light.speed, kMaxSpeed));
    b[kDirectionByte] = s.light.direction;
    b[kColourfulByte] = s.light.colourful;
    b[kRedByte] = s.light.red;
    b[kGreenByte] = s.light.green;
    b[kBlueByte] = s.light.blue;
    b[kZeroByte16] = 0;
    b[kZzccByte] = s.light.zzccLedMode;
    b[kWKeyByte] = static_cast<BYTE>(s.system.Value(kWKey));
    b[kSixKeyByte] = static_cast<BYTE>(s.system.Value(kSixKey));
    b[kWinLockByte] = static_cast<BYTE>(s.system.Value(kWinLock));
    b[kReportRateByte] = static_cast<BYTE>(s.system.Value(kReportRate));
    b[kCustomGroupByte] = s.light.customGroup;
    b[kSecondsByte] = ToBcd(s.now.second);
    b[kSecondsByte + 1] = ToBcd(s.now.minute);
    b[kSecondsByte + 2] = ToBcd(s.now.hour);
    // The weekday goes as a plain 0-6 number, not BCD.
    b[kSecondsByte + 3] = static_cast<BYTE>(std::clamp(s.now.weekday, 0, 6));
    b[kSecondsByte + 4] = ToBcd(s.now.day);
    b[kSecondsByte + 5] = ToBcd(s.now.month);
    // Little-endian: an interval of 0x0123 is written as 0x23 and then 0x01.
    b[kFrameIntervalByte] = static_cast<BYTE>(s.frameInterval & 0xFF);
    b[kFrameIntervalByte + 1] = static_cast<BYTE>(s.frameInterval >> 8);
    b[kZeroByte44] = 0;
    return b;
}

DecodedSettings DecodeSettings(const SettingsBlock& b, const LightInfo& currentLight,
                               const KeyboardSystemRecord& currentSystem,
                               const QList<int>& effectCodes) {
    DecodedSettings d;
    d.light = currentLight;
    if (b[kEffectByte] != kHostEffectCode) {
        const auto index = effectCodes.indexOf(b[kEffectByte]);
        if (index >= 0)
            d.light.mode = static_cast<BYTE>(index);
    }
    d.light.brightness = b[kBrightnessByte];
    // The inverse of the encoding: block byte 3 gives speed 1, and bytes above 4 give speed 0.
    d.light.speed = static_cast<BYTE>(kMaxSpeed - std::min<int>(b[kSpeedByte], kMaxSpeed));
    d.light.direction = b[kDirectionByte];
    d.light.colourful = b[kColourfulByte];
    d.light.red = b[kRedByte];
    d.light.green = b[kGreenByte];
    d.light.blue = b[kBlueByte];
    d.light.zzccLedMode = b[kZzccByte];
    d.light.customGroup = b[kCustomGroupByte];
    d.system = currentSystem;
    // Only these three flags come back from the block. Report rate, repeat and repeat delay stay
    // as they are in the current record.
    d.system.SetValue(kWKey, b[kWKeyByte]);
    d.system.SetValue(kSixKey, b[kSixKeyByte]);
    d.system.SetValue(kWinLock, b[kWinLockByte]);
    d.frameInterval = static_cast<WORD>(b[kFrameIntervalByte] | b[kFrameIntervalByte + 1] << 8);
    return d;
}

} // namespace keyboard
