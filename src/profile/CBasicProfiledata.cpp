#include "profile/CBasicProfiledata.h"

#include "profile/DamagedFiles.h"
#include "profile/JsonFile.h"
#include "profile/ProfileFields.h"
#include "profile/TimestampId.h"

#include <QFileInfo>

namespace {

BYTE* Bytes(void* record) {
    return static_cast<BYTE*>(record);
}

const BYTE* Bytes(const void* record) {
    return static_cast<const BYTE*>(record);
}

} // namespace

bool CBasicProfiledata::Save() {
    return SaveSectionTo(m_section, m_profilePath);
}

bool CBasicProfiledata::SaveSectionTo(const Json::Value& section, const QString& path) {
    // Nothing loaded means nothing to store; writing a null would wipe the device section.
    if (path.isEmpty() || !section.isObject())
        return false;
    Json::Value document = ReadJsonFileForUpdate(path, kMaxProfileBytes);
    if (!document.isObject())
        document = Json::Value(Json::objectValue);
    JsonSlot(JsonSlot(document, "Device"), static_cast<Json::ArrayIndex>(m_deviceIndex)) = section;
    return WriteJsonFile(path, document);
}

bool CBasicProfiledata::SaveScratchTo(const QString& path) {
    return SaveSectionTo(m_scratch, path);
}

bool CBasicProfiledata::WriteDocument(const Json::Value& document, const QString& path) {
    if (path.isEmpty())
        return false;
    return WriteJsonFile(path, document);
}

bool CBasicProfiledata::SetProfileFile(const QString& folder, const QString& id) {
    m_profilePath = IdFilePath(folder, id, QStringLiteral(".Json"));
    return !m_profilePath.isEmpty();
}

Json::Value CBasicProfiledata::ReadSectionOf(const QString& path) const {
    const Json::Value document = ReadJsonFile(path, kMaxProfileBytes);
    const Json::Value& section =
        JsonAt(JsonAt(document, "Device"), static_cast<Json::ArrayIndex>(m_deviceIndex));
    return section.isObject() ? section : Json::Value();
}

void CBasicProfiledata::LoadInto(const QString& path, Json::Value& target) {
    target = Json::Value();
    if (path.isEmpty())
        return;
    Json::Value document = ReadJsonFile(path, kMaxProfileBytes);
    const Json::Value& stored =
        JsonAt(JsonAt(document, "Device"), static_cast<Json::ArrayIndex>(m_deviceIndex));
    if (stored.isObject()) {
        target = stored;
        return;
    }
    // A new or damaged profile takes the factory section and keeps it from now on; a
    // damaged file is kept aside first, never overwritten.
    target = ReadSectionOf(m_defaultPath);
    if (target.isNull())
        return;
    if (!document.isObject()) {
        SetDamagedFileAside(path); // nothing when there is no file yet
        document = Json::Value(Json::objectValue);
    }
    JsonSlot(JsonSlot(document, "Device"), static_cast<Json::ArrayIndex>(m_deviceIndex)) = target;
    WriteJsonFile(path, document);
}

const Json::Value& CBasicProfiledata::LoadSection(const QString& path) {
    LoadInto(path, m_section);
    return m_section;
}

const Json::Value& CBasicProfiledata::LoadScratchSection(const QString& path) {
    LoadInto(path, m_scratch);
    return m_scratch;
}

Json::Value& CBasicProfiledata::WritableSection() {
    if (!m_section.isObject())
        m_section = Json::Value(Json::objectValue);
    return m_section;
}

LightInfo CBasicProfiledata::GetLightInfo() {
    ReadByteFields(JsonAt(m_section, "LightInfo"), kLightInfoFields, Bytes(&m_lightInfo));
    return m_lightInfo;
}

AudioLightInfo CBasicProfiledata::GetAudioLightInfo() {
    ReadByteFields(JsonAt(m_section, "AudioLightInfo"), kAudioLightFields,
                   Bytes(&m_audioLightInfo));
    return m_audioLightInfo;
}

std::vector<LedSettingRecord> CBasicProfiledata::GetLightList() {
    const Json::Value& list = JsonAt(m_section, "LightList");
    m_lightList.clear();
    for (Json::ArrayIndex i = 0; i < JsonCount(list); ++i) {
        LedSettingRecord record;
        record.present = ReadByteFields(list[i], kLedSettingFields, Bytes(&record)) ? 1 : 0;
        m_lightList.push_back(record);
    }
    return m_lightList;
}

