#pragma once

// A keyboard's page: the picture of its keys, its settings block (lighting, report
// rate, key flags, clock), its two key tables with their macros, the colours of the
// custom effect and the live colour stream. Exchanges with the keyboard run on the
// page's device worker; its event readers and lighting thread reach the page only
// through tasks posted to the user-interface thread.

#include "keyboard/KeyboardExchanges.h"
#include "keyboard/KeyboardLayout.h"
#include "keyboard/KeyboardSettings.h"
#include "lighting/KeyboardEffects.h"
#include "pages/DeviceExchanger.h"
#include "pages/DevicePage.h"
#include "pages/EventReaderThread.h"
#include "pages/PreviewPacer.h"
#include "pages/QtUiPoster.h"
#include "profile/CKeyboardProfiledata.h"

#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class CLightControlUI;

class KeyboardPage : public DevicePage {
    Q_OBJECT
public:
    static constexpr int kLightFamilyNumber = 0;
    static constexpr int kMaxLightLevel = 4;
    static constexpr UINT kResyncDelayMs = 50;
    static constexpr int kCustomEffect = 20;
    static constexpr int kFunctionLighting = 1;
    static constexpr qint64 kPictureFrameMs = 33;
    static constexpr DWORD kStreamFailurePauseMs = 200;
    static constexpr WORD kEventResync = 0x0401;
    static constexpr WORD kEventProfileSwitched = 0x0402;

    using Clock = std::function<keyboard::ClockTime()>;
    // The clock the settings block carries; tests fix it.
    static void SetClock(Clock clock);

    explicit KeyboardPage(QWidget* parent = nullptr);
    ~KeyboardPage() override;

    QString GetClass() const override { return QStringLiteral("HalvexKeyboardDevice"); }

    CKeyboardProfiledata& Profile() { return m_profile; }
    KeyboardEffects& Effects() { return m_effects; }
    const keyboard::KeyMaps& Maps() const { return m_maps; }
    const keyboard::InfoBlock& InfoBlock() const { return m_info; }
    const keyboard::SettingsBlock& LastSettings() const { return m_settings; }
    const KeyboardSystemRecord& SystemStages() const { return m_system; }
    int ProfileIndex() const { return m_profileIndex; }
    // False once a keyboard with more keys than the table holds was met.
    bool Supported() const { return m_supported; }
    bool HasKeyTables() const { return m_keyTablesRead; }
    int DeviceKeyCount() const { return m_info[keyboard::kInfoKeyCount]; }
    QList<int> EffectCodes() const { return m_effectCodes; }
    int LastWriteResult() const { return m_lastWriteResult; }

    // --- Event interfaces (kind 1 by cable, 9 through the receiver) -------------------------
    bool OpenEventInterface(DeviceKind kind, const QString& path) override;
    ThreadWaitResult CloseEventInterface(DeviceKind kind) override;
    // What a code asks for, on the user-interface thread.
    void HandleEvent(WORD code, bool cable);

    // --- Settings controls (routed by the main window) ----------------------------------
    void OnReportRate(int index);
    void OnWinLock();
    void OnWKey();
    void OnSixKey();
    void OnRepeatRate();
    void OnRepeatDelay(int index);
    void OnResetRepeat();

    // --- Custom colours ----------------------------------------------------------------------
    // A key clicked on the lighting tab: in the custom effect it takes the panel colour.
    void PaintKeyColour(int key) override;
    // Keys 0-125 in the panel colour (on) or black.
    void FillCustomColours(bool on);
    void SetCustomBrightness();
    void LoadCustomGroup(int group) override;
    void ReadCustomColours();
    void WriteCustomColours();
    // The group's colours from the profile, each scaled by its alpha, into its bank.
    void WriteCustomColoursScaled();
    void ProfileWasReset() override { WriteCustomColoursScaled(); }

