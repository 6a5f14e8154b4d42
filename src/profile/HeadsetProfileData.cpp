#include "profile/HeadsetProfileData.h"

#include "profile/JsonFile.h"

namespace {

constexpr const char* kSystemKeys[8] = {"MagicEnable",        "MagicType",      "EqType",
                                        "CustomEqSeletIndex", "MicInSelect",    "MicInValue",
                                        "MicMoniterSelect",   "MicMoniterValue"};

} // namespace

std::array<DWORD, 8> HeadsetProfileData::GetSystemSettings() {
    const Json::Value& system = JsonAt(m_section, "SystemSetStages");
    if (!system.isObject())
        return m_system;
    for (int i = 0; i < 8; ++i)
        m_system[i] = JsonUInt(JsonAt(system, kSystemKeys[i]));
    return m_system;
}

void HeadsetProfileData::SetSystemSettings(const std::array<DWORD, 8>& values) {
    m_system = values;
    Json::Value& system = JsonSlot(WritableSection(), "SystemSetStages");
    for (int i = 0; i < 8; ++i)
        JsonSlot(system, kSystemKeys[i]) = Json::UInt(values[i]);
}

int HeadsetProfileData::EqRowOf(int preset) {
    if (preset == kUserPreset)
        return -1;
    if (preset >= 1 && preset <= 12)
        return preset;
    return 1;
}

std::vector<int> HeadsetProfileData::ReadBands(Json::Value& row) {
    std::vector<int> bands;
    for (int b = 0; b < kBandCount; ++b) {
        Json::Value& band = JsonSlot(row, static_cast<Json::ArrayIndex>(b));
        if (!band.isObject() || !band.isMember("value"))
            JsonSlot(band, "value") = 0;
        bands.push_back(JsonInt(band["value"]));
    }
    return bands;
}

void HeadsetProfileData::WriteBands(Json::Value& row, const std::vector<int>& bands) {
    for (std::size_t b = 0; b < bands.size() && b < kBandCount; ++b)
        JsonSlot(JsonSlot(row, static_cast<Json::ArrayIndex>(b)), "value") = bands[b];
}

std::vector<int> HeadsetProfileData::GetEqBands(int preset) {
    const int row = EqRowOf(preset);
    if (row < 0)
        return {};
    return ReadBands(
        JsonSlot(JsonSlot(WritableSection(), "EQHzValueInfo"), static_cast<Json::ArrayIndex>(row)));
}

void HeadsetProfileData::SetEqBands(int preset, const std::vector<int>& bands) {
    const int row = EqRowOf(preset);
    if (row < 0)
        return;
    WriteBands(
        JsonSlot(JsonSlot(WritableSection(), "EQHzValueInfo"), static_cast<Json::ArrayIndex>(row)),
        bands);
}

std::vector<int> HeadsetProfileData::GetCustomEqBands(int index) {
    const Json::Value& presets = JsonAt(m_section, "CustomEQHzValueInfo");
    if (index < 0 || static_cast<Json::ArrayIndex>(index) >= JsonCount(presets))
        return {};
    return ReadBands(m_section["CustomEQHzValueInfo"][static_cast<Json::ArrayIndex>(index)]);
}

void HeadsetProfileData::SetCustomEqBands(int index, const std::vector<int>& bands) {
    if (index < 0)
        return;
    WriteBands(JsonSlot(JsonSlot(WritableSection(), "CustomEQHzValueInfo"),
                        static_cast<Json::ArrayIndex>(index)),
               bands);
}

QStringList HeadsetProfileData::GetCustomEqNames() {
    QStringList names;
    const Json::Value& list = JsonAt(m_section, "CustomEQNameInfo");
    for (Json::ArrayIndex i = 0; i < JsonCount(list); ++i)
        names.append(JsonText(JsonAt(list[i], "Name")));
    return names;
}

void HeadsetProfileData::SetCustomEqNames(const QStringList& names) {
    Json::Value list(Json::arrayValue);
    for (const QString& name : names) {
        Json::Value entry(Json::objectValue);
        entry["Name"] = JsonString(name);
        list.append(entry);
    }
    WritableSection()["CustomEQNameInfo"] = list;
}

void HeadsetProfileData::RemoveCustomEqPreset(int index) {
    if (index < 0)
        return;
    Json::Value& section = WritableSection();
    for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
        Json::Value& list = section[key];
        Json::Value removed;
        if (list.isArray())
            list.removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
    }
}
