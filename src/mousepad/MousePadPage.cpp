#include "mousepad/MousePadPage.h"

#include "macro/MacroStore.h"
#include "pages/CLightControlUI.h"
#include "pages/IProfilePanel.h"
#include "platform/DebugLog.h"
#include "platform/SteadyTick.h"
#include "profile/DataFolders.h"
#include "profile/DefaultLightTable.h"
#include "profile/ProfileListFile.h"

#include <QTimer>

#include <chrono>

using tivrel::CH_OK;
using tivrel::CommandChannel;

namespace {

constexpr char kDefaultLightFile[] = "default_light.json";
constexpr char kReaderStopText[] = "MS设备同步线程设定退出";
constexpr char kResyncText[] = "接收到自动添加设备的同步信息要求";
constexpr int kStatusSize = IDevicePowerDisplay::kStatusSize;

EventReaderThread::RuleLookup PadEventRules() {
    return [](WORD code) -> std::optional<EventReaderThread::Rule> {
        if (code != MousePadPage::kResyncEvent)
            return std::nullopt;
        return EventReaderThread::Rule{kResyncText, 1};
    };
}

} // namespace

MousePadPage::MousePadPage(QWidget* parent) : MousePadPage(PadPageTraits{}, nullptr, parent) {}

MousePadPage::MousePadPage(const PadPageTraits& traits, CBasicProfiledata* profile, QWidget* parent)
    : DevicePage(parent), m_traits(traits), m_profile(profile ? *profile : m_ownProfile),
      m_profileData(profile ? profile : &m_ownProfile), m_poster(this),
      m_effects(m_engine, LightListLock()), m_preview(m_channel, m_engine, m_effects),
      m_events(
          DEVICE_KIND_MOUSE_PAD, m_eventChannel.CableInterface(), m_poster, PadEventRules(),
          [this](WORD code, unsigned) { HandleEvent(code); }, kReaderStopText) {
    m_effects.SetShape(traits.wave);
    m_exchanger.Attach(&m_worker, &m_poster);
}

MousePadPage::~MousePadPage() {
    // The preview, then the event reader, then the device worker: none of them may
    // outlive the state it uses; blocked reads are aborted, not waited out.
    m_preview.Stop();
    m_events.Close();
    StopDeviceWork();
    m_channel.Shutdown();
}

// --- Event interface ------------------------------------------------------------------------

bool MousePadPage::OpenEventInterface(DeviceKind kind, const QString& path) {
    if (kind != DEVICE_KIND_MOUSE_PAD)
        return false;
    if (m_events.IsOpen())
        return true;
    const bool opened = m_events.Open(path);
    m_eventChannel.SetOpen(m_events.IsOpen());
    return opened;
}

ThreadWaitResult MousePadPage::CloseEventInterface(DeviceKind kind) {
    if (kind != DEVICE_KIND_MOUSE_PAD || !m_events.IsOpen())
        return ThreadWaitResult::NoStopEvent;
    const ThreadWaitResult result = m_events.Close();
    m_eventChannel.SetOpen(false);
    return result;
}

void MousePadPage::HandleEvent(WORD code) {
    if (code == kResyncEvent)
        ScheduleResync(kResyncDelayMs);
}

// --- Folders and profile -------------------------------------------------------------------

int MousePadPage::ReloadProfile() {
    SetProfilePaths();
    if (!m_profile.GetProfilePath().isEmpty())
        m_profile.LoadSection(m_profile.GetProfilePath());
    ApplyProfile();
    return 1;
}

int MousePadPage::ApplyProfile() {
    const LightInfo info = m_profile.GetLightInfo();
    m_lightInfo = info;
    LightParams params = m_engine.GetLightParams();
    static_cast<LightSetting&>(params) = info;
    m_engine.SetLightParams(params);
    m_block.TakeLighting(info);
    m_effects.Overlay().SetSettings(m_profile.GetLightList(), tivrel::SteadyTickMs());
    {
        const std::lock_guard lock(EffectLock());
        m_effects.Custom().SetEffectSteps(m_profile.LoadCustomEffectSteps());
    }
    ShowCachedEffect();
    return 1;
}

void MousePadPage::LoadDefaults() {
    PrepareProfileFolders();
    m_profile.LoadSection(m_profile.GetDefaultProfilePath());
    ApplyProfile();
    SaveProfile();
    RefreshPanels();
}

void MousePadPage::RestoreFactoryDefaults() {
    LoadDefaults();
    WriteLighting(0);
}

void MousePadPage::SetPageNumber(int number) {
    DevicePage::SetPageNumber(number);
    m_profile.SetDeviceIndex(0);
}

std::array<DWORD, 4> MousePadPage::GetLightParams() const {
    // The record's further members (custom group, old mode) stay as last taken.
    LightInfo info = m_lightInfo;
    static_cast<LightSetting&>(info) = m_engine.GetLightParams();
    return info.ToWords();
}

