/*
 * Converts macro events between their JSON form and MacroEvent, and accepts strings where numbers
 * are expected. Strings are read by their leading digits, saturating instead of overflowing.
 * Stored delays stay within 0..0xFFFFFFFF, and ShownDelay caps them at 65535 for the editor and
 * the device.
 */
#include "macro/MacroEvent.h"

#include "macro/MacroLimits.h"
#include "profile/JsonFile.h"

#include <algorithm>
#include <string>

namespace {

// This is the largest 32-bit unsigned value, the ceiling of every stored delay.
constexpr std::int64_t kDelayCeiling = 0xFFFFFFFFLL;

// The usual leading-digits rule, saturating instead of overflowing.
std::int64_t LeadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // The value saturates at each digit. "99999999999999999999" reads as 4294967295, "12ab" as 12
    // and "ab" as 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kDelayCeiling);
    return negative ? -value : value;
}

int IntegerOf(const Json::Value& value) {
    // Strings are read by their digits and clamped to the int range, so "-7" gives -7. Every other
    // value goes through JsonInt.
    if (value.isString())
        return static_cast<int>(
            std::clamp<std::int64_t>(LeadingInteger(value.asString()), INT32_MIN, INT32_MAX));
    return JsonInt(value);
}

} // namespace

std::int64_t MacroDelayFromJson(const Json::Value& value) {
    std::int64_t delay = 0;
    // Unsigned 64-bit values are capped at the ceiling. Fractions are clamped to [-1, ceiling]
    // before the cast, so 12.9 gives 12 and -3.5 gives -1.
    if (value.isString())
        delay = LeadingInteger(value.asString());
    else if (value.isNumeric())
        delay = value.isInt64() || value.isUInt64()
                    ? (value.isUInt64() ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                              value.asUInt64(), kDelayCeiling))
                                        : value.asInt64())
                    : static_cast<std::int64_t>(std::clamp(value.asDouble(), -1.0, 4294967295.0));
    // The final clamp turns every negative result into 0, whichever branch produced it.
    return std::clamp<std::int64_t>(delay, 0, kDelayCeiling);
}

int MacroEvent::ShownDelay() const {
    // A stored delay of 70000 is shown as 65535.
    return static_cast<int>(std::min<std::int64_t>(delay, kMaxMacroDelay));
}

MacroEvent MacroEvent::FromJson(const Json::Value& object) {
    MacroEvent e;
    const Json::Value& action = JsonAt(object, "Action");
    // Only the exact, case-sensitive "down" counts as a press, so "DOWN" reads as a release.
    e.down = action.isString() && action.asString() == "down";
    e.button = IntegerOf(JsonAt(object, "Button"));
    e.type = IntegerOf(JsonAt(object, "Type"));
    e.delay = MacroDelayFromJson(JsonAt(object, "Delay"));
    return e;
}

Json::Value MacroEvent::ToJson() const {
    Json::Value object(Json::objectValue);
    object["Action"] = down ? "down" : "up";
    object["Button"] = button;
    // The delay is written as a decimal string, which MacroDelayFromJson's string branch reads
    // back to the same value.
    object["Delay"] = std::to_string(delay);
    object["Type"] = type;
    return object;
}

QList<MacroEvent> MacroEventsFromJson(const Json::Value& events) {
    QList<MacroEvent> list;
    for (Json::ArrayIndex i = 0; i < JsonCount(events); ++i)
        list.append(MacroEvent::FromJson(events[i]));
    return list;
}
