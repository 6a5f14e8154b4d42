#include "mouse/MouseDeviceLogic.h"

#include "mouse/MouseEventCodes.h"
#include "platform/DebugLog.h"

using tivrel::CH_OK;
using tivrel::CommandChannel;

namespace {

constexpr char kReaderStopText[] = "MS 设备同步线程设定退出";

EventReaderThread::RuleLookup RulesOf(DeviceKind kind) {
    return [kind](WORD code) -> std::optional<EventReaderThread::Rule> {
        const MouseEventRule* rule = FindMouseEventRule(kind, code);
        if (!rule)
            return std::nullopt;
        return EventReaderThread::Rule{rule->debugText, rule->actions};
    };
}

} // namespace

MouseDeviceLogic::MouseDeviceLogic(CommandChannel& channel, CommandChannel& eventChannel,
                                   CMouseProfiledata& profile, LightEffectEngine& engine,
                                   IUiPoster& poster, IMousePageView& view)
    : m_channel(channel), m_eventChannel(eventChannel), m_profile(profile), m_engine(engine),
      m_view(view), m_protocol(channel, profile, engine, view), m_effects(engine),
      m_alive(std::make_shared<MouseDeviceLogic*>(this)),
      m_cableEvents(DEVICE_KIND_MOUSE, eventChannel.CableInterface(), poster,
                    RulesOf(DEVICE_KIND_MOUSE), MakeEventHandler(), kReaderStopText),
      m_receiverEvents(DEVICE_KIND_MOUSE_RECEIVER, eventChannel.ReceiverInterface(), poster,
                       RulesOf(DEVICE_KIND_MOUSE_RECEIVER), MakeEventHandler(), kReaderStopText),
      m_preview(channel, engine, m_effects) {
    m_profile.SetDeviceIndex(0);
}

MouseDeviceLogic::~MouseDeviceLogic() {
    m_alive.reset();
    m_cableEvents.Close();
    m_receiverEvents.Close();
    m_preview.Stop();
}

EventReaderThread::EventHandler MouseDeviceLogic::MakeEventHandler() {
    std::weak_ptr<MouseDeviceLogic*> alive = m_alive;
    return [alive](WORD code, unsigned actions) {
        if (const auto self = alive.lock())
            (*self)->HandleEvent(code, actions);
    };
}

void MouseDeviceLogic::SetDataFolder(const QString& folder) {
    m_folder = folder;
    m_protocol.SetDataFolder(folder);
}

void MouseDeviceLogic::SetProfilePaths() {
    if (!m_profile.SetProfileFile(m_folder, m_profileId))
        m_profile.SetProfilePath(QString());
    m_profile.SetLightConfigPath(m_folder + QLatin1String(kLightConfigBaseName) +
                                 QStringLiteral(".config"));
}

int MouseDeviceLogic::ReloadProfile() {
    SetProfilePaths();
    const bool loaded = !m_profile.LoadSection(m_profile.GetProfilePath()).isNull();
    m_protocol.SetProfileLoaded(loaded && !m_profile.GetProfilePath().isEmpty());
    m_protocol.TakeProfileRecords();
    m_view.KeyListLoaded(m_protocol.KeyList());
    ApplyProfile();
    return 1;
}

void MouseDeviceLogic::ApplyProfile() {
    m_profile.GetLightList();
    m_profile.LoadLightConfig();
    m_effects.SetEffectSteps(m_profile.LoadCustomEffectSteps());
}

void MouseDeviceLogic::ResetToFactoryProfile() {
    // A factory profile that cannot be read must not wipe the current file.
    if (m_profile.LoadSection(m_profile.GetDefaultProfilePath()).isNull())
        return;
    m_protocol.TakeProfileRecords();
    m_view.KeyListLoaded(m_protocol.KeyList());
    ApplyProfile();
    m_profile.Save();
    m_view.RefreshPanels();
}

void MouseDeviceLogic::ReadDeviceState() {
    ReloadProfile();
    m_protocol.ForgetDeviceState();
    m_view.RefreshPanels(); // the controls wait for the read
    m_protocol.ReadDeviceState([this](bool blockRead) { DeviceStateRead(blockRead); });
}

void MouseDeviceLogic::DeviceStateRead(bool blockRead) {
    TIVREL_DEBUG(blockRead ? QStringLiteral("mouse read") : QStringLiteral("mouse not read"));
    if (blockRead) {
        m_readRetries = 0;
        m_protocol.BringMouseInLine();
    } else if (m_channel.IsOpen() && m_readRetries < kReadRetries) {
        ++m_readRetries;
        m_view.ScheduleReread();
    }
    m_view.RefreshPanels();
    StartPreview();
}

void MouseDeviceLogic::RereadPerformance() {
    if (!m_protocol.HasKeyTable() || !m_protocol.Ready()) {
        m_protocol.ReadDeviceState([this](bool blockRead) { DeviceStateRead(blockRead); });
        return;
    }
    m_protocol.ReadPerformanceBlock(nullptr, [this](bool blockRead) {
        if (blockRead)
            m_protocol.BringMouseInLine();
        m_view.RefreshPanels();
    });
}

int MouseDeviceLogic::PollStatus(bool pollPaused) {
    return m_protocol.PollStatus(pollPaused);
}

bool MouseDeviceLogic::IsLinkUp() {
    return m_protocol.IsLinkUp();
}

EventReaderThread* MouseDeviceLogic::EventReader(DeviceKind kind) {
    if (kind == DEVICE_KIND_MOUSE)
        return &m_cableEvents;
    if (kind == DEVICE_KIND_MOUSE_RECEIVER)
        return &m_receiverEvents;
    return nullptr;
}

void MouseDeviceLogic::UpdateEventChannelFlag() {
    m_eventChannel.SetOpen(m_cableEvents.IsOpen() || m_receiverEvents.IsOpen());
}

bool MouseDeviceLogic::OpenEventInterface(DeviceKind kind, const QString& path) {
    EventReaderThread* reader = EventReader(kind);
    const bool opened = reader && reader->Open(path);
    UpdateEventChannelFlag();
    return opened;
}

ThreadWaitResult MouseDeviceLogic::CloseEventInterface(DeviceKind kind) {
    EventReaderThread* reader = EventReader(kind);
    if (!reader)
        return ThreadWaitResult::NoStopEvent;
    const ThreadWaitResult result = reader->Close();
    UpdateEventChannelFlag();
    return result;
}

void MouseDeviceLogic::HandleEvent(WORD code, unsigned actions) {
    if (actions & kEventScheduleReread)
        m_view.ScheduleReread();
    if (actions & kEventReactiveStart)
        ReactiveStart();
    if (actions & kEventProfile)
        HandleProfileEvent(code);
}

void MouseDeviceLogic::HandleProfileEvent(WORD code) {
    if (!m_channel.IsOpen())
        return;
    const int index = ProfileIndexOfEvent(code);
    if (index < 0)
        return;
    m_protocol.SetProfileIndex(index);
    ResetToFactoryProfile();
}

void MouseDeviceLogic::ReactiveStart() {
    m_effects.ReactiveStart(m_engine.GetLightParams().mode);
}