void MousePadPage::SetLightParams(const std::array<DWORD, 4>& words) {
    DevicePage::SetLightParams(words);
    m_lightInfo = LightInfo::FromWords(words);
    m_profile.SetLightInfoWords(words);
}

// --- Page build -------------------------------------------------------------------------------

void MousePadPage::BuildKeyMaps() {
    BuildPage();
}

void MousePadPage::BuildPage() {
    if (PageLayoutFile().isEmpty()) {
        SetKeyCount(0);
        SetLightCount(0);
        return;
    }
    auto* picture = FindPageControlAs<CSelectPanelUI>(QLatin1String(m_traits.picture));
    if (!picture)
        return;
    ClearButtonTables();
    for (int i = 0; i < picture->GetCount(); ++i) {
        auto* button = qobject_cast<CDeviceKeyButtonUI*>(picture->GetItemAt(i));
        if (!button || button->GetClass() != QLatin1String("DeviceKeyButton"))
            continue;
        // "key_" n by name (the pad's table is empty) and "light_" n by user data.
        EnterKeyButton(button);
        QString prefix;
        int n = 0;
        if (SplitIndexedName(button->GetName(), &prefix, &n) &&
            prefix.compare(QLatin1String("light_"), Qt::CaseInsensitive) == 0)
            EnterLightButton(n, button);
    }
    if (!SelectPanel())
        SetSelectPanel(picture);
    PrepareProfileFolders();
    SetUpProfilePanel(m_traits.kind);
    AdoptSelectedProfile();
    SelectFunctionTab(1);
    if (auto* lighting = FindPageControl(QStringLiteral("LightControlItem")))
        SetLightingPanel(lighting);
    LoadLightingConfig();
}

CLightControlUI* MousePadPage::LightPanel() const {
    return FindPageControlAs<CLightControlUI>(QStringLiteral("LightControlItem"));
}

void MousePadPage::LoadLightingConfig() {
    PrepareProfileFolders();
    m_macroNames.clear();
    if (!DeviceFolderName().isEmpty())
        m_macroNames = MacroStore(DeviceFolder()).Names();
    const DefaultLightTable table = ReadDefaultLightTable(
        DefaultDataFolder() + QLatin1String(kDefaultLightFile), m_traits.lightFamilyNumber);
    if (table.hasEffects) {
        m_effectNames = table.effectNames;
        m_effectVisible = table.visible;
        m_modeCodes = table.codes;
    }
    if (table.hasAreas)
        m_areaNames = table.areaNames;
    SetProfilePaths();
    m_profile.LoadLightConfig();
    const int family = m_traits.lightFamilyNumber;
    if (!m_profile.LightConfig()["LightInfo"][family].isNull())
        m_customEffectNames = m_profile.CustomEffectNames(family);
    if (CLightControlUI* panel = LightPanel()) {
        panel->SetDeviceKind(m_traits.kind);
        if (panel->SelectedMode() < 0 || m_effectNames.size() != m_filledModes)
            panel->FillModes(m_effectNames, m_effectVisible, kMaxLightLevel, kMaxLightLevel);
        m_filledModes = static_cast<int>(m_effectNames.size());
    }
}

void MousePadPage::RefreshPanels() {
    LoadLightingConfig();
    ShowLighting();
}

void MousePadPage::ShowLighting() {
    CLightControlUI* panel = LightPanel();
    if (!panel)
        return;
    panel->ShowLightSettings(GetLightParams());
    panel->ShowAudioSettings(m_profile.GetAudioLightInfo());
}

// --- Device exchanges -----------------------------------------------------------------------

void MousePadPage::ReadInfoBlock() {
    if (!m_channel.IsOpen())
        return;
    CommandChannel* channel = &m_channel;
    using Info = std::optional<std::array<BYTE, kInfoSize>>;
    m_exchanger.Run<Info>(
        "info",
        [channel]() -> Info {
            channel->ConfigBegin();
            std::array<BYTE, kInfoSize> info{};
            const bool read = channel->ReadInfo(info) == CH_OK;
            channel->ConfigEnd();
            return read ? Info(info) : std::nullopt;
        },
        [this](const Info& info) {
            if (info)
                m_info = *info;
        });
}

void MousePadPage::PostBlockRead(std::function<void(bool read)> then) {
    m_channel.SetPreviewPaused(false);
    CommandChannel* channel = &m_channel;
    m_exchanger.Run<BlockReply>(
        "read-block",
        [channel, lastProfile = m_block.bytes[PadLightBlock::kProfile]]() -> BlockReply {
            if (!channel->IsOpen())
                return std::nullopt;
            // Both reads go out whatever the first gave (the record then of the last P);
            // the block counts only when both came back.
            std::array<BYTE, 1> profile{lastProfile};
            const bool profileRead = channel->ReadData(profile, 0) == CH_OK;
            if (!profileRead)
                profile[0] = lastProfile;
            BlockReadResult result;
            result.profile = profile[0];
            const auto address = static_cast<WORD>(profile[0] * PadLightBlock::kRecordStride);
            const bool recordRead = channel->ReadData(result.record, address) == CH_OK;
            if (!profileRead || !recordRead)
                return std::nullopt;
            return result;
        },
        [this, then = std::move(then)](const BlockReply& reply) { then(TakeBlock(reply)); });
}

