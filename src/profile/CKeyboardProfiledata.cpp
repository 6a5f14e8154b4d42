#include "profile/CKeyboardProfiledata.h"

#include "profile/JsonFile.h"

namespace {

constexpr const char* kSystemKeys[6] = {"Repeat",      "RepeatDelay", "Key6Flag",
                                        "PollingRate", "WFlag",       "WinFlag"};

} // namespace

KeyboardSystemRecord CKeyboardProfiledata::GetSystemStages() {
    const Json::Value& system = JsonAt(m_section, "SystemStages");
    if (!system.isObject())
        return m_system;
    for (int i = 0; i < 6; ++i)
        m_system.SetValue(i, static_cast<WORD>(JsonUInt(JsonAt(system, kSystemKeys[i]))));
    return m_system;
}

void CKeyboardProfiledata::SetSystemStages(const KeyboardSystemRecord& record) {
    m_system = record;
    Json::Value& system = JsonSlot(WritableSection(), "SystemStages");
    for (int i = 0; i < 6; ++i)
        JsonSlot(system, kSystemKeys[i]) = Json::UInt(record.Value(i));
}

std::vector<KeyColor> CKeyboardProfiledata::GetCustomColors(int group) {
    m_colors.clear();
    if (group < 0)
        return m_colors;
    const Json::Value& keys = JsonAt(JsonAt(JsonAt(m_section, "CustomLightMode"), "LightColorInfo"),
                                     static_cast<Json::ArrayIndex>(group));
    for (Json::ArrayIndex i = 0; i < JsonCount(keys); ++i) {
        KeyColor c;
        c.red = static_cast<BYTE>(JsonUInt(JsonAt(keys[i], "Red")));
        c.green = static_cast<BYTE>(JsonUInt(JsonAt(keys[i], "Green")));
        c.blue = static_cast<BYTE>(JsonUInt(JsonAt(keys[i], "Blue")));
        c.alpha = static_cast<BYTE>(JsonUInt(JsonAt(keys[i], "Alpha")));
        m_colors.push_back(c);
    }
    return m_colors;
}

void CKeyboardProfiledata::SetCustomColors(int group, const std::vector<KeyColor>& colors) {
    if (group < 0)
        return;
    m_colors = colors;
    Json::Value& keys =
        JsonSlot(JsonSlot(JsonSlot(WritableSection(), "CustomLightMode"), "LightColorInfo"),
                 static_cast<Json::ArrayIndex>(group));
    for (std::size_t i = 0; i < colors.size(); ++i) {
        Json::Value& key = JsonSlot(keys, static_cast<Json::ArrayIndex>(i));
        JsonSlot(key, "Red") = Json::UInt(colors[i].red);
        key["Green"] = Json::UInt(colors[i].green);
        key["Blue"] = Json::UInt(colors[i].blue);
        key["Alpha"] = Json::UInt(colors[i].alpha);
    }
}

int CKeyboardProfiledata::GetCustomGroupIndex() {
    m_groupIndex = static_cast<int>(
        JsonUInt(JsonAt(JsonAt(m_section, "CustomLightMode"), "CustomLightModeGroupIndex")));
    return m_groupIndex;
}

void CKeyboardProfiledata::SetCustomGroupIndex(int index) {
    m_groupIndex = index < 0 ? 0 : index;
    JsonSlot(JsonSlot(WritableSection(), "CustomLightMode"), "CustomLightModeGroupIndex") =
        Json::UInt(m_groupIndex);
}

WORD CKeyboardProfiledata::GetFrameIntervalTime() {
    m_frameInterval = static_cast<WORD>(JsonUInt(JsonAt(m_section, "FrameIntervalTime")));
    return m_frameInterval;
}

void CKeyboardProfiledata::SetFrameIntervalTime(WORD milliseconds) {
    m_frameInterval = milliseconds;
    JsonSlot(WritableSection(), "FrameIntervalTime") = Json::UInt(milliseconds);
}
