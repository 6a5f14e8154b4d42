#pragma once

// What the mouse's unsolicited event codes ask of the program, by the interface they
// arrive on (cable or receiver). First matching row wins; codes without a row are
// ignored.

#include "device/DeviceCatalog.h"
#include "platform/WinTypes.h"

#include <array>

enum MouseEventAction : unsigned {
    kEventScheduleReread = 1u << 0, // timer 1002: read the performance block again
    kEventReactiveStart = 1u << 1,  // light the reactive preview
    kEventProfile = 1u << 2,        // the mouse changed or reset its profile
};

struct MouseEventRule {
    WORD first;
    WORD last;
    const char* debugText; // written when the row matches; may be null
    unsigned actions;
};

extern const std::array<MouseEventRule, 5> kCableEventRules;
extern const std::array<MouseEventRule, 3> kReceiverEventRules;

// The row for a code on the interface of kind (2 cable, 6 receiver), or nullptr.
const MouseEventRule* FindMouseEventRule(DeviceKind kind, WORD code);

// The profile index a profile event selects: the low four bits of a code whose high
// byte is 0x04, else -1.
int ProfileIndexOfEvent(WORD code);
