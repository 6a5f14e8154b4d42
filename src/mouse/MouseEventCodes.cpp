#include "mouse/MouseEventCodes.h"

#include <algorithm>
#include <span>

namespace {

constexpr char kSyncRequest[] = "接收到自动添加设备的同步信息要求";

const MouseEventRule* FindIn(std::span<const MouseEventRule> rules, WORD code) {
    const auto it = std::find_if(rules.begin(), rules.end(), [code](const MouseEventRule& r) {
        return code >= r.first && code <= r.last;
    });
    return it == rules.end() ? nullptr : &*it;
}

} // namespace

const std::array<MouseEventRule, 5> kCableEventRules = {{
    {0x0401, 0x0402, kSyncRequest, kEventScheduleReread},
    {0x0403, 0x0403, nullptr, kEventReactiveStart},
    {0x0481, 0x0481, nullptr, kEventScheduleReread},
    {0x0482, 0x0482, "设备复位 0x0482\n", kEventScheduleReread | kEventProfile},
    {0x0404, 0xFFFF, nullptr, kEventProfile},
}};

const std::array<MouseEventRule, 3> kReceiverEventRules = {{
    {0x0401, 0x0402, kSyncRequest, kEventScheduleReread},
    {0x0481, 0x0481, "接收到自动添加设备的同步信息要求 ", kEventScheduleReread},
    {0x0403, 0xFFFF, "设备复位\n", kEventProfile},
}};

const MouseEventRule* FindMouseEventRule(DeviceKind kind, WORD code) {
    if (kind == DEVICE_KIND_MOUSE)
        return FindIn(kCableEventRules, code);
    if (kind == DEVICE_KIND_MOUSE_RECEIVER)
        return FindIn(kReceiverEventRules, code);
    return nullptr;
}

int ProfileIndexOfEvent(WORD code) {
    return (code >> 8) == 0x04 ? (code & 0x0F) : -1;
}