std::vector<KeyListEntry> CBasicProfiledata::ReadKeyList(const Json::Value& section) {
    const Json::Value& list = JsonAt(section, "KeyList");
    std::vector<KeyListEntry> entries;
    for (Json::ArrayIndex i = 0; i < JsonCount(list); ++i) {
        const WORD button = static_cast<WORD>(i);
        KeyListEntry entry;
        entry.current = KeyAssignment::FromPacked(button, JsonUInt(JsonAt(list[i], "Assignment")));
        entry.factory =
            KeyAssignment::FromPacked(button, JsonUInt(JsonAt(list[i], "DefaultAssignment")));
        entries.push_back(entry);
    }
    return entries;
}

void CBasicProfiledata::WriteKeyList(Json::Value& section, const std::vector<KeyListEntry>& list) {
    Json::Value& stored = JsonSlot(section, "KeyList");
    for (std::size_t i = 0; i < list.size(); ++i) {
        Json::Value& entry = JsonSlot(stored, static_cast<Json::ArrayIndex>(i));
        JsonSlot(entry, "Assignment") = Json::UInt(list[i].current.Packed());
        // The factory function belongs to the factory profile; only a new entry gets it.
        if (!entry.isMember("DefaultAssignment"))
            entry["DefaultAssignment"] = Json::UInt(list[i].factory.Packed());
    }
}

std::vector<KeyListEntry> CBasicProfiledata::GetKeyList() {
    m_keyList = ReadKeyList(m_section);
    return m_keyList;
}

std::vector<KeyListEntry> CBasicProfiledata::GetScratchKeyList() {
    m_scratchKeyList = ReadKeyList(m_scratch);
    return m_scratchKeyList;
}

void CBasicProfiledata::SetLightInfo(const LightInfo& info) {
    m_lightInfo = info;
    WriteByteFields(JsonSlot(WritableSection(), "LightInfo"), kLightInfoFields, Bytes(&info));
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightInfo& info) {
    m_audioLightInfo = info;
    WriteByteFields(JsonSlot(WritableSection(), "AudioLightInfo"), kAudioLightFields, Bytes(&info));
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyListEntry>& list) {
    m_keyList = list;
    WriteKeyList(WritableSection(), list);
}

void CBasicProfiledata::SetScratchKeyList(const std::vector<KeyListEntry>& list) {
    m_scratchKeyList = list;
    if (!m_scratch.isObject())
        m_scratch = Json::Value(Json::objectValue);
    WriteKeyList(m_scratch, list);
}

const Json::Value& CBasicProfiledata::LoadLightConfig() {
    m_lightConfig = ReadJsonFile(m_lightConfigPath, kMaxLightTableBytes);
    return m_lightConfig;
}

QStringList CBasicProfiledata::CustomEffectNames(int familyNumber) const {
    QStringList names;
    if (familyNumber < 0)
        return names;
    const Json::Value& list =
        JsonAt(JsonAt(m_lightConfig, "LightInfo"), static_cast<Json::ArrayIndex>(familyNumber));
    for (Json::ArrayIndex i = 0; i < JsonCount(list); ++i)
        names.append(JsonText(JsonAt(list[i], "LightName")));
    return names;
}

std::vector<LedEffectStep> CBasicProfiledata::LoadCustomEffectSteps(int position) {
    m_effectSteps.clear();
    if (position < 0)
        return m_effectSteps;
    const Json::Value& entry = JsonAt(
        JsonAt(JsonAt(m_lightConfig, "LightInfo"), static_cast<Json::ArrayIndex>(m_deviceIndex)),
        static_cast<Json::ArrayIndex>(position));
    const QString folder = QFileInfo(m_lightConfigPath).path() + QLatin1Char('/');
    const QString path =
        IdFilePath(folder, JsonText(JsonAt(entry, "Guid")), QStringLiteral(".light"));
    if (path.isEmpty())
        return m_effectSteps;
    const Json::Value effect = ReadJsonFile(path, kMaxProfileBytes);
    const Json::Value& steps = JsonAt(effect, "LEDEffectList");
    for (Json::ArrayIndex i = 0; i < JsonCount(steps); ++i) {
        LedEffectStep step;
        ReadByteFields(steps[i], kLedEffectFields, Bytes(&step));
        step.time = JsonUInt(JsonAt(steps[i], "Time"));
        step.cycle = JsonUInt(JsonAt(steps[i], "Cyle"));
        m_effectSteps.push_back(step);
    }
    return m_effectSteps;
}
