/*
 * Implements the keyboard's page: it reads the keyboard's key tables and settings block, mirrors
 * them into the profile and panels, and writes lighting settings, key tables, macros and custom
 * colours back. Every exchange goes through m_exchanger, which runs the channel work on the device
 * worker and hands the result to a callback on the user-interface thread; frames for host-driven
 * effects go through m_streamWorker instead. Two event readers, one for the cable and one for the
 * receiver interface, hand device events to HandleEvent. m_keyTablesRead, set after the initial
 * read and cleared by DeviceStateLost, gates the key table, colour and stream exchanges.
 */
#include "keyboard/KeyboardPage.h"

#include "macro/KeyCodeTable.h"
#include "macro/MacroStore.h"
#include "pages/CKeySetControlUI.h"
#include "pages/CLightControlUI.h"
#include "pages/CMacroControlUI.h"
#include "pages/IProfilePanel.h"
#include "platform/DebugLog.h"
#include "platform/SteadyTick.h"
#include "profile/DataFolders.h"
#include "profile/DefaultLightTable.h"
#include "profile/MacroBindings.h"
#include "profile/ProfileListFile.h"
#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CRichEditUI.h"
#include "uikit/CSliderUI.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace keyboard;
using tivrel::CH_OK;
using tivrel::CommandChannel;

namespace {

constexpr char kDefaultLightFile[] = "default_light.json";
constexpr char kReaderStopText[] = "MS 设备同步线程设定退出";
// One macro unit in the information block is worth 128 of the capacity the macro image is built
// against, so 4 units give 512.
constexpr DWORD kMacroCapacityUnit = 128;
constexpr int kReportRates = 4;
constexpr int kRepeatDelays = 4;
// Delay option n shows (n + 1) * 250 ms: option 0 is 250 ms, option 3 is 1000 ms.
constexpr int kRepeatDelayStepMs = 250;
// Upper bound of the frame interval edit box, the largest WORD value.
constexpr WORD kFrameIntervalMax = 65535;

// The effects whose colours the host sends: music and the screen's colour.
enum Effect : int {
    kMusic = 29,
    kScreenColour = 30,
};

// Only these two effects take frames from the host; StreamsLightFrames uses this test.
bool IsHostEffect(int effect) {
    return effect == kMusic || effect == kScreenColour;
}

// The day of week is taken mod 7, so Qt's Monday 1 to Sunday 7 becomes Monday 1 to Saturday 6 and
// Sunday 0.
ClockTime LocalClock() {
    const QDateTime now = QDateTime::currentDateTime();
    return {now.time().second(),        now.time().minute(), now.time().hour(),
            now.date().dayOfWeek() % 7, now.date().day(),    now.date().month()};
}

// The clock WriteLighting reads the time from; SetClock replaces it.
KeyboardPage::Clock& ClockFunction() {
    static KeyboardPage::Clock clock = LocalClock;
    return clock;
}

// Builds the filter for one event reader: kEventResync, kEventProfileSwitched and codes with high
// byte 0x10 or 0x11 pass from both interfaces, key press and release codes with high byte 0x05 or
// 0x06 only from the cable; any other code gives none.
EventReaderThread::RuleLookup EventRules(bool cable) {
    return [cable](WORD code) -> std::optional<EventReaderThread::Rule> {
        const int high = code >> 8;
        const bool known = code == KeyboardPage::kEventResync ||
                           code == KeyboardPage::kEventProfileSwitched || high == 0x10 ||
                           high == 0x11 || (cable && (high == 0x05 || high == 0x06));
        if (!known)
            return std::nullopt;
        return EventReaderThread::Rule{nullptr, cable ? 1u : 0u};
    };
}

// Packs a colour as 0x00BBGGRR with red in the low byte: red 0x12, green 0x34, blue 0x56 give
// 0x563412.
DWORD ButtonColourOf(const LightColour& c) {
    return DWORD{c.red} | DWORD{c.green} << 8 | DWORD{c.blue} << 16;
}

// Empty text when no key code row matches the assignment.
QString KeyName(const KeyAssignment& a) {
    const int row = FindKeyCodeRowByAssignment(a.type, a.p1, a.p2);
    if (row < 0)
        return {};
    return CResourceManager::GetInstance()->GetText(
        QString::fromLatin1(KeyCodeTable[static_cast<std::size_t>(row)].nameKey));
}

} // namespace

// --- Page -------------------------------------------------------------------------------------

void KeyboardPage::SetClock(Clock clock) {
    // An empty clock falls back to the local one, so ClockFunction always holds a callable.
    ClockFunction() = clock ? std::move(clock) : Clock(LocalClock);
}

KeyboardPage::KeyboardPage(QWidget* parent)
    : DevicePage(parent), m_poster(this), m_effects(m_engine, LightListLock()),
      m_lighting(m_channel, m_engine, m_effects, "KB灯光线程设定退出"),
      m_cableEvents(
          DEVICE_KIND_KEYBOARD, m_eventChannel.CableInterface(), m_poster, EventRules(true),
          [this](WORD code, unsigned) { HandleEvent(code, true); }, kReaderStopText),
      m_receiverEvents(
          DEVICE_KIND_KEYBOARD_RECEIVER, m_eventChannel.ReceiverInterface(), m_poster,
          EventRules(false), [this](WORD code, unsigned) { HandleEvent(code, false); },
          kReaderStopText) {
    // The exchanger runs work on m_worker and delivers replies through m_poster.
    m_exchanger.Attach(&m_worker, &m_poster);
    m_maps.keys.fill(kNoDeviceKey);
    m_maps.lights.fill(kNoDeviceKey);
}

// Everything that uses the channel stops first, the stream worker, the lighting thread, both
// readers and the device worker, and only then is the channel shut down.
KeyboardPage::~KeyboardPage() {
    m_streamWorker.Stop();
    m_lighting.Stop();
    m_cableEvents.Close();
    m_receiverEvents.Close();
    StopDeviceWork();
    m_channel.Shutdown();
}