    // --- Replaced operations ---------------------------------------------------------------------
    void BuildKeyMaps() override;
    int ApplyProfile() override;
    void StepPreview() override { m_lighting.Advance(); }
    void SendLightFrame() override;
    bool StreamsLightFrames() const override;
    void OnInitialRead() override;
    void OnResync() override;
    void PollStatus() override;
    bool IsLinkUp() override;
    int ReloadProfile() override;
    void RefreshPanels() override;
    void RefreshKeyPanel() override;
    void LoadDefaults() override;
    QList<int> GetMacroList() override;
    int WriteKeys(const std::vector<KeyListEntry>& keyList) override;
    int WriteStoredKeys() override;
    int WriteStoredSecondKeys() override;
    int WriteSecondKeys(const std::vector<KeyListEntry>& keyList) override;
    int WriteMacros(const QList<int>& macroSlots) override;
    int WriteLighting(int slot) override;
    void LoadLightingConfig() override;
    QString GetProfilePath() const override { return m_profile.GetProfilePath(); }
    void SaveProfile() override { m_profile.Save(); }
    void SetLightParams(const std::array<DWORD, 4>& words) override;
    std::array<DWORD, 4> GetLightParams() const override;
    AudioLightInfo GetAudioLightInfo() override { return m_profile.GetAudioLightInfo(); }
    void SetAudioLightInfo(const AudioLightInfo& info) override {
        m_profile.SetAudioLightInfo(info);
    }
    void SelectKeyForEditing(int value) override;
    void SetMusicBands(const std::vector<int>& bands) override;
    void SetColourSyncValues(const std::array<int, 6>& values) override;
    std::vector<KeyListEntry> KeyEntries() const override { return m_keyList; }
    int ApplyKeyAssignment(const KeyAssignment& record) override;
    void RefreshKeyDisplay() override { RelabelKeys(); }
    bool DropMacroBindings(int index) override;
    void MacroListChanged() override;
    int WriteMacrosAndKeyTable() override;
    bool WritesKeysOnProfileReset() const override { return true; }
    int WriteSwitchedProfile() override;
    void RestoreFactoryDefaults() override;
    bool TakesChanges() const override { return m_settingsRead; }

    // Key button marks and tool texts from the key list.
    void RelabelKeys();

protected:
    CBasicProfiledata* ProfileData() override { return &m_profile; }
    void DeviceStateLost() override;

private:
    CLightControlUI* LightPanel() const;
    void SetUpPanels();
    // The system stages into the profile, saved; sent when send.
    void StoreSystemStages(bool send);
    void ShowSettings();
    void ShowRepeatDelay(int index);
    // Posts the settings read; then(read) runs on the user-interface thread.
    void PostSettingsRead(std::function<void(bool read)> then);
    void TakeSettings(const keyboard::SettingsRead& read);
    void TakeKeyTables(const keyboard::KeyTablesRead& read);
    // The colour table of the custom group from the key colours.
    std::vector<BYTE> CustomColourTable() const;
    // A colour table into the custom group's bank; a failure costs a pause.
    void SendColourTable(const std::vector<BYTE>& table);
    void StoreCustomColours();
    int MacroCount() const;
    int MacroCapacity() const;
    // A keyboard with more keys than the key table holds: told, its keys left alone.
    void ShowUnsupported();
    // macroCount < 0: the macro store's count.
    std::vector<BYTE> KeyTableFor(const std::vector<KeyListEntry>& keyList,
                                  const std::vector<BYTE>& base, int macroCount = -1) const;
    int SendKeyTable(const std::vector<KeyListEntry>& keyList, int macroCount);

    CKeyboardProfiledata m_profile;
    QtUiPoster m_poster;
    DeviceExchanger m_exchanger;
    KeyboardEffects m_effects;
    PreviewPacer m_lighting;
    // Live colour frames go beside the device worker's exchanges, not behind them: a
    // chunk due while another exchange runs is dropped, and a failure's pause holds
    // up only the stream.
    DeviceWorker m_streamWorker{{}, "tivrel-stream"};
    EventReaderThread m_cableEvents;
    EventReaderThread m_receiverEvents;

    keyboard::InfoBlock m_info{};
    std::vector<BYTE> m_keyTable;
    std::vector<BYTE> m_secondKeyTable;
    std::vector<BYTE> m_lightIndexes;
    keyboard::KeyMaps m_maps{};
    keyboard::SettingsBlock m_settings{};
    KeyboardSystemRecord m_system;
    WORD m_frameInterval = 0;
    LightInfo m_lightInfo;
    int m_profileIndex = 0;
    bool m_supported = true;
    bool m_keyTablesRead = false;
    bool m_settingsRead = false;
    bool m_linkUp = false;
    WORD m_pendingEvent = 0;
    int m_lastWriteResult = -1;
    std::vector<KeyListEntry> m_keyList;
    std::vector<KeyListEntry> m_secondKeyList;
    QElapsedTimer m_pictureClock;
    std::vector<LightColour> m_frameColours; // the last frame's colours, storage kept

    QStringList m_macroNames;
    QStringList m_effectNames;
    QList<bool> m_effectVisible;
    QList<int> m_effectCodes;
    QStringList m_customEffectNames;
    int m_filledModes = -1;
};
