#pragma once

// The headset's page. Its lighting is the mouse pad's (the same block, read and
// written the same way, with page family number 3) plus a live frame sent as twelve
// short output reports; its sound function is set through the audio library:
// equaliser presets and bands, microphone and monitor, voice changer. Every library
// call and every report runs on the page's device worker; results come back to the
// user-interface thread.

#include "headset/HeadsetAudio.h"
#include "mousepad/MousePadPage.h"
#include "profile/HeadsetProfileData.h"

#include <QElapsedTimer>
#include <QStringList>

#include <array>
#include <vector>

class CMagicControlUI;
class CVoice6533ControlUI;

class HeadsetPage : public MousePadPage {
    Q_OBJECT
public:
    static constexpr int kLightFamilyNumber = 3;
    static constexpr int kLights = 13;
    static constexpr int kReportSize = 17;
    static constexpr int kReportsPerFrame = 12;
    static constexpr int kMaxUserPresets = 20;
    static constexpr BYTE kMaxChannel = 247;
    // An unchanged frame goes out again after this long (the headset may have missed one).
    static constexpr qint64 kFrameRepeatMs = 1000;
    // Frames that stopped changing are looked at this often, and after this many.
    static constexpr UINT kRestingFrameDelay = 100;
    static constexpr int kFramesBeforeRest = 20;

    // The audio settings in their stored order ("SystemSetStages").
    enum Setting : int {
        kMagicEnable,
        kMagicType,
        kEqType,
        kCustomEqIndex,
        kMicInSelect,
        kMicInValue,
        kMonitorSelect,
        kMonitorValue,
    };
    using Settings = std::array<DWORD, 8>;
    using Frame = std::array<std::array<BYTE, kReportSize>, kReportsPerFrame>;

    explicit HeadsetPage(QWidget* parent = nullptr);
    ~HeadsetPage() override;

    QString GetClass() const override { return QStringLiteral("HalvexHS6533Device"); }

    HeadsetProfileData& HeadsetProfile() { return m_headsetProfile; }
    const Settings& AudioSettings() const { return m_settings; }
    const std::vector<int>& Bands() const { return m_bands; }
    const QStringList& UserPresetNames() const { return m_presetNames; }
    const AudioDevices& ChosenDevices() const { return m_devices; }
    bool AudioAvailable() const { return m_libraryLoaded; }
    // How many arrivals chose their devices (tests, diagnostics).
    int Arrivals() const { return m_arrivals; }
    // The twelve reports of a frame of colours (red, green, blue per light).
    static Frame BuildFrame(const std::array<std::array<BYTE, 3>, kLights>& colours);
    // Frames sent and frames held back as unchanged.
    int FramesSent() const { return m_framesSent; }

    // --- Operations of the panels ----------------------------------------------------------
    void ApplyPreset(int preset);
    void SetBand(int band);
    void ApplyUserPreset();
    // 1 saved, 0 a preset of that name exists, -1 refused.
    int SaveUserPreset();
    // Whether the last refusal was for a full list (the user hears of it).
    bool PresetListWasFull() const { return m_presetListFull; }
    void DeleteUserPreset();
    void ToggleMicMute();
    void ToggleMonitorMute();
    void SetMicLevel();
    void SetMonitorLevel();
    void ToggleVoiceChanger();
    void SetVoiceType(int type);

    // --- Replaced operations ---------------------------------------------------------------
    void BuildPage() override;
    void OnInitialRead() override;
    int ReloadProfile() override;
    void RefreshPanels() override;
    void SendLightFrame() override;
    bool StreamsLightFrames() const override;
    UINT StreamFrameDelay() const override;
    void SelectFunctionTab(int value) override;

protected:
    void DeviceStateLost() override;

private:
    CVoice6533ControlUI* VoicePanel() const;
    CMagicControlUI* MagicPanel() const;
    void ShowAvailability();
    void TakeArrival(const AudioArrival& arrival);
    // Writes the settings into the profile and saves it.
    void StoreSettings();
    void ShowBands();
    // Posts library work; then(ok) runs on the user-interface thread.
    using AudioWork = std::function<bool(AudioLibrary&, const AudioDevices&)>;
    void PostAudio(AudioWork work, std::function<void(bool)> then = {});
    void WriteBands(const std::vector<int>& bands);
    void ToggleMute(bool monitor);
    void SetLevel(bool monitor);

    HeadsetProfileData m_headsetProfile;
    AudioLibrary* m_library = nullptr;
    bool m_libraryLoaded = false;
    AudioDevices m_devices;
    Settings m_settings{};
    std::vector<int> m_bands = std::vector<int>(10, 0);
    QStringList m_presetNames;
    bool m_micMuted = false;
    bool m_monitorMuted = true;
    bool m_monitorPresent = true;
    bool m_voiceChangerPresent = true;
    int m_arrivals = 0;
    bool m_presetListFull = false;

    Frame m_lastFrame{};
    bool m_frameSent = false;
    QElapsedTimer m_frameClock;
    int m_framesSent = 0;
    int m_unchangedFrames = 0;
};