// --- Event interfaces -------------------------------------------------------------------------

bool KeyboardPage::OpenEventInterface(DeviceKind kind, const QString& path) {
    // Only the two keyboard kinds have a reader; any other kind opens nothing and returns false.
    EventReaderThread* reader = kind == DEVICE_KIND_KEYBOARD            ? &m_cableEvents
                                : kind == DEVICE_KIND_KEYBOARD_RECEIVER ? &m_receiverEvents
                                                                        : nullptr;
    const bool opened = reader && reader->Open(path);
    // The event channel counts as open while either reader is.
    m_eventChannel.SetOpen(m_cableEvents.IsOpen() || m_receiverEvents.IsOpen());
    return opened;
}

ThreadWaitResult KeyboardPage::CloseEventInterface(DeviceKind kind) {
    EventReaderThread* reader = kind == DEVICE_KIND_KEYBOARD            ? &m_cableEvents
                                : kind == DEVICE_KIND_KEYBOARD_RECEIVER ? &m_receiverEvents
                                                                        : nullptr;
    // A kind without a reader leaves the event channel's state as it is.
    if (!reader)
        return ThreadWaitResult::NoStopEvent;
    const ThreadWaitResult result = reader->Close();
    m_eventChannel.SetOpen(m_cableEvents.IsOpen() || m_receiverEvents.IsOpen());
    return result;
}

void KeyboardPage::HandleEvent(WORD code, bool cable) {
    const int high = code >> 8;
    // These codes only schedule a resync after kResyncDelayMs; a profile switch is also kept in
    // m_pendingEvent so that OnResync reloads the profile.
    if (code == kEventResync || code == kEventProfileSwitched) {
        if (code == kEventProfileSwitched)
            m_pendingEvent = code;
        ScheduleResync(kResyncDelayMs);
        return;
    }
    // 0x05 is a press, 0x06 a release; receiver events and key 255 are ignored, and the first UI
    // key mapped to the device key gets the event.
    if (high == 0x05 || high == 0x06) {
        // A device key pressed or released: the reactive effects light its UI key.
        const BYTE deviceKey = static_cast<BYTE>(code & 0xFF);
        const auto& keys = m_maps.keys;
        const auto at = std::find(keys.begin(), keys.end(), deviceKey);
        if (cable && deviceKey != kNoDeviceKey && at != keys.end())
            m_effects.KeyEvent(static_cast<int>(at - keys.begin()), high == 0x05);
        return;
    }
    // The low four bits give the new profile index; with high byte 0x11 bits 4-7 also go into the
    // settings byte kEventByte17, so 0x1123 selects profile 3 and stores 2.
    if ((high == 0x10 || high == 0x11) && m_channel.IsOpen()) {
        // Taken here, on the user-interface thread, never on the reader's.
        m_profileIndex = code & 0x0F;
        if (high == 0x11)
            m_settings[kEventByte17] = static_cast<BYTE>((code >> 4) & 0x0F);
        RefreshPanels();
    }
}

// --- Folders and profile ----------------------------------------------------------------------

int KeyboardPage::ReloadProfile() {
    // Without a profile path the profile object keeps what it holds. The second key list is reset
    // to the first only when the lengths differ, so its edits survive a reload of equal size.
    // Always returns 1.
    SetProfilePaths();
    if (!m_profile.GetProfilePath().isEmpty())
        m_profile.LoadSection(m_profile.GetProfilePath());
    m_keyList = m_profile.GetKeyList();
    if (m_secondKeyList.size() != m_keyList.size())
        m_secondKeyList = m_keyList;
    ApplyProfile();
    m_system = m_profile.GetSystemStages();
    m_frameInterval = m_profile.GetFrameIntervalTime();
    return 1;
}

// Replaces only the LightSetting part of the engine's parameters, then loads the current group's
// custom colours up to the page's light count, the effect mode, music settings, custom effect
// steps and the overlay list stamped with the current tick.
int KeyboardPage::ApplyProfile() {
    m_lightInfo = m_profile.GetLightInfo();
    LightParams params = m_engine.GetLightParams();
    static_cast<LightSetting&>(params) = m_lightInfo;
    m_engine.SetLightParams(params);
    const std::vector<KeyColor> colours = m_profile.GetCustomColors(m_lightInfo.customGroup);
    for (std::size_t i = 0; i < colours.size() && i < static_cast<std::size_t>(LightCount()); ++i) {
        const KeyColor& c = colours[i];
        m_engine.SetKeyColour(static_cast<int>(i), {c.red, c.green, c.blue, c.alpha});
    }
    m_effects.SetZzccLedMode(m_lightInfo.zzccLedMode);
    m_effects.SetMusicSettings(m_profile.GetAudioLightInfo());
    {
        // Held while the custom effect's steps are replaced.
        const std::lock_guard lock(EffectLock());
        m_effects.Custom().SetEffectSteps(m_profile.LoadCustomEffectSteps());
    }
    m_effects.Overlay().SetSettings(m_profile.GetLightList(), tivrel::SteadyTickMs());
    return 1;
}

// Loads the default profile file into the profile object, saves it and refreshes the panels;
// nothing is sent, RestoreFactoryDefaults adds the writes.
void KeyboardPage::LoadDefaults() {
    PrepareProfileFolders();
    m_profile.LoadSection(m_profile.GetDefaultProfilePath());
    m_keyList = m_profile.GetKeyList();
    ApplyProfile();
    m_system = m_profile.GetSystemStages();
    m_frameInterval = m_profile.GetFrameIntervalTime();
    SaveProfile();
    RefreshPanels();
}

void KeyboardPage::RestoreFactoryDefaults() {
    LoadDefaults();
    // The settings block first, then the macros and the key table.
    WriteLighting(0);
    WriteMacrosAndKeyTable();
}

std::array<DWORD, 4> KeyboardPage::GetLightParams() const {
    // The profile's light info with its LightSetting part taken from the engine, packed into four
    // words.
    LightInfo info = m_lightInfo;
    static_cast<LightSetting&>(info) = m_engine.GetLightParams();
    return info.ToWords();
}

