#include "macro/DeviceEvent.h"

DeviceEvent BuildDeviceEvent(const MacroEvent& event) {
    const int delay = event.ShownDelay();
    DeviceEvent d;
    d.delayLow = static_cast<BYTE>(delay & 0xFF);
    d.delayHigh = static_cast<BYTE>((delay >> 8) & 0xFF);
    d.eventCode = static_cast<BYTE>((event.type & 0x7F) | (event.down ? 0x80 : 0));
    d.button = static_cast<BYTE>(event.button & 0xFF);
    return d;
}
