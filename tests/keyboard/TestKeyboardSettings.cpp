// The keyboard's settings block: what a write carries, what a read gives back.

#include "keyboard/KeyboardSettings.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace keyboard;

namespace {

QList<int> Codes() {
    QList<int> codes;
    for (int i = 0; i <= 30; ++i)
        codes << i;
    return codes;
}

SettingsBlock Pattern() {
    SettingsBlock b{};
    std::iota(b.begin(), b.end(), BYTE{0x80});
    return b;
}

TEST(KeyboardSettings, WriteCarriesProfileClockAndTheKeyboardsOwnBytes) {
    SettingsSource s;
    s.light.mode = 5;
    s.light.brightness = 3;
    s.light.speed = 1;
    s.light.direction = 1;
    s.light.colourful = 1;
    s.light.red = 10;
    s.light.green = 20;
    s.light.blue = 30;
    s.light.zzccLedMode = 7;
    s.light.customGroup = 2;
    s.system.SetValue(kReportRate, 2);
    s.system.SetValue(kWKey, 1);
    s.system.SetValue(kSixKey, 1);
    s.system.SetValue(kWinLock, 1);
    s.frameInterval = 0x1234;
    s.effectCodes = Codes();
    s.now = {9, 7, 15, 0, 5, 3}; // 15:07:09 on Sunday 5 March
    const SettingsBlock last = Pattern();
    const SettingsBlock b = EncodeSettings(last, s);

    const std::vector<BYTE> head(b.begin(), b.begin() + 9);
    EXPECT_EQ(head, (std::vector<BYTE>{0, 5, 3, 3, 1, 1, 10, 20, 30}));
    EXPECT_EQ(b[16], 0);
    EXPECT_EQ(b[17], last[17]);
    EXPECT_EQ(b[18], 7);
    EXPECT_EQ((std::vector<BYTE>(b.begin() + 19, b.begin() + 23)), (std::vector<BYTE>{1, 1, 1, 2}));
    EXPECT_EQ(b[25], 2);
    EXPECT_EQ((std::vector<BYTE>(b.begin() + 35, b.begin() + 41)),
              (std::vector<BYTE>{0x09, 0x07, 0x15, 0x00, 0x05, 0x03}));
    EXPECT_EQ(b[42], 0x34);
    EXPECT_EQ(b[43], 0x12);
    EXPECT_EQ(b[44], 0);
    for (int i : {9, 15, 23, 24, 26, 33, 34, 41}) {
        EXPECT_EQ(b[static_cast<std::size_t>(i)], last[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(KeyboardSettings, HostDrawnEffectsAreWrittenAsFE) {
    const struct {
        int mode;
        BYTE code;
    } cases[] = {{28, 28}, {29, 0xFE}, {30, 0xFE}, {0, 0}};
    for (const auto& c : cases) {
        SettingsSource s;
        s.effectCodes = Codes();
        s.light.mode = static_cast<BYTE>(c.mode);
        EXPECT_EQ(EncodeSettings({}, s)[kEffectByte], c.code) << c.mode;
    }
}

TEST(KeyboardSettings, ReadKeepsTheEffectForFEAndUnknownCodes) {
    LightInfo current;
    current.mode = 29;
    KeyboardSystemRecord system;
    system.SetValue(kReportRate, 3);
    system.SetValue(kRepeat, 9);
    const struct {
        BYTE code;
        int mode;
    } cases[] = {{0xFE, 29}, {0x77, 29}, {6, 6}};
    for (const auto& c : cases) {
        SettingsBlock b{};
        b[kEffectByte] = c.code;
        b[kSpeedByte] = 1;
        b[kWKeyByte] = 1;
        b[kReportRateByte] = 0;
        b[kFrameIntervalByte] = 0x10;
        const DecodedSettings d = DecodeSettings(b, current, system, Codes());
        EXPECT_EQ(d.light.mode, c.mode) << int(c.code);
        EXPECT_EQ(d.light.speed, 3);
        EXPECT_EQ(d.system.Value(kWKey), 1);
        EXPECT_EQ(d.system.Value(kReportRate), 3) << "the report rate is not read back";
        EXPECT_EQ(d.system.Value(kRepeat), 9);
        EXPECT_EQ(d.frameInterval, 0x10);
    }
}

} // namespace