void KeyboardPage::SetLightParams(const std::array<DWORD, 4>& words) {
    const LightInfo before = m_lightInfo;
    DevicePage::SetLightParams(words);
    m_lightInfo = LightInfo::FromWords(words);
    m_profile.SetLightInfoWords(words);
    // A mode change restarts the effects. In the custom effect, entering it or changing group
    // reads the keyboard's stored colours for that group, and a brightness change reapplies the
    // brightness to every key colour.
    if (m_lightInfo.mode != before.mode)
        m_effects.StartEffect(m_lightInfo.mode);
    if (m_lightInfo.mode != kCustomEffect)
        return;
    // The custom effect shows the keyboard's own colours of the group, at the chosen
    // brightness.
    if (before.mode != kCustomEffect || before.customGroup != m_lightInfo.customGroup)
        ReadCustomColours();
    if (before.brightness != m_lightInfo.brightness)
        SetCustomBrightness();
}

// --- Page build -------------------------------------------------------------------------------

void KeyboardPage::BuildKeyMaps() {
    // Without a layout file the page has no keys or lights. Otherwise the button tables are
    // rebuilt from the picture's DeviceKeyButton children; the picture becomes the select panel
    // only when none is set.
    if (PageLayoutFile().isEmpty()) {
        SetKeyCount(0);
        SetLightCount(0);
        return;
    }
    ClearButtonTables();
    if (auto* picture =
            FindPageControlAs<CSelectPanelUI>(QStringLiteral("keyboard_device_key_light"))) {
        for (auto* button : picture->findChildren<CDeviceKeyButtonUI*>()) {
            if (button->GetClass() == QLatin1String("DeviceKeyButton"))
                EnterKeyButton(button); // "key_" n by name, "light_" n by user data
        }
        if (!SelectPanel())
            SetSelectPanel(picture);
    }
    PrepareProfileFolders();
    SetUpPanels();
}

void KeyboardPage::SetUpPanels() {
    // Needs the device folder; ends on the lighting tab.
    if (DeviceFolderName().isEmpty())
        return;
    SetUpProfilePanel(DEVICE_KIND_KEYBOARD);
    AdoptSelectedProfile();
    if (auto* lighting = FindPageControl(QStringLiteral("LightControlItem")))
        SetLightingPanel(lighting);
    LoadLightingConfig();
    if (CMacroControlUI* macros = MacroPanel())
        macros->SetFolder(DeviceFolder());
    if (CKeySetControlUI* keys = KeyPanel()) {
        keys->FindControls();
        keys->SetDeviceKind(DEVICE_KIND_KEYBOARD);
        keys->FillMacroList(m_macroNames);
    }
    if (auto* edit = FindPageControlAs<CEditUI>(QStringLiteral("frame_interval_time_edit")))
        edit->SetMaxNumber(kFrameIntervalMax);
    SelectFunctionTab(kFunctionLighting);
}

CLightControlUI* KeyboardPage::LightPanel() const {
    return FindPageControlAs<CLightControlUI>(QStringLiteral("LightControlItem"));
}

void KeyboardPage::LoadLightingConfig() {
    PrepareProfileFolders();
    // Macro names come from the device folder's macro store; effect names, visibility and codes
    // change only when the default light table has effects, otherwise the previous ones stay.
    if (!DeviceFolderName().isEmpty())
        m_macroNames = MacroStore(DeviceFolder()).Names();
    const DefaultLightTable table = ReadDefaultLightTable(
        DefaultDataFolder() + QLatin1String(kDefaultLightFile), kLightFamilyNumber);
    if (table.hasEffects) {
        m_effectNames = table.effectNames;
        m_effectVisible = table.visible;
        m_effectCodes = table.codes;
    }
    SetProfilePaths();
    m_profile.LoadLightConfig();
    m_customEffectNames = m_profile.CustomEffectNames(kLightFamilyNumber);
    if (CLightControlUI* panel = LightPanel()) {
        panel->SetDeviceKind(DEVICE_KIND_KEYBOARD);
        // The mode list is refilled only when no mode is selected or the effect count changed,
        // which keeps the panel's selection across refreshes.
        if (panel->SelectedMode() < 0 || m_effectNames.size() != m_filledModes)
            panel->FillModes(m_effectNames, m_effectVisible, kMaxLightLevel, kMaxLightLevel);
        m_filledModes = static_cast<int>(m_effectNames.size());
    }
}

// --- Panels -----------------------------------------------------------------------------------

void KeyboardPage::RefreshPanels() {
    LoadLightingConfig();
    RelabelKeys();
    if (CLightControlUI* panel = LightPanel()) {
        panel->ShowLightSettings(GetLightParams());
        panel->ShowAudioSettings(m_profile.GetAudioLightInfo());
        if (auto* groups = panel->FindSubControl(QStringLiteral("light_combo_custommodeSelect"));
            auto* combo = qobject_cast<CComboUI*>(groups)) {
            // A stored group beyond the combo's items leaves the combo as it is.
            if (m_lightInfo.customGroup < combo->GetCount())
                combo->SelectItem(m_lightInfo.customGroup, false, false);
        }
    }
    ShowSettings();
}

