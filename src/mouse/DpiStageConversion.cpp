#include "mouse/DpiStageConversion.h"

#include <algorithm>

namespace {

constexpr std::size_t kSensorOffset = 9;
constexpr std::size_t kStepOffset = 11;
constexpr std::size_t kBaseOffset = 14;

WORD LittleWord(std::span<const BYTE> bytes, std::size_t at) {
    return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8);
}

WORD ToWord(long long value) {
    return static_cast<WORD>(std::clamp<long long>(value, 0, 0xFFFF));
}

} // namespace

DpiSensor DpiSensor::FromInfoBlock(std::span<const BYTE> info) {
    DpiSensor sensor;
    if (info.size() < kBaseOffset + 2)
        return sensor;
    sensor.id = LittleWord(info, kSensorOffset);
    sensor.step = info[kStepOffset];
    sensor.base = LittleWord(info, kBaseOffset);
    return sensor;
}

namespace dpistage {

int RoundDpi(long long value) {
    if (value <= kMinDpi)
        return kMinDpi;
    if (value >= kMaxDpi)
        return kMaxDpi;
    return static_cast<int>((value + kDpiStep - 1) / kDpiStep * kDpiStep);
}

int DpiFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return kMinDpi;
    bool ok = false;
    const long long value = trimmed.toLongLong(&ok);
    if (ok)
        return RoundDpi(value);
    const bool allDigits =
        std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); });
    return allDigits ? kMaxDpi : kMinDpi;
}

int ShownDpi(WORD stored, const DpiSensor& sensor) {
    if (sensor.StoresDpi())
        return stored;
    const int step = sensor.step;
    if (sensor.id == DpiSensor::kFineAndCoarse && stored > kFineCodes)
        return step * kFineCodes + (stored - kFineCodes) * kDpiStep + sensor.base;
    return stored * step + sensor.base;
}

WORD StoredValue(int dpi, const DpiSensor& sensor) {
    if (sensor.StoresDpi())
        return ToWord(std::min(dpi, kMaxDpi));
    const long long above = static_cast<long long>(dpi) - sensor.base;
    if (sensor.id == DpiSensor::kFineAndCoarse && dpi > kCoarseFrom)
        return ToWord((above - kCoarseFrom) / kDpiStep + kFineCodes);
    return ToWord(above / sensor.step);
}

} // namespace dpistage
