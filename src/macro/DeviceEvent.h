#pragma once

// One macro action as device memory holds it.

#include "macro/MacroEvent.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)
struct DeviceEvent {
    BYTE delayLow = 0;
    BYTE delayHigh = 0;
    BYTE eventCode = 0; // type in bits 0-6, bit 7 set for "down"
    BYTE button = 0;
    friend bool operator==(const DeviceEvent&, const DeviceEvent&) = default;
};
#pragma pack(pop)
static_assert(sizeof(DeviceEvent) == 4);

// The device form of an event. A delay above 65535 is sent as 65535, as the editor
// shows it, rather than wrapping to a short pause.
DeviceEvent BuildDeviceEvent(const MacroEvent& event);