void KeyboardPage::ShowSettings() {
    const auto check = [this](const char* name, bool on) {
        if (auto* option = FindPageControlAs<COptionUI>(QString::fromLatin1(name)))
            option->Selected(on);
    };
    check("winlockflag_option", m_system.Value(kWinLock) != 0);
    check("wflag_option", m_system.Value(kWKey) != 0);
    check("6flag_option", m_system.Value(kSixKey) != 0);
    if (auto* slider = FindPageControlAs<CSliderUI>(QStringLiteral("repeat_rate_slider")))
        slider->SetValue(m_system.Value(kRepeat));
    // Out-of-range stored values show as option 0: a stored delay of 7 checks repeat_delay_check_0
    // and shows 250 ms.
    const int delay =
        m_system.Value(kRepeatDelay) < kRepeatDelays ? m_system.Value(kRepeatDelay) : 0;
    check(QStringLiteral("repeat_delay_check_%1").arg(delay).toLatin1().constData(), true);
    ShowRepeatDelay(delay);
    // The repeat test box is emptied on every refresh.
    if (auto* box = FindPageControlAs<CRichEditUI>(QStringLiteral("repeat_input_richedit"))) {
        box->SetText(QString());
        box->GetTextEdit()->setPlaceholderText(
            CResourceManager::GetInstance()->GetText(QStringLiteral("Repeat_input_text")));
    }
    const int rate = m_system.Value(kReportRate) < kReportRates ? m_system.Value(kReportRate) : 0;
    check(QStringLiteral("polling_rate_option_%1").arg(rate).toLatin1().constData(), true);
    if (auto* edit = FindPageControlAs<CEditUI>(QStringLiteral("frame_interval_time_edit")))
        edit->SetText(QString::number(m_frameInterval));
}

void KeyboardPage::ShowRepeatDelay(int index) {
    if (CControlUI* label = FindPageControl(QStringLiteral("repeat_delay_time_label1")))
        label->SetText(
            CResourceManager::GetInstance()->GetText(QStringLiteral("Repeat_Delay_Time")) +
            QString::number(kRepeatDelayStepMs * (index + 1)) + QStringLiteral("ms"));
}

void KeyboardPage::RefreshKeyPanel() {
    LoadLightingConfig();
    const int macros = static_cast<int>(m_macroNames.size());
    bool changed = false;
    // Keys naming a macro the store no longer has get their factory assignment back, so with 3
    // macros a key on macro 3 is reset; the key list is stored only when a key changed.
    for (KeyListEntry& e : m_keyList) {
        if (IsMacroType(e.current.type) && e.current.p1 >= macros) {
            e.current = e.factory;
            changed = true;
        }
    }
    if (changed) {
        m_profile.SetKeyList(m_keyList);
        RelabelKeys();
    }
}

void KeyboardPage::RelabelKeys() {
    const QString keySet = CResourceManager::GetInstance()->GetText(QStringLiteral("Key_Set"));
    for (int i = 0; i < KeyCount(); ++i) {
        CDeviceKeyButtonUI* button = KeyButton(i);
        if (!button || static_cast<std::size_t>(i) >= m_keyList.size())
            continue;
        const KeyListEntry& e = m_keyList[static_cast<std::size_t>(i)];
        const QString factory = KeyName(e.factory);
        const QString current = KeyName(e.current);
        // Title: the key; then what it does now.
        button->SetToolTip((factory.isEmpty() ? current : factory) + QLatin1Char('\n') + keySet +
                           current);
        // Selected wins over Modified; a key counts as modified when its current assignment does
        // not do what its factory one does.
        CDeviceKeyButtonUI::Mark mark = CDeviceKeyButtonUI::Mark::Normal;
        if (i == KeyForEditing())
            mark = CDeviceKeyButtonUI::Mark::Selected;
        else if (!e.current.SameFunction(e.factory))
            mark = CDeviceKeyButtonUI::Mark::Modified;
        button->SetMark(mark);
    }
}

void KeyboardPage::SelectKeyForEditing(int value) {
    DevicePage::SelectKeyForEditing(value);
    RelabelKeys();
}

// --- Settings controls ------------------------------------------------------------------------

void KeyboardPage::StoreSystemStages(bool send) {
    // Stores and saves the system values; with send the settings block goes to slot 0 as well.
    m_profile.SetSystemStages(m_system);
    SaveProfile();
    if (send)
        WriteLighting(0);
}

void KeyboardPage::OnReportRate(int index) {
    // The index is clamped to 0-3.
    m_system.SetValue(kReportRate, static_cast<WORD>(std::clamp(index, 0, kReportRates - 1)));
    StoreSystemStages(true);
}

void KeyboardPage::OnWinLock() {
    auto* option = FindPageControlAs<COptionUI>(QStringLiteral("winlockflag_option"));
    // A missing option stores 0.
    m_system.SetValue(kWinLock, option && option->IsSelected() ? 1 : 0);
    StoreSystemStages(true);
}

void KeyboardPage::OnWKey() {
    auto* option = FindPageControlAs<COptionUI>(QStringLiteral("wflag_option"));
    m_system.SetValue(kWKey, option && option->IsSelected() ? 1 : 0);
    StoreSystemStages(true);
}

void KeyboardPage::OnSixKey() {
    auto* option = FindPageControlAs<COptionUI>(QStringLiteral("6flag_option"));
    m_system.SetValue(kSixKey, option && option->IsSelected() ? 1 : 0);
    StoreSystemStages(true);
}

void KeyboardPage::OnRepeatRate() {
    auto* slider = FindPageControlAs<CSliderUI>(QStringLiteral("repeat_rate_slider"));
    m_system.SetValue(kRepeat, static_cast<WORD>(slider ? slider->GetValue() : 0));
    // Repeat settings are only stored, never sent.
    StoreSystemStages(false);
}

void KeyboardPage::OnRepeatDelay(int index) {
    index = std::clamp(index, 0, kRepeatDelays - 1);
    m_system.SetValue(kRepeatDelay, static_cast<WORD>(index));
    ShowRepeatDelay(index);
    StoreSystemStages(false);
}

void KeyboardPage::OnResetRepeat() {
    if (auto* box = FindPageControlAs<CRichEditUI>(QStringLiteral("repeat_input_richedit")))
        box->SetText(QString());
}

// --- Device exchanges -------------------------------------------------------------------------

