#pragma once

// One timed action of a macro (or of a fire-key set) as its files store it.

#include <QList>
#include <json/json.h>

#include <cstdint>

enum class MacroEventType : int {
    MouseButton = 1, // "Button": 0x01 left, 0x02 right, 0x04 middle, 0x10 forward, 0x08 back
    MouseMoveX = 4,  // distance; "down" moves left, "up" right
    MouseMoveY = 5,  // distance; "down" moves up, "up" down
    ModifierKey = 9, // modifier bit
    Key = 10,        // HID keyboard usage
};

struct MacroEvent {
    bool down = false; // "Action" is "down"; anything else is a release
    int button = 0;
    int type = 0;
    // Milliseconds after this action; as stored, never negative.
    std::int64_t delay = 0;

    // The delay as the editor shows and the device receives it: at most 65535.
    int ShownDelay() const;

    static MacroEvent FromJson(const Json::Value& object);
    // "Action", "Button", "Delay" (as a string) and "Type".
    Json::Value ToJson() const;
    friend bool operator==(const MacroEvent&, const MacroEvent&) = default;
};

// "Delay": a JSON number, or a string read by its leading decimal digits (after blanks
// and an optional sign). Negative values read as 0.
std::int64_t MacroDelayFromJson(const Json::Value& value);

// The events of an "Events" array.
QList<MacroEvent> MacroEventsFromJson(const Json::Value& events);
