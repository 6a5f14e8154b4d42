#pragma once

// A device page's profile: the device section of one profile file as JSON, and the
// fixed records the page and its panels take from it. Setters change the section in
// memory; Save writes it into the profile file.

#include "profile/ProfileRecords.h"

#include <QString>
#include <QStringList>
#include <json/json.h>

#include <vector>

class CBasicProfiledata {
public:
    CBasicProfiledata() = default;
    virtual ~CBasicProfiledata() = default;
    CBasicProfiledata(const CBasicProfiledata&) = delete;
    CBasicProfiledata& operator=(const CBasicProfiledata&) = delete;

    // Writing, in slot order. Each returns whether the file was written.
    virtual bool Save();
    virtual bool SaveSectionTo(const Json::Value& section, const QString& path);
    virtual bool SaveScratchTo(const QString& path);
    virtual bool WriteDocument(const Json::Value& document, const QString& path);

    void SetProfilePath(const QString& path) { m_profilePath = path; }
    QString GetProfilePath() const { return m_profilePath; }
    // folder + id + ".Json"; an id that is not a plain file name clears the path so
    // that nothing is read or written for it. Returns whether the id was usable.
    bool SetProfileFile(const QString& folder, const QString& id);
    void SetDefaultProfilePath(const QString& path) { m_defaultPath = path; }
    QString GetDefaultProfilePath() const { return m_defaultPath; }
    void SetDeviceIndex(int index) { m_deviceIndex = index < 0 ? 0 : index; }
    int GetDeviceIndex() const { return m_deviceIndex; }
    void SetLightConfigPath(const QString& path) { m_lightConfigPath = path; }
    QString GetLightConfigPath() const { return m_lightConfigPath; }

    // Reads the device section of path; a file without it is completed from the
    // default profile and written back. Returns the section (null when neither has it).
    const Json::Value& LoadSection(const QString& path);
    // The same into the scratch section, used to edit profiles that are not selected.
    const Json::Value& LoadScratchSection(const QString& path);
    const Json::Value& Section() const { return m_section; }
    const Json::Value& ScratchSection() const { return m_scratch; }

    // Records of the current section. A missing member keeps the cached record.
    LightInfo GetLightInfo();
    AudioLightInfo GetAudioLightInfo();
    std::vector<LedSettingRecord> GetLightList();
    std::vector<KeyListEntry> GetKeyList();
    std::vector<KeyListEntry> GetScratchKeyList();

    void SetLightInfo(const LightInfo& info);
    void SetLightInfoWords(const std::array<DWORD, 4>& words) {
        SetLightInfo(LightInfo::FromWords(words));
    }
    void SetAudioLightInfo(const AudioLightInfo& info);
    // Writes "Assignment" of every entry (the factory assignment is kept as stored).
    void SetKeyList(const std::vector<KeyListEntry>& list);
    void SetScratchKeyList(const std::vector<KeyListEntry>& list);

    // The light configuration file ("kavro_light.config") and custom effects.
    const Json::Value& LoadLightConfig();
    const Json::Value& LightConfig() const { return m_lightConfig; }
    // Names of the custom effects offered to a page family (keyboard 0, mouse 1,
    // mouse pad 2, headset 3).
    QStringList CustomEffectNames(int familyNumber) const;
    // Steps of the effect whose "Guid" stands at position of "LightInfo"[device index]
    // of the light configuration; empty when the entry, its file or its list is missing.
    std::vector<LedEffectStep> LoadCustomEffectSteps(int position);
    // The same at the position "SelectItem" of the cached light info.
    std::vector<LedEffectStep> LoadCustomEffectSteps() {
        return LoadCustomEffectSteps(m_lightInfo.mode);
    }
    const std::vector<LedEffectStep>& EffectSteps() const { return m_effectSteps; }

protected:
    // The current section as an object for writing.
    Json::Value& WritableSection();
    static std::vector<KeyListEntry> ReadKeyList(const Json::Value& section);
    static void WriteKeyList(Json::Value& section, const std::vector<KeyListEntry>& list);

    Json::Value m_section;
    Json::Value m_scratch;

private:
    Json::Value ReadSectionOf(const QString& path) const;
    void LoadInto(const QString& path, Json::Value& target);

    QString m_profilePath;
    QString m_defaultPath;
    int m_deviceIndex = 0;
    QString m_lightConfigPath;
    Json::Value m_lightConfig;

    LightInfo m_lightInfo;
    AudioLightInfo m_audioLightInfo;
    std::vector<LedSettingRecord> m_lightList;
    std::vector<LedEffectStep> m_effectSteps;
    std::vector<KeyListEntry> m_keyList;
    std::vector<KeyListEntry> m_scratchKeyList;
};