void KeyboardPage::TakeKeyTables(const KeyTablesRead& read) {
    // The information block and the support flag are kept even when unsupported, for MacroCapacity
    // and the notice; the tables and maps then stay as they were.
    m_info = read.info;
    m_supported = read.supported;
    if (!read.supported) {
        TIVREL_DEBUG(QStringLiteral("keyboard: %1 keys, more than the key table holds")
                         .arg(read.DeviceKeys()));
        return;
    }
    m_keyTable = read.keyTable;
    // The second key table starts as a copy of the first; each serves as the base of its own
    // writes.
    m_secondKeyTable = read.keyTable;
    m_lightIndexes = read.lightIndexes;
    // With the maps built, m_keyTablesRead opens the key, colour and stream exchanges.
    m_maps = keyboard::BuildKeyMaps(m_keyTable, m_lightIndexes, read.DeviceKeys());
    m_keyTablesRead = true;
}

// then runs on the user-interface thread after the reply, with whether the block came; a failed
// read keeps the previous settings.
void KeyboardPage::PostSettingsRead(std::function<void(bool read)> then) {
    CommandChannel* channel = &m_channel;
    using Reply = std::optional<SettingsRead>;
    m_exchanger.Run<Reply>(
        "settings", [channel] { return ReadSettings(*channel); },
        [this, then = std::move(then)](const Reply& reply) {
            if (reply)
                TakeSettings(*reply);
            else
                TIVREL_DEBUG(QStringLiteral("keyboard: settings block not read; the last stays"));
            then(reply.has_value());
        });
}

void KeyboardPage::TakeSettings(const SettingsRead& read) {
    m_profileIndex = read.profile;
    m_settings = read.block;
    m_settingsRead = true;
    const int before = m_lightInfo.mode;
    // The current light info, system values and effect codes are the starting point of the
    // decoding.
    const DecodedSettings d = DecodeSettings(read.block, m_lightInfo, m_system, m_effectCodes);
    m_system = d.system;
    m_frameInterval = d.frameInterval;
    m_lightInfo = d.light;
    LightParams params = m_engine.GetLightParams();
    static_cast<LightSetting&>(params) = d.light;
    m_engine.SetLightParams(params);
    // The effect restarts on a mode change and always in the custom effect, which also rereads the
    // keyboard's custom colours.
    if (d.light.mode != before || d.light.mode == kCustomEffect) {
        m_effects.StartEffect(d.light.mode);
        if (d.light.mode == kCustomEffect)
            ReadCustomColours();
    }
    m_profile.SetSystemStages(m_system);
    m_profile.SetFrameIntervalTime(m_frameInterval);
    m_profile.SetLightInfo(m_lightInfo);
    SaveProfile();
}

void KeyboardPage::OnInitialRead() {
    // Two exchanges posted in turn, the key tables, then the settings block; the settings reply's
    // callback reads m_supported, which the key tables reply's callback sets.
    PrepareProfileFolders();
    CommandChannel* channel = &m_channel;
    using Tables = std::optional<KeyTablesRead>;
    m_exchanger.Run<Tables>(
        "key-tables", [channel] { return ReadKeyTables(*channel); },
        [this](const Tables& read) {
            if (read)
                TakeKeyTables(*read);
            // The profile reloads whether or not the tables came.
            ReloadProfile();
            if (!m_supported)
                ShowUnsupported();
        });
    PostSettingsRead([this](bool read) {
        RefreshPanels();
        // The lighting thread starts after the first settings reply, read or not.
        m_lighting.Start();
        // Without the keyboard's own block the write would carry zeros in its bytes.
        if (m_supported && read)
            WriteLighting(0);
    });
}

void KeyboardPage::ShowUnsupported() {
    if (CControlUI* status =
            GetManager() ? GetManager()->FindControl(QStringLiteral("status_label")) : nullptr)
        status->SetText(QStringLiteral("status_keyboard_unsupported"));
    TellWriteFailed(false);
}

void KeyboardPage::OnResync() {
    // Only a pending profile switch reloads the profile and relabels the keys; every resync
    // rereads the settings block and refreshes the panels.
    if (m_pendingEvent == kEventProfileSwitched) {
        m_pendingEvent = 0;
        SetUpProfilePanel(DEVICE_KIND_KEYBOARD);
        ReloadProfile();
        RelabelKeys();
    }
    PostSettingsRead([this](bool) { RefreshPanels(); });
}

void KeyboardPage::PollStatus() {
    // Skipped while the channel is closed, polling is paused, or the receiver's link is down.
    if (!m_channel.IsOpen() || StatusPollPaused() || (IsReceiverPath() && !m_linkUp))
        return;
    CommandChannel* channel = &m_channel;
    using Status = std::optional<std::array<BYTE, kStatusSize>>;
    m_exchanger.Run<Status>(
        "status",
        [channel]() -> Status {
            std::array<BYTE, kStatusSize> bytes{};
            if (channel->ReadStatus(bytes, 0) != CH_OK)
                return std::nullopt;
            // Byte 3 is overwritten with 1 on the receiver path and 0 on the cable before the
            // status is shown.
            bytes[3] = channel->IsReceiverPath() ? 1 : 0;
            return bytes;
        },
        [this](const Status& status) {
            if (status)
                ShowPowerStatusOnItem(*status);
        });
}

bool KeyboardPage::IsLinkUp() {
    CommandChannel* channel = &m_channel;
    // Returns m_linkUp as it stands after posting; when the exchanger defers, that is the previous
    // answer. TellLinkState fires only on a change, and a cable path always answers false.
    m_exchanger.Run<bool>(
        "link",
        [channel] {
            return channel->IsOpen() && channel->IsReceiverPath() && channel->LinkQuery();
        },
        [this](bool up) {
            if (up != m_linkUp) {
                m_linkUp = up;
                TellLinkState(up);
            }
        });
    return m_linkUp;
}

