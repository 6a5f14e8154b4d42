#pragma once

// The mouse pad's 21-byte lighting block as the page caches it and as it travels.
// The cache holds the effect as its place in the mode list and the speed as the
// lighting panel shows it; on the wire byte 1 is the pad's code of the effect and
// byte 3 is 4 - speed. Bytes 0, 4 and 9-20 are the pad's: the page only carries them.

#include "platform/WinTypes.h"
#include "profile/ProfileRecords.h"

#include <QList>

#include <array>
#include <span>

struct PadLightBlock {
    static constexpr int kSize = 21;
    static constexpr int kReadSize = 45;      // a profile record as read
    static constexpr WORD kRecordStride = 56; // profile P's record at P * 56
    static constexpr WORD kWriteStride = 64;  // written at slot * 64
    static constexpr int kMaxSpeed = 4;
    static constexpr int kHighestEffect = 8;

    enum Byte : int {
        kProfile = 0,
        kEffect = 1,
        kBrightness = 2,
        kSpeed = 3,
        kMultiColour = 5,
        kRed = 6,
        kGreen = 7,
        kBlue = 8,
    };

    std::array<BYTE, kSize> bytes{};

    // The profile's lighting into bytes 1-3 and 5-8; the pad's bytes stay.
    void TakeLighting(const LightSetting& light);
    // A read record (at least 21 bytes) of profile index profile, with the effect code
    // looked up in modeCodes (first match; an unknown code is kept) and the speed turned
    // back.
    static PadLightBlock FromWire(std::span<const BYTE> record, BYTE profile,
                                  const QList<int>& modeCodes);
    // The 21 bytes to send for effect index effect: its code (an index above 8 or
    // without a code sends the code of effect 0) and the speed turned.
    std::array<BYTE, kSize> ToWire(int effect, const QList<int>& modeCodes) const;

    friend bool operator==(const PadLightBlock&, const PadLightBlock&) = default;
};
