/*
 * Drives the headset's equaliser, microphone, monitor and voice-changer panels and its live
 * lighting on top of the shared mouse-pad page. Settings live in m_settings, which ReloadProfile
 * copies from the profile and StoreSettings writes back; m_bands and m_presetNames mirror the
 * equaliser. Handlers update the controls first. PostAudio then queues a library write on the
 * m_exchanger worker with a copy of m_devices, and the reply stores the value or puts the control
 * back. OnInitialRead starts an arrival whose result TakeArrival applies, and DeviceStateLost
 * clears it. SendLightFrame turns key colours into twelve HID output reports per frame.
 */
#include "headset/HeadsetPage.h"

#include "device/HidDevice.h"
#include "headset/CMagicControlUI.h"
#include "headset/CVoice6533ControlUI.h"
#include "platform/DebugLog.h"
#include "uikit/CTabLayoutUI.h"

#include <algorithm>

namespace {

// These must match the seconds HeadsetAudio.cpp uses for the same properties, or writes here would
// address another second than the initialisation pass and the state read.
constexpr int kMicSecond = -1;
constexpr int kMonitorSecond = 0;
// Fallback preset chosen when the last user preset is deleted.
constexpr int kFirstPreset = 1;
constexpr int kLastFixedPreset = 12;

// The fixed presets' bands, written to the headset as they are.
constexpr std::array<std::array<int, 10>, 12> kPresets = {{
    {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
    {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
    {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
    {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
    {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
    {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
    {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
    {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
    {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
}};

// Group, register, first light and count of each report, in sending order.
struct ReportPlan {
    BYTE group;
    BYTE reg;
    // Index into a light's colour triple, which SendLightFrame fills as red, green, blue, so 0 is
    // red.
    int channel;
    int firstLight;
    int lights;
};
// Each colour channel goes out as four reports, two groups times lights 0-6 and 7-12, red first,
// then green, then blue. The plans index lights up to 12, so kLights must be at least 13.
constexpr std::array<ReportPlan, HeadsetPage::kReportsPerFrame> kReportPlans = {{
    {0x22, 0xAA, 0, 0, 7},
    {0x22, 0xAD, 0, 7, 6},
    {0x44, 0xAA, 0, 0, 7},
    {0x44, 0xAD, 0, 7, 6},
    {0x22, 0xAB, 1, 0, 7},
    {0x22, 0xAE, 1, 7, 6},
    {0x44, 0xAB, 1, 0, 7},
    {0x44, 0xAE, 1, 7, 6},
    {0x22, 0xAC, 2, 0, 7},
    {0x22, 0xAF, 2, 7, 6},
    {0x44, 0xAC, 2, 0, 7},
    {0x44, 0xAF, 2, 7, 6},
}};
constexpr BYTE kLightReportId = 0xFF;
// Colour bytes start at byte 4; byte 3 is never written and stays 0 from the buffer's zero start.
constexpr int kFirstLightByte = 4;

// Function tabs of the page: lighting, equaliser and microphone, voice changer.
constexpr int kLightingTab = 1;
constexpr int kVoiceTab = 6;
constexpr int kMagicTab = 7;

// Traits the shared pad page uses for drawing and lighting; the wave values are passed as they
// are.
PadPageTraits HeadsetTraits() {
    PadPageTraits traits;
    traits.kind = DEVICE_KIND_HEADSET;
    traits.lightFamilyNumber = HeadsetPage::kLightFamilyNumber;
    traits.picture = "hs6533_device_key_light";
    traits.wave = {HeadsetPage::kLights, 16, false, 3, 0, 10};
    return traits;
}

// preset must be 1 to 12; preset 5 reads row index 4. ApplyPreset keeps the user preset, 13, away
// from here.
std::vector<int> PresetBands(int preset) {
    const auto& row = kPresets[static_cast<std::size_t>(preset - 1)];
    return {row.begin(), row.end()};
}

// Maps the panel's 0-based band to the library's 1-based name: 0 gives "EQ_Slider1", 9 gives
// "EQ_Slider10".
std::string BandName(int band) {
    return "EQ_Slider" + std::to_string(band + 1);
}

} // namespace

HeadsetPage::HeadsetPage(QWidget* parent)
    : MousePadPage(HeadsetTraits(), &m_headsetProfile, parent) {}

HeadsetPage::~HeadsetPage() {
    // The worker may still hold library work that reads the page's records.
    StopDeviceWork();
}

CVoice6533ControlUI* HeadsetPage::VoicePanel() const {
    return FindPageControlAs<CVoice6533ControlUI>(QStringLiteral("Voice6533ControlItem"));
}

CMagicControlUI* HeadsetPage::MagicPanel() const {
    return FindPageControlAs<CMagicControlUI>(QStringLiteral("MagicControlItem"));
}

// --- Page build and arrival ------------------------------------------------------------------

void HeadsetPage::BuildPage() {
    MousePadPage::BuildPage();
    // The panel is looked up after the base build, since before it the layout has not made it.
    if (CVoice6533ControlUI* voice = VoicePanel())
        voice->SetDeviceKind(DEVICE_KIND_HEADSET);
    // The library is loaded once for the program; the devices are chosen at arrival.
    m_library = &AudioLibrary::Shared();
    // Decided once per page build; when false, PostAudio hands every write a null library and
    // OnInitialRead skips arrivals.
    m_libraryLoaded = m_library->IsLoaded();
    ShowAvailability();
}

void HeadsetPage::ShowAvailability() {
    // Both panels may be missing from a layout, so each call is guarded.
    CVoice6533ControlUI* voice = VoicePanel();
    CMagicControlUI* magic = MagicPanel();
    if (!m_libraryLoaded) {
        const QString text = QStringLiteral("hs6533_no_audio");
        if (voice)
            voice->ShowAvailability(false, false, text);
        if (magic)
            magic->ShowAvailability(false, text);
        return;
    }
    // With the library loaded the equaliser is always enabled; the monitor and voice changer
    // follow what the last arrival found.
    if (voice)
        voice->ShowAvailability(true, m_monitorPresent,
                                m_monitorPresent ? QString() : QStringLiteral("hs6533_no_monitor"));
    if (magic)
        magic->ShowAvailability(m_voiceChangerPresent,
                                m_voiceChangerPresent ? QString()
                                                      : QStringLiteral("hs6533_no_voice_changer"));
}

void HeadsetPage::OnInitialRead() {
    MousePadPage::OnInitialRead();
    if (!m_libraryLoaded)
        return;
    // Each arrival chooses the devices again: the headset may come back as others.
    m_library->SetSimulatorRoot(HidDevice::DeviceRoot());
    // The worker lambda captures only the library pointer, not the page; TakeArrival runs in the
    // reply.
    AudioLibrary* library = m_library;
    m_exchanger.Run<AudioArrival>(
        {}, [library] { return headsetaudio::Arrive(*library); },
        [this](const AudioArrival& arrival) { TakeArrival(arrival); });
}

void HeadsetPage::TakeArrival(const AudioArrival& arrival) {
    // Counted even when the arrival chose nothing.
    ++m_arrivals;
    // Told only now, with a headset there: never at a start without one.
    if (arrival.initFailed)
        ShowNotice(QStringLiteral("ConfLibInit called failed!"), false);
    // Replaced even when nothing was chosen, so a failed arrival drops the devices of an earlier
    // one.
    m_devices = arrival.devices;
    if (!m_devices.chosen)
        return;
    if (arrival.featuresShort)
        ShowNotice(QStringLiteral("UpdateAPOAvailable failed!"), false);
    const AudioState& state = arrival.state;
    // Only values the headset answered replace the profile's; the rest keep what ReloadProfile
    // loaded. They are not saved here: the next StoreSettings writes them along.
    if (state.micMuted) {
        m_micMuted = *state.micMuted;
        m_settings[kMicInSelect] = m_micMuted ? 0 : 1;
    }
    // The level is clamped into the slider range: 57 stays 57, while 130 becomes 100 and -5
    // becomes 0.
    if (state.micLevel)
        m_settings[kMicInValue] = static_cast<DWORD>(std::clamp(*state.micLevel, 0, 100));
    m_monitorPresent = state.monitorRead;
    if (state.monitorMuted) {
        m_monitorMuted = *state.monitorMuted;
        m_settings[kMonitorSelect] = m_monitorMuted ? 0 : 1;
    }
    if (state.monitorLevel)
        m_settings[kMonitorValue] = static_cast<DWORD>(std::clamp(*state.monitorLevel, 0, 100));
    // Decided from the feature bit alone, whether or not Enable_MAGICVOICE could be read.
    m_voiceChangerPresent =
        (m_devices.recording.feature0 & headsetaudio::kVoiceChangerFeature) != 0;
    if (state.voiceChangerOn)
        m_settings[kMagicEnable] = *state.voiceChangerOn ? 1 : 0;
    if (state.voiceType)
        m_settings[kMagicType] = static_cast<DWORD>(*state.voiceType);
    ShowAvailability();
    RefreshPanels();
}

void HeadsetPage::DeviceStateLost() {
    MousePadPage::DeviceStateLost();
    // Until the next arrival every change fails quietly.
    m_devices = {};
    // The next frame is then sent even if it equals the last one.
    m_frameSent = false;
}

// --- Profile and panels ----------------------------------------------------------------------

int HeadsetPage::ReloadProfile() {
    MousePadPage::ReloadProfile();
    m_settings = m_headsetProfile.GetSystemSettings();
    // A user preset takes its bands from the saved list at kCustomEqIndex; any other value reads
    // that fixed preset's stored bands.
    const int preset = static_cast<int>(m_settings[kEqType]);
    std::vector<int> bands =
        preset == HeadsetProfileData::kUserPreset
            ? m_headsetProfile.GetCustomEqBands(static_cast<int>(m_settings[kCustomEqIndex]))
            : m_headsetProfile.GetEqBands(preset);
    // Padded or cut to ten, so ShowBands can index every band.
    bands.resize(HeadsetProfileData::kBandCount, 0);
    m_bands = bands;
    m_presetNames = m_headsetProfile.GetCustomEqNames();
    // A select setting of 0 means muted; any other value means on.
    m_micMuted = m_settings[kMicInSelect] == 0;
    m_monitorMuted = m_settings[kMonitorSelect] == 0;
    // Always reports success.
    return 1;
}

void HeadsetPage::RefreshPanels() {
    MousePadPage::RefreshPanels();
    if (CMagicControlUI* magic = MagicPanel()) {
        magic->SetEffectsOn(m_settings[kMagicEnable] != 0 && m_voiceChangerPresent);
        magic->SelectEffect(static_cast<int>(m_settings[kMagicType]));
    }
    CVoice6533ControlUI* voice = VoicePanel();
    if (!voice)
        return;
    voice->SetMicOn(m_settings[kMicInSelect] != 0);
    voice->SetMicLevel(static_cast<int>(m_settings[kMicInValue]));
    voice->SetMonitorOn(m_settings[kMonitorSelect] != 0);
    voice->SetMonitorLevel(static_cast<int>(m_settings[kMonitorValue]));
    // Names are refilled before one is selected, since SelectPresetName picks by index among the
    // current items.
    const int preset = static_cast<int>(m_settings[kEqType]);
    voice->ChoosePreset(preset);
    voice->RemoveAllPresetNames();
    for (const QString& name : m_presetNames)
        voice->AddPresetName(name);
    voice->SelectPresetName(static_cast<int>(m_settings[kCustomEqIndex]));
    voice->EnableUserPresets(preset == HeadsetProfileData::kUserPreset);
    ShowBands();
}

// Relies on m_bands holding kBandCount values; each path that sets it gives ten.
void HeadsetPage::ShowBands() {
    if (CVoice6533ControlUI* voice = VoicePanel()) {
        for (int b = 0; b < HeadsetProfileData::kBandCount; ++b)
            voice->SetBand(b, m_bands[static_cast<std::size_t>(b)]);
    }
}

void HeadsetPage::StoreSettings() {
    // Some callers save the profile again after this, once they have also changed bands or names.
    m_headsetProfile.SetSystemSettings(m_settings);
    SaveProfile();
}

void HeadsetPage::SelectFunctionTab(int value) {
    DevicePage::SelectFunctionTab(value);
    auto* tabs = FindPageControlAs<CTabLayoutUI>(QStringLiteral("hs6533_function_switch"));
    if (!tabs)
        return;
    // Other function values leave the inner tab as it was.
    if (value == kVoiceTab)
        tabs->SelectItem(1);
    else if (value == kMagicTab)
        tabs->SelectItem(2);
    else if (value == kLightingTab)
        tabs->SelectItem(0);
}

// --- Library work ----------------------------------------------------------------------------

void HeadsetPage::PostAudio(AudioWork work, std::function<void(bool)> then) {
    // Both the library and the devices are taken at post time, so later arrivals or losses do not
    // change work already queued.
    AudioLibrary* library = m_libraryLoaded ? m_library : nullptr;
    const AudioDevices devices = m_devices;
    m_exchanger.Run<bool>(
        {},
        [library, devices, work = std::move(work)] {
            // Without a library or devices every write fails, quietly.
            return library && devices.chosen && work(*library, devices);
        },
        [then = std::move(then)](bool ok) {
            if (then)
                then(ok);
        });
}

void HeadsetPage::WriteBands(const std::vector<int>& bands) {
    PostAudio([bands](AudioLibrary& library, const AudioDevices& devices) {
        const OsConfDevice& p = devices.playback.device;
        // The equaliser is enabled before the bands. Writes go on after a failure, and the call
        // comes before && so every band is written, but the result is only true when all
        // succeeded.
        bool ok = library.WriteInt(p, "Enable_EQ_GFX", 1);
        for (std::size_t b = 0; b < bands.size(); ++b)
            ok = library.WriteInt(p, BandName(static_cast<int>(b)).c_str(), bands[b]) && ok;
        return ok;
    });
}

// --- Equaliser -------------------------------------------------------------------------------

void HeadsetPage::ApplyPreset(int preset) {
    // Valid presets are 1 to 12 for the fixed ones and 13 for the user preset; anything else is
    // ignored.
    if (preset < kFirstPreset || preset > HeadsetProfileData::kUserPreset)
        return;
    CVoice6533ControlUI* voice = VoicePanel();
    if (preset == HeadsetProfileData::kUserPreset) {
        m_settings[kEqType] = static_cast<DWORD>(preset);
        if (voice) {
            voice->ChoosePreset(preset);
            voice->EnableUserPresets(true);
        }
        // Applies whichever saved name is selected; with none selected only the preset choice is
        // stored.
        ApplyUserPreset();
        SaveProfile();
        return;
    }
    // Example: preset 3 loads row 2 of kPresets, shows it on the sliders and writes it to the
    // headset.
    m_bands = PresetBands(preset);
    ShowBands();
    WriteBands(m_bands);
    m_settings[kEqType] = static_cast<DWORD>(preset);
    if (voice) {
        voice->ChoosePreset(preset);
        voice->EnableUserPresets(false);
    }
    StoreSettings();
    // The profile's copy of the preset bands is kept equal to the table, because ReloadProfile
    // reads the bands from there.
    m_headsetProfile.SetEqBands(preset, m_bands);
    SaveProfile();
}

void HeadsetPage::SetBand(int band) {
    CVoice6533ControlUI* voice = VoicePanel();
    if (!voice || band < 0 || band >= HeadsetProfileData::kBandCount)
        return;
    // Moving any slider switches the page to the user preset.
    if (m_settings[kEqType] != HeadsetProfileData::kUserPreset) {
        // Nothing is stored: the profile keeps its preset until a preset is saved.
        m_settings[kEqType] = HeadsetProfileData::kUserPreset;
        voice->ChoosePreset(HeadsetProfileData::kUserPreset);
        voice->SelectPresetName(-1);
        voice->EnableUserPresets(true);
    }
    // The value comes from the slider, and m_bands is left alone; SaveUserPreset reads the sliders
    // again.
    const int value = voice->GetBand(band);
    PostAudio([band, value](AudioLibrary& library, const AudioDevices& devices) {
        return library.WriteInt(devices.playback.device, BandName(band).c_str(), value);
    });
}

void HeadsetPage::ApplyUserPreset() {
    CVoice6533ControlUI* voice = VoicePanel();
    const int index = voice ? voice->SelectedPresetName() : -1;
    // Nothing happens without a selected name, which also covers a missing panel.
    if (index < 0)
        return;
    std::vector<int> bands = m_headsetProfile.GetCustomEqBands(index);
    bands.resize(HeadsetProfileData::kBandCount, 0);
    m_bands = bands;
    ShowBands();
    WriteBands(m_bands);
    m_settings[kCustomEqIndex] = static_cast<DWORD>(index);
    StoreSettings();
}

int HeadsetPage::SaveUserPreset() {
    CVoice6533ControlUI* voice = VoicePanel();
    // Reset on every call, so PresetListWasFull describes only the last save.
    m_presetListFull = false;
    if (!voice)
        return -1;
    const QString name = voice->NameEditText().trimmed();
    std::vector<int> sliders;
    for (int b = 0; b < HeadsetProfileData::kBandCount; ++b)
        sliders.push_back(voice->GetBand(b));
    // An empty or blank name overwrites the selected preset's bands instead of adding a new one.
    if (name.isEmpty()) {
        const int selected = voice->SelectedPresetName();
        if (selected < 0)
            return -1;
        m_bands = sliders;
        m_settings[kCustomEqIndex] = static_cast<DWORD>(selected);
        StoreSettings();
        m_headsetProfile.SetCustomEqBands(selected, m_bands);
        SaveProfile();
        return 1;
    }
    if (voice->PresetNameCount() >= kMaxUserPresets) {
        m_presetListFull = true;
        return -1;
    }
    for (int i = 0; i < voice->PresetNameCount(); ++i) {
        // Names compare without case, so "bass" matches a listed "Bass" and returns 0.
        if (voice->PresetNameAt(i).compare(name, Qt::CaseInsensitive) == 0)
            return 0;
    }
    voice->AddPresetName(name);
    m_presetNames.append(name);
    m_bands = sliders;
    // The new name is last: with three names listed, it gets index 3.
    const int index = voice->PresetNameCount() - 1;
    m_settings[kCustomEqIndex] = static_cast<DWORD>(index);
    voice->SelectPresetName(index);
    StoreSettings();
    m_headsetProfile.SetCustomEqBands(index, m_bands);
    m_headsetProfile.SetCustomEqNames(m_presetNames);
    SaveProfile();
    return 1;
}

void HeadsetPage::DeleteUserPreset() {
    CVoice6533ControlUI* voice = VoicePanel();
    const int index = voice ? voice->SelectedPresetName() : -1;
    if (index < 0)
        return;
    // The panel item goes first, so the remaining count can be read back from it.
    voice->RemovePresetName(index);
    // The values go with the name, so that every later name keeps its own.
    m_headsetProfile.RemoveCustomEqPreset(index);
    // With no user presets left, the page falls back to fixed preset 1 and its stored bands and
    // disables the user controls.
    if (voice->PresetNameCount() == 0) {
        m_presetNames.clear();
        m_settings[kEqType] = kFirstPreset;
        voice->ChoosePreset(kFirstPreset);
        StoreSettings();
        std::vector<int> bands = m_headsetProfile.GetEqBands(kFirstPreset);
        bands.resize(HeadsetProfileData::kBandCount, 0);
        m_bands = bands;
        ShowBands();
        voice->EnableUserPresets(false);
    } else {
        m_presetNames.clear();
        for (int i = 0; i < voice->PresetNameCount(); ++i)
            m_presetNames.append(voice->PresetNameAt(i));
        // Otherwise the first remaining name is selected and its bands are shown.
        m_settings[kCustomEqIndex] = 0;
        voice->SelectPresetName(0);
        StoreSettings();
        std::vector<int> bands = m_headsetProfile.GetCustomEqBands(0);
        bands.resize(HeadsetProfileData::kBandCount, 0);
        m_bands = bands;
        ShowBands();
        m_headsetProfile.SetCustomEqNames(m_presetNames);
    }
    SaveProfile();
}

// --- Microphone and monitor ------------------------------------------------------------------

void HeadsetPage::ToggleMicMute() {
    ToggleMute(false);
}

void HeadsetPage::ToggleMonitorMute() {
    ToggleMute(true);
}

void HeadsetPage::ToggleMute(bool monitor) {
    // The new state is derived from the stored one, not from the option. Example: an unmuted
    // microphone gives muted true, the option turns off and MuteControl is written as 1.
    const bool muted = !(monitor ? m_monitorMuted : m_micMuted);
    CVoice6533ControlUI* voice = VoicePanel();
    if (voice) {
        if (monitor)
            voice->SetMonitorOn(!muted);
        else
            voice->SetMicOn(!muted);
    }
    const char* name = monitor ? "AAMuteControl" : "MuteControl";
    PostAudio(
        [name, muted](AudioLibrary& library, const AudioDevices& devices) {
            return library.WriteInt(devices.recording.device, name, muted ? 1 : 0);
        },
        [this, monitor, muted](bool ok) {
            CVoice6533ControlUI* panel = VoicePanel();
            // On failure the stored state is left unchanged and the option is put back to match
            // it.
            if (!ok) {
                // The option shows what the headset has, not what was asked.
                const bool on = !(monitor ? m_monitorMuted : m_micMuted);
                if (panel)
                    monitor ? panel->SetMonitorOn(on) : panel->SetMicOn(on);
                return;
            }
            (monitor ? m_monitorMuted : m_micMuted) = muted;
            m_settings[monitor ? kMonitorSelect : kMicInSelect] = muted ? 0 : 1;
            StoreSettings();
        });
}

void HeadsetPage::SetMicLevel() {
    SetLevel(false);
}

void HeadsetPage::SetMonitorLevel() {
    SetLevel(true);
}

void HeadsetPage::SetLevel(bool monitor) {
    CVoice6533ControlUI* voice = VoicePanel();
    if (!voice)
        return;
    // Written as a fraction: 57 becomes 0.57F, which Percent reads back as 57 at the next arrival.
    const int level = std::clamp(monitor ? voice->GetMonitorLevel() : voice->GetMicLevel(), 0, 100);
    const char* name = monitor ? "AAVolumeScalarControl" : "VolumeScalarControl";
    const int second = monitor ? kMonitorSecond : kMicSecond;
    PostAudio(
        [name, level, second](AudioLibrary& library, const AudioDevices& devices) {
            return library.WriteFloat(devices.recording.device, name,
                                      static_cast<float>(level) / 100.0F, second);
        },
        [this, monitor, level](bool ok) {
            const Setting setting = monitor ? kMonitorValue : kMicInValue;
            if (!ok) {
                if (CVoice6533ControlUI* panel = VoicePanel()) {
                    // The slider goes back to the last stored level.
                    const int shown = static_cast<int>(m_settings[setting]);
                    monitor ? panel->SetMonitorLevel(shown) : panel->SetMicLevel(shown);
                }
                return;
            }
            m_settings[setting] = static_cast<DWORD>(level);
            StoreSettings();
        });
}

// --- Voice changer ---------------------------------------------------------------------------

void HeadsetPage::ToggleVoiceChanger() {
    CMagicControlUI* magic = MagicPanel();
    if (!magic)
        return;
    // The option has already changed when this runs, so its state is the one asked for.
    const bool on = magic->IsEffectsOn();
    magic->SetEffectsOn(on);
    PostAudio([on](AudioLibrary& library, const AudioDevices& devices) {
        const OsConfDevice& r = devices.recording.device;
        library.WriteInt(r, "Enable_MAGICVOICE", on ? 1 : 0);
        // Turning the changer on also clears Enable_MICECHO.
        if (on)
            library.WriteInt(r, "Enable_MICECHO", 0);
        // The writes' results are dropped and true is returned, so the setting below is stored
        // whatever the headset answers.
        return true;
    });
    m_settings[kMagicEnable] = on ? 1 : 0;
    StoreSettings();
}

void HeadsetPage::SetVoiceType(int type) {
    // Types are 1-based here and 0-based on the headset: type 3 writes 2, which ReadState maps
    // back to 3.
    if (type < 1 || type > CMagicControlUI::kEffectCount)
        return;
    PostAudio([type](AudioLibrary& library, const AudioDevices& devices) {
        return library.WriteInt(devices.recording.device, "MagicVoice_Selection", type - 1);
    });
    m_settings[kMagicType] = static_cast<DWORD>(type);
    if (CMagicControlUI* magic = MagicPanel())
        magic->SelectEffect(type);
    StoreSettings();
}

// --- Live lighting ---------------------------------------------------------------------------

bool HeadsetPage::StreamsLightFrames() const {
    // Frames are streamed only while the host drives the lights and the channel is open.
    return HostLightingControl() && m_channel.IsOpen();
}

UINT HeadsetPage::StreamFrameDelay() const {
    // A still effect (or none shown, in the tray) needs no frame every 10 ms; a change
    // is sent at the next look and the pace comes back.
    return m_unchangedFrames >= kFramesBeforeRest ? kRestingFrameDelay : 0;
}

HeadsetPage::Frame
HeadsetPage::BuildFrame(const std::array<std::array<BYTE, 3>, kLights>& colours) {
    Frame frame{};
    // One buffer serves the twelve reports in turn, so a report for lights 7-12 still
    // carries light 6 of the report before it in its byte 10.
    std::array<BYTE, kReportSize> buffer{};
    buffer[0] = kLightReportId;
    // Channels follow the plan order, so frame[0] to frame[3] carry red, frame[4] to frame[7]
    // green and frame[8] to frame[11] blue.
    for (std::size_t r = 0; r < kReportPlans.size(); ++r) {
        const ReportPlan& plan = kReportPlans[r];
        buffer[1] = plan.group;
        buffer[2] = plan.reg;
        for (int i = 0; i < plan.lights; ++i)
            buffer[static_cast<std::size_t>(kFirstLightByte + i)] =
                colours[static_cast<std::size_t>(plan.firstLight + i)]
                       [static_cast<std::size_t>(plan.channel)];
        // Copies the buffer as it is now, including bytes left over from earlier reports.
        frame[r] = buffer;
    }
    return frame;
}

void HeadsetPage::SendLightFrame() {
    DevicePage::SendLightFrame();
    if (!StreamsLightFrames())
        return;
    std::array<std::array<BYTE, 3>, kLights> colours{};
    // Lights beyond LightCount stay black in the frame.
    for (int i = 0; i < std::min(LightCount(), kLights); ++i) {
        const LightColour c = GetKeyColour(i);
        const auto scaled = [&c](BYTE channel) {
            // Scaled by brightness out of 256 and capped: red 200 at brightness 128 gives 25600 >>
            // 8 = 100.
            return static_cast<BYTE>(std::min<int>((channel * c.brightness) >> 8, kMaxChannel));
        };
        colours[static_cast<std::size_t>(i)] = {scaled(c.red), scaled(c.green), scaled(c.blue)};
    }
    const Frame frame = BuildFrame(colours);
    const bool unchanged = m_frameSent && frame == m_lastFrame;
    // Counts frames that match the last one sent; StreamFrameDelay slows the pace once enough have
    // gone by.
    m_unchangedFrames = unchanged ? m_unchangedFrames + 1 : 0;
    // An unchanged frame goes out once a second only: the headset keeps what it shows.
    if (unchanged && m_frameClock.isValid() && m_frameClock.elapsed() < kFrameRepeatMs)
        return;
    // The repeat clock restarts on every send, changed or repeated.
    m_lastFrame = frame;
    m_frameSent = true;
    m_frameClock.start();
    ++m_framesSent;
    // The HID pointer is taken on the page side and used on the worker.
    HidDevice* hid = &Channel().CableInterface();
    m_exchanger.Run<bool>(
        "light-frame",
        [hid, frame] {
            bool all = true;
            // A report that fails does not stop the others.
            for (const auto& report : frame)
                all = hid->SetOutputReport(report.data(), kReportSize) && all;
            return all;
        },
        [](bool) {});
}