int KeyboardPage::WriteLighting(int slot) {
    SettingsSource source;
    // Encoded from the profile's light info rather than m_lightInfo, over the last block read in
    // m_settings, so bytes not encoded keep the keyboard's values; the profile byte is always 0.
    source.light = m_profile.GetLightInfo();
    source.system = m_system;
    source.frameInterval = m_frameInterval;
    source.effectCodes = m_effectCodes;
    source.now = ClockFunction()();
    source.profileByte = 0;
    const SettingsBlock block = EncodeSettings(m_settings, source);
    CommandChannel* channel = &m_channel;
    // Shared so the callback can record the result whether it runs at once or later.
    auto written = std::make_shared<bool>(false);
    m_exchanger.Run<bool>(
        {}, [channel, block, slot] { return WriteSettings(*channel, block, slot); },
        [this, written](bool ok) {
            *written = ok;
            m_lastWriteResult = ok ? 1 : 0;
            if (!ok)
                TIVREL_DEBUG(QStringLiteral("keyboard: settings block not written"));
        });
    // A deferred write has no result yet: the return only says whether the channel is open;
    // otherwise it is the write's own result.
    if (m_exchanger.Deferred())
        return m_channel.IsOpen() ? 1 : 0;
    return *written ? 1 : 0;
}

// --- Keys and macros ----------------------------------------------------------------------------

int KeyboardPage::MacroCount() const {
    return DeviceFolderName().isEmpty() ? 0 : MacroStore(DeviceFolder()).Count();
}

int KeyboardPage::MacroCapacity() const {
    const BYTE units = m_info[kInfoMacroUnits];
    // Zero units means no limit.
    return units ? static_cast<int>(units * kMacroCapacityUnit) : DeviceMemoryImage::kUnlimited;
}

QList<int> KeyboardPage::GetMacroList() {
    const std::vector<int> used = UsedMacros(m_keyList, m_maps.keys, MacroCount());
    return QList<int>(used.begin(), used.end());
}

std::vector<BYTE> KeyboardPage::KeyTableFor(const std::vector<KeyListEntry>& keyList,
                                            const std::vector<BYTE>& base, int macroCount) const {
    // A negative macro count asks the macro store.
    return BuildKeyTable(base, keyList, m_maps.keys, macroCount < 0 ? MacroCount() : macroCount,
                         DeviceKeyCount());
}

int KeyboardPage::WriteKeys(const std::vector<KeyListEntry>& keyList) {
    return SendKeyTable(keyList, -1);
}

int KeyboardPage::SendKeyTable(const std::vector<KeyListEntry>& keyList, int macroCount) {
    // The maps and the base table come from the key tables read. Returns 1 once the write is
    // posted; a failed write is only logged.
    if (!m_keyTablesRead || !m_channel.IsOpen())
        return 0;
    const std::vector<BYTE> table = KeyTableFor(keyList, m_keyTable, macroCount);
    CommandChannel* channel = &m_channel;
    m_exchanger.Run<bool>(
        {}, [channel, table] { return WriteKeyTable(*channel, table, 0, false); },
        [](bool ok) {
            if (!ok)
                TIVREL_DEBUG(QStringLiteral("keyboard: key table not written"));
        });
    return 1;
}

int KeyboardPage::WriteStoredKeys() {
    return WriteKeys(m_keyList);
}

int KeyboardPage::WriteSecondKeys(const std::vector<KeyListEntry>& keyList) {
    if (!m_keyTablesRead || !m_channel.IsOpen())
        return 0;
    // Built on the second table read with the store's macro count; its outcome is not reported.
    const std::vector<BYTE> table = KeyTableFor(keyList, m_secondKeyTable);
    CommandChannel* channel = &m_channel;
    m_exchanger.Run<bool>(
        {}, [channel, table] { return WriteKeyTable(*channel, table, 0, true); }, [](bool) {});
    return 1;
}

int KeyboardPage::WriteStoredSecondKeys() {
    return WriteSecondKeys(m_secondKeyList);
}

int KeyboardPage::WriteMacros(const QList<int>& macroSlots) {
    // Returns 0 when there is nothing to write or the write was posted, the overflow when the
    // image does not fit the capacity, and -1 on a closed channel; a failed write tells the user
    // afterwards.
    if (macroSlots.isEmpty() || DeviceFolderName().isEmpty())
        return 0;
    const DeviceMemoryImage::Result built =
        MacroStore(DeviceFolder()).BuildImage(macroSlots, MacroCapacity());
    if (built.overflow > 0)
        return built.overflow;
    if (!m_channel.IsOpen())
        return -1;
    const QByteArray image = built.bytes;
    CommandChannel* channel = &m_channel;
    m_exchanger.Run<bool>(
        {},
        [channel, image] {
            channel->ConfigBegin();
            const bool ok = channel->WriteMacros({reinterpret_cast<const BYTE*>(image.constData()),
                                                  static_cast<std::size_t>(image.size())}) == CH_OK;
            return channel->ConfigEnd() == CH_OK && ok;
        },
        [this](bool ok) {
            if (!ok)
                TellWriteFailed(true);
        });
    return 0;
}

int KeyboardPage::WriteMacrosAndKeyTable() {
    // An overflow returns its amount and sends no key table; otherwise the stored key list follows
    // the macro image.
    const int macros = WriteMacros(GetMacroList());
    if (macros > 0)
        return macros;
    WriteStoredKeys();
    return macros;
}

int KeyboardPage::WriteSwitchedProfile() {
    WriteLighting(0);
    return WriteMacrosAndKeyTable();
}

int KeyboardPage::ApplyKeyAssignment(const KeyAssignment& record) {
    const int k = KeyForEditing();
    // Without a key being edited nothing changes and 0 is returned.
    if (k < 0 || static_cast<std::size_t>(k) >= m_keyList.size())
        return 0;
    m_keyList[static_cast<std::size_t>(k)].current = record;
    m_profile.SetKeyList(m_keyList);
    RelabelKeys();
    // Keys name macros by their place in the image: the image goes first. The store's
    // macro count is read once for both.
    const int macroCount = MacroCount();
    const std::vector<int> used = UsedMacros(m_keyList, m_maps.keys, macroCount);
    int macros = 0;
    if (!used.empty()) {
        macros = WriteMacros(QList<int>(used.begin(), used.end()));
        // An overflow returns its amount before any key table is sent; otherwise the result is 0
        // once the table is posted.
        if (macros > 0)
            return macros;
    }
    SendKeyTable(m_keyList, macroCount);
    return macros;
}