bool MousePadPage::TakeBlock(const BlockReply& reply) {
    if (!reply) {
        // The cache and P stay: a later write must not carry zeros into the pad.
        TIVREL_DEBUG(QStringLiteral("mouse pad: lighting block not read"));
        return false;
    }
    m_block = PadLightBlock::FromWire(reply->record, reply->profile, m_modeCodes);
    m_blockRead = true;
    m_readRetries = 0;
    // The lighting record follows what the pad shows.
    LightParams params = m_engine.GetLightParams();
    params.mode = m_block.bytes[PadLightBlock::kEffect];
    params.brightness = m_block.bytes[PadLightBlock::kBrightness];
    params.speed = m_block.bytes[PadLightBlock::kSpeed];
    params.colourful = m_block.bytes[PadLightBlock::kMultiColour];
    params.red = m_block.bytes[PadLightBlock::kRed];
    params.green = m_block.bytes[PadLightBlock::kGreen];
    params.blue = m_block.bytes[PadLightBlock::kBlue];
    m_engine.SetLightParams(params);
    ShowCachedEffect();
    return true;
}

void MousePadPage::ReadLightBlock() {
    PostBlockRead([this](bool read) {
        if (read)
            ShowLighting();
        else if (!m_blockRead && m_readRetries < kReadRetries && m_channel.IsOpen()) {
            ++m_readRetries;
            ScheduleResync(kResyncDelayMs);
        }
    });
}

void MousePadPage::OnInitialRead() {
    PrepareProfileFolders();
    ReadInfoBlock();
    // The pad's own bytes first, then the profile's lighting over them.
    PostBlockRead([this](bool read) {
        ReloadProfile();
        RefreshPanels();
        m_preview.Start();
        if (!read && m_readRetries < kReadRetries && m_channel.IsOpen()) {
            ++m_readRetries;
            ScheduleResync(kResyncDelayMs);
        }
    });
}

void MousePadPage::OnResync() {
    ReadLightBlock();
}

int MousePadPage::WriteLighting(int slot) {
    const int effect = m_profile.GetLightInfo().mode;
    const std::array<BYTE, PadLightBlock::kSize> wire = m_block.ToWire(effect, m_modeCodes);
    const auto address = static_cast<WORD>(std::max(slot, 0) * PadLightBlock::kWriteStride);
    CommandChannel* channel = &m_channel;
    auto written = std::make_shared<bool>(false);
    m_exchanger.Run<bool>(
        {},
        [channel, wire, address] {
            if (channel->IsOpen())
                channel->ConfigBegin();
            const bool ok = channel->WriteData(wire, address) == CH_OK;
            return channel->ConfigEnd() == CH_OK && ok;
        },
        [this, written](bool ok) {
            *written = ok;
            m_lastWriteResult = ok ? 1 : 0;
            if (!ok)
                TIVREL_DEBUG(QStringLiteral("mouse pad: lighting block not written"));
        });
    // Deferred: the result comes back later; until then an open channel counts as sent.
    if (m_exchanger.Deferred())
        return m_channel.IsOpen() ? 1 : 0;
    return *written ? 1 : 0;
}

void MousePadPage::PollStatus() {
    if (!m_channel.IsOpen() || StatusPollPaused())
        return;
    CommandChannel* channel = &m_channel;
    using Status = std::optional<std::array<BYTE, kStatusSize>>;
    m_exchanger.Run<Status>(
        "status",
        [channel]() -> Status {
            std::array<BYTE, kStatusSize> bytes{};
            if (channel->ReadStatus(bytes, 0) != CH_OK)
                return std::nullopt;
            bytes[3] = 0; // the pad is only ever on its cable
            return bytes;
        },
        [this](const Status& status) {
            if (status)
                ShowPowerStatusOnItem(*status);
        });
}

void MousePadPage::DeviceStateLost() {
    // A pad plugged in again is read again before it takes a change.
    m_blockRead = false;
    m_readRetries = 0;
}

// --- Preview ----------------------------------------------------------------------------------

void MousePadPage::ShowCachedEffect() {
    const int effect = m_block.bytes[PadLightBlock::kEffect];
    // A sweep starts afresh when the effect changes, not from the last one's state.
    if (effect != m_effects.ShownEffect())
        m_engine.ClearEffectState();
    m_effects.ShowEffect(effect, m_block.bytes[PadLightBlock::kSpeed]);
}

void MousePadPage::MarkActiveLights() {
    m_engine.MarkActiveLights(LightCount());
}

void MousePadPage::PreviewWave() {
    m_effects.Wave(m_engine.GetLightParams());
}

void MousePadPage::PreviewColumnSweep() {
    m_effects.ColumnSweep(m_engine.GetLightParams());
}

void MousePadPage::PreviewRingSweep() {
    m_effects.RingSweep(m_engine.GetLightParams());
}