bool KeyboardPage::DropMacroBindings(int index) {
    PrepareProfileFolders();
    // The binding is dropped from the other profile files first; the current key list is stored
    // only when it changed, and the return says whether it did.
    DropMacroBindingInFiles(m_profile, OtherProfilePaths(), index);
    if (!DropMacroBinding(m_keyList, index))
        return false;
    m_profile.SetKeyList(m_keyList);
    return true;
}

void KeyboardPage::MacroListChanged() {
    if (!DeviceFolderName().isEmpty())
        m_macroNames = MacroStore(DeviceFolder()).Names();
    RelabelKeys();
}

// --- Custom colours ---------------------------------------------------------------------------

std::vector<BYTE> KeyboardPage::CustomColourTable() const {
    // One RGB triple per device light index: UI key j's colour goes to bytes 3d to 3d+2 of its
    // light d, so light 10 fills bytes 30-32. Unmapped lights stay black.
    const int keys = DeviceKeyCount();
    std::vector<BYTE> table(static_cast<std::size_t>(keys) * 3, 0);
    for (int j = 0; j < kUiKeyCount && j < LightCount(); ++j) {
        const BYTE d = m_maps.lights[static_cast<std::size_t>(j)];
        // Only lights the keyboard has: its table holds three bytes per key.
        if (d == kNoDeviceKey || d >= keys)
            continue;
        const LightColour c = m_engine.GetKeyColour(j);
        table[d * 3u] = c.red;
        table[d * 3u + 1] = c.green;
        table[d * 3u + 2] = c.blue;
    }
    return table;
}

void KeyboardPage::StoreCustomColours() {
    std::vector<KeyColor> colours(static_cast<std::size_t>(LightCount()));
    for (int i = 0; i < LightCount(); ++i) {
        const LightColour c = m_engine.GetKeyColour(i);
        // The brightness is stored in the colour's alpha field.
        colours[static_cast<std::size_t>(i)] = {c.red, c.green, c.blue, c.brightness};
    }
    m_profile.SetCustomColors(m_lightInfo.customGroup, colours);
    SaveProfile();
}

void KeyboardPage::ReadCustomColours() {
    // Reads the group's bank, writes each mapped light's red, green and blue into the engine while
    // keeping its brightness, and stores the colours; a failed read keeps the page's colours.
    if (!m_keyTablesRead || !m_channel.IsOpen())
        return;
    const int keys = DeviceKeyCount();
    const DWORD bank = m_lightInfo.customGroup;
    CommandChannel* channel = &m_channel;
    using Colours = std::optional<std::vector<BYTE>>;
    m_exchanger.Run<Colours>(
        "read-colours",
        [channel, keys, bank]() -> Colours {
            std::vector<BYTE> table(static_cast<std::size_t>(keys) * 3, 0);
            if (channel->ReadColors(table, bank, kColourBankSize) != CH_OK)
                return std::nullopt;
            return table;
        },
        [this, keys](const Colours& table) {
            if (!table) {
                TIVREL_DEBUG(QStringLiteral("keyboard: custom colours not read; kept"));
                return;
            }
            for (int j = 0; j < kUiKeyCount && j < LightCount(); ++j) {
                const BYTE d = m_maps.lights[static_cast<std::size_t>(j)];
                if (d == kNoDeviceKey || d >= keys)
                    continue;
                LightColour c = m_engine.GetKeyColour(j);
                c.red = (*table)[d * 3u];
                c.green = (*table)[d * 3u + 1];
                c.blue = (*table)[d * 3u + 2];
                m_engine.SetKeyColour(j, c);
            }
            StoreCustomColours();
        });
}

void KeyboardPage::WriteCustomColours() {
    // Outside the custom effect nothing is sent.
    if (m_lightInfo.mode != kCustomEffect)
        return;
    SendColourTable(CustomColourTable());
}

void KeyboardPage::WriteCustomColoursScaled() {
    // Each stored colour is scaled by its alpha out of 256, so red 200 at alpha 128 gives 100;
    // sent whatever the mode.
    const int keys = DeviceKeyCount();
    const std::vector<KeyColor> colours = m_profile.GetCustomColors(m_lightInfo.customGroup);
    std::vector<BYTE> table(static_cast<std::size_t>(keys) * 3, 0);
    for (std::size_t j = 0; j < colours.size() && j < static_cast<std::size_t>(kUiKeyCount); ++j) {
        const BYTE d = m_maps.lights[j];
        if (d == kNoDeviceKey || d >= keys)
            continue;
        const KeyColor& c = colours[j];
        table[d * 3u] = static_cast<BYTE>(c.red * c.alpha >> 8);
        table[d * 3u + 1] = static_cast<BYTE>(c.green * c.alpha >> 8);
        table[d * 3u + 2] = static_cast<BYTE>(c.blue * c.alpha >> 8);
    }
    SendColourTable(table);
}

void KeyboardPage::SendColourTable(const std::vector<BYTE>& table) {
    if (!m_keyTablesRead || !m_channel.IsOpen())
        return;
    const DWORD bank = m_lightInfo.customGroup;
    CommandChannel* channel = &m_channel;
    m_exchanger.Run<bool>(
        {},
        [channel, table, bank] {
            const bool ok = channel->WriteColors(table, bank, kColourBankSize) == CH_OK;
            if (!ok)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return ok;
        },
        [](bool) {});
}

void KeyboardPage::PaintKeyColour(int key) {
    if (m_lightInfo.mode != kCustomEffect || key < 0 || key >= LightCount())
        return;
    const std::array<BYTE, 3> colour = PanelColourValues();
    CLightControlUI* panel = LightPanel();
    // The panel's colour when the panel exists, else PanelColourValues; the key keeps its
    // brightness, and the colour is stored, then sent.
    const std::array<BYTE, 3> rgb = panel ? panel->PanelColour() : colour;
    LightColour c = m_engine.GetKeyColour(key);
    c.red = rgb[0];
    c.green = rgb[1];
    c.blue = rgb[2];
    m_engine.SetKeyColour(key, c);
    StoreCustomColours();
    WriteCustomColours();
}

void KeyboardPage::FillCustomColours(bool on) {
    CLightControlUI* panel = LightPanel();
    const std::array<BYTE, 3> rgb = on && panel ? panel->PanelColour() : std::array<BYTE, 3>{};
    // Only the assignable lights 0-125 change; with on false they turn black.
    for (int i = 0; i < kAssignableKeys && i < LightCount(); ++i) {
        LightColour c = m_engine.GetKeyColour(i);
        c.red = rgb[0];
        c.green = rgb[1];
        c.blue = rgb[2];
        m_engine.SetKeyColour(i, c);
    }
    WriteCustomColours();
    StoreCustomColours();
}

void KeyboardPage::SetCustomBrightness() {
    // Only each colour's stored brightness changes; nothing is sent.
    const BYTE alpha = lighttables::BrightnessOfLevel(m_lightInfo.brightness);
    for (int i = 0; i < kAssignableKeys && i < LightCount(); ++i) {
        LightColour c = m_engine.GetKeyColour(i);
        c.brightness = alpha;
        m_engine.SetKeyColour(i, c);
    }
}

void KeyboardPage::LoadCustomGroup(int group) {
    m_profile.SetCustomGroupIndex(group);
    m_lightInfo.customGroup = static_cast<BYTE>(group);
    const std::vector<KeyColor> colours = m_profile.GetCustomColors(group);
    // The group changes in the profile and on the page; stored colours fewer than the lights leave
    // the rest as they were, and the colours are sent only in the custom effect.
    for (std::size_t i = 0; i < colours.size() && i < static_cast<std::size_t>(LightCount()); ++i) {
        const KeyColor& c = colours[i];
        m_engine.SetKeyColour(static_cast<int>(i), {c.red, c.green, c.blue, c.alpha});
    }
    WriteCustomColours();
}

// --- Host-driven effects -----------------------------------------------------------------------

void KeyboardPage::SetMusicBands(const std::vector<int>& bands) {
    std::array<std::int32_t, KeyboardEffects::kBandCount> values{};
    // Extra bands are dropped and missing ones stay 0.
    std::copy_n(bands.begin(), std::min(bands.size(), values.size()), values.begin());
    m_effects.SetMusicBands(values);
}

void KeyboardPage::SetColourSyncValues(const std::array<int, 6>& values) {
    std::array<std::int32_t, KeyboardEffects::kSyncCount> v{};
    std::copy(values.begin(), values.end(), v.begin());
    m_effects.SetColourSyncValues(v);
}

// --- Picture and stream -----------------------------------------------------------------------

bool KeyboardPage::StreamsLightFrames() const {
    return IsHostEffect(m_engine.GetLightParams().mode);
}

void KeyboardPage::SendLightFrame() {
    // Called on each timer tick: copies one step of the effects, repaints the picture at most
    // every kPictureFrameMs while streaming on the visible lighting tab, and, for host effects
    // with the tables read, sends the frame to the keyboard.
    if (!HostLightingControl())
        return;
    const bool shown = GetFunctionTab() == kFunctionLighting && isVisible();
    const bool streams = StreamsLightFrames();
    // One whole step of the effects, never a mix of two.
    std::vector<LightColour>& colours = m_frameColours;
    m_effects.CopyFrame(colours);
    const auto colourOf = [&colours](int i) {
        return i < static_cast<int>(colours.size()) ? colours[static_cast<std::size_t>(i)]
                                                    : LightColour{};
    };
    // The stream's timer is faster than the eye: the picture follows at about 30
    // frames a second. Without a stream the timer runs at the picture's pace.
    if (!shown || !streams || !m_pictureClock.isValid() ||
        m_pictureClock.elapsed() >= kPictureFrameMs) {
        m_pictureClock.start();
        for (int i = 0; i < LightCount(); ++i) {
            CDeviceKeyButtonUI* button = LightButton(i);
            if (!button)
                continue;
            // A hidden page or a hidden button shows as off.
            const LightColour c = shown && button->IsVisible() ? colourOf(i) : LightColour{};
            button->SetLight(ButtonColourOf(c), c.brightness, true);
        }
    }
    if (!streams || !m_keyTablesRead || !m_channel.IsOpen())
        return;
    const int keys = DeviceKeyCount();
    std::vector<BYTE> frame(static_cast<std::size_t>(keys) * 3, 0);
    for (int j = 0; j < kUiKeyCount && j < LightCount(); ++j) {
        const BYTE d = m_maps.lights[static_cast<std::size_t>(j)];
        if (d == kNoDeviceKey || d >= keys)
            continue;
        const LightColour c = colourOf(j);
        // Scaled by brightness out of 256, so green 255 at brightness 64 gives 63.
        frame[d * 3u] = static_cast<BYTE>(c.red * c.brightness >> 8);
        frame[d * 3u + 1] = static_cast<BYTE>(c.green * c.brightness >> 8);
        frame[d * 3u + 2] = static_cast<BYTE>(c.blue * c.brightness >> 8);
    }
    CommandChannel* channel = &m_channel;
    // A newer frame replaces one still waiting.
    m_streamWorker.Post(
        [channel, frame](const tivrel::StopEvent& stop) {
            // After a failed frame the worker waits up to kStreamFailurePauseMs, less when it is
            // stopped.
            if (channel->StreamColors(frame) != CH_OK)
                stop.wait(kStreamFailurePauseMs);
        },
        "stream");
}

void KeyboardPage::DeviceStateLost() {
    // Drops frames not yet sent and marks tables, settings and link as unknown, so key, colour and
    // stream writes wait for the next key tables read.
    m_streamWorker.CancelWaiting();
    m_keyTablesRead = false;
    m_settingsRead = false;
    m_linkUp = false;
}
