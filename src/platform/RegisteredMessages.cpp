#include "platform/RegisteredMessages.h"

#include "platform/DebugLog.h"
#include "platform/MessageBusClient.h"
#include "platform/MessageBusService.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tivrel {

namespace {

class MessageRegistry {
public:
    UINT registerName(std::string_view name) {
        if (name.empty())
            return 0;
        std::lock_guard lock(m_mutex);
        std::string key(name);
        if (auto it = m_numbers.find(key); it != m_numbers.end())
            return it->second;
        if (m_names.size() > kLastRegisteredMessage - kFirstRegisteredMessage)
            return 0;
        const auto number = static_cast<UINT>(kFirstRegisteredMessage + m_names.size());
        m_names.push_back(key);
        m_numbers.emplace(std::move(key), number);
        return number;
    }

    UINT find(std::string_view name) const {
        std::lock_guard lock(m_mutex);
        auto it = m_numbers.find(std::string(name));
        return it == m_numbers.end() ? 0 : it->second;
    }

    std::string name(UINT number) const {
        std::lock_guard lock(m_mutex);
        if (number < kFirstRegisteredMessage || number - kFirstRegisteredMessage >= m_names.size())
            return {};
        return m_names[number - kFirstRegisteredMessage];
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, UINT> m_numbers;
    std::vector<std::string> m_names;
};

// Built on first use, so registrations during static initialisation find it ready.
MessageRegistry& registry() {
    static MessageRegistry instance;
    return instance;
}

} // namespace

UINT RegisterWindowMessage(std::string_view name) {
    return registry().registerName(name);
}
UINT FindRegisteredMessage(std::string_view name) {
    return registry().find(name);
}
std::string RegisteredMessageName(UINT message) {
    return registry().name(message);
}

UINT g_uMsgProductIdentity = 0;
UINT g_uMsgInstallerReport = 0;
UINT g_uMsgLightControlNotice = 0;
UINT g_uMsgLightControlSwitch = 0;
UINT g_uMsgServiceToolRequest = 0;
UINT g_uMsgAudioRecorder = 0;

UINT WM_HOOK_KEY_SINGLEKEY_MSG = 0;
UINT WM_HOOK_KEY_HITKEY_MSG = 0;
UINT WM_HOOK_KEY_KBMACRO_MSG = 0;
UINT WM_HOOK_KEY_MSMACRO_MSG = 0;
UINT WM_HOOK_KEY_KBMACROSINGLE_MSG = 0;
UINT WM_HOOK_KEY_KBMACROPREVIOUS_MSG = 0;
UINT WM_HOOK_KEY_KBMACROLATER_MSG = 0;
UINT WM_HOOK_MOU_SINGLEKEY_MSG = 0;
UINT WM_HOOK_MOU_HITKEY_MSG = 0;
UINT WM_HOOK_MOU_KBMACRO_MSG = 0;
UINT WM_HOOK_MOU_MSMACRO_MSG = 0;
UINT WM_HOOK_KEY_MSMACROSINGLE_MSG = 0;
UINT WM_HOOK_KEY_MSMACROPREVIOUS_MSG = 0;
UINT WM_HOOK_KEY_MSMACROLATER_MSG = 0;
UINT UWM_MOUSERBUTTONDOWN_USER_MSG = 0;
UINT UWM_MOUSELBUTTONUP_USER_MSG = 0;
UINT UWM_MOUSELBUTTONDOWN_USER_MSG = 0;
UINT UWM_MOUSERBUTTONUP_USER_MSG = 0;
UINT UWM_MOUSERBUTTONDOWN_USER_MSG2 = 0;
UINT UWM_MOUSEMOVE_USER_MSG = 0;

UINT g_uMsgGameStart = 0;
UINT g_uMsgGameEnd = 0;
UINT g_uMsgGameKill = 0;
UINT g_uMsgGameDeath = 0;

namespace {
using G = MessageGroup;
constexpr bool kOutside = true;
constexpr bool kOwn = false;
constexpr bool kGated = true;
constexpr bool kAlways = false;
} // namespace

extern constexpr std::array<RegisteredMessageRow, 30> kRegisteredMessageRows{{
    {kProductIdentityName, G::Identity, kOutside, kAlways, &g_uMsgProductIdentity},

    {"{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", G::Peer, kOutside, kAlways, &g_uMsgInstallerReport},
    {"{4695579F-999A-41d4-9FAF-EFFCE93EBF16}", G::Peer, kOwn, kAlways, &g_uMsgLightControlNotice},
    {"{4695579F-999A-41d4-9FAF-EFFCE93EBF17}", G::Peer, kOutside, kAlways,
     &g_uMsgLightControlSwitch},
    {"{4695579F-999A-41d4-9FAF-EFFCE93EBF18}", G::Peer, kOutside, kAlways,
     &g_uMsgServiceToolRequest},
    {"{4695579F-999A-41d4-9FAF-EFFCE93EBE19}", G::Peer, kOwn, kAlways, &g_uMsgAudioRecorder},

    {"WM_HOOK_KEY_SINGLEKEY_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_KEY_SINGLEKEY_MSG},
    {"WM_HOOK_KEY_HITKEY_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_KEY_HITKEY_MSG},
    {"WM_HOOK_KEY_KBMACRO_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_KEY_KBMACRO_MSG},
    {"WM_HOOK_KEY_MSMACRO_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_KEY_MSMACRO_MSG},
    {"WM_HOOK_KEY_KBMACROSINGLE_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_KEY_KBMACROSINGLE_MSG},
    {"WM_HOOK_KEY_KBMACROPREVIOUS_MSG", G::InputHook, kOwn, kGated,
     &WM_HOOK_KEY_KBMACROPREVIOUS_MSG},
    {"WM_HOOK_KEY_KBMACROLATER_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_KEY_KBMACROLATER_MSG},
    {"WM_HOOK_MOU_SINGLEKEY_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_MOU_SINGLEKEY_MSG},
    {"WM_HOOK_MOU_HITKEY_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_MOU_HITKEY_MSG},
    {"WM_HOOK_MOU_KBMACRO_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_MOU_KBMACRO_MSG},
    {"WM_HOOK_MOU_MSMACRO_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_MOU_MSMACRO_MSG},
    {"WM_HOOK_KEY_MSMACROSINGLE_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_KEY_MSMACROSINGLE_MSG},
    {"WM_HOOK_KEY_MSMACROPREVIOUS_MSG", G::InputHook, kOwn, kGated,
     &WM_HOOK_KEY_MSMACROPREVIOUS_MSG},
    {"WM_HOOK_KEY_MSMACROLATER_MSG", G::InputHook, kOwn, kGated, &WM_HOOK_KEY_MSMACROLATER_MSG},
    {"UWM_MOUSERBUTTONDOWN_USER_MSG", G::InputHook, kOwn, kGated, &UWM_MOUSERBUTTONDOWN_USER_MSG},
    {"UWM_MOUSELBUTTONUP_USER_MSG", G::InputHook, kOwn, kGated, &UWM_MOUSELBUTTONUP_USER_MSG},
    {"UWM_MOUSELBUTTONDOWN_USER_MSG", G::InputHook, kOwn, kGated, &UWM_MOUSELBUTTONDOWN_USER_MSG},
    {"UWM_MOUSERBUTTONUP_USER_MSG", G::InputHook, kOwn, kGated, &UWM_MOUSERBUTTONUP_USER_MSG},
    {"UWM_MOUSERBUTTONDOWN_USER_MSG", G::InputHook, kOwn, kGated, &UWM_MOUSERBUTTONDOWN_USER_MSG2},
    {"UWM_MOUSEMOVE_USER_MSG", G::InputHook, kOwn, kGated, &UWM_MOUSEMOVE_USER_MSG},

    {"Game_Start", G::GameEvent, kOutside, kGated, &g_uMsgGameStart},
    {"Game_End", G::GameEvent, kOutside, kGated, &g_uMsgGameEnd},
    {"Game_Kill", G::GameEvent, kOutside, kGated, &g_uMsgGameKill},
    {"Game_Death", G::GameEvent, kOutside, kGated, &g_uMsgGameDeath},
}};

const RegisteredMessageRow* FindRegisteredMessageRow(std::string_view name) {
    auto it = std::find_if(kRegisteredMessageRows.begin(), kRegisteredMessageRows.end(),
                           [name](const RegisteredMessageRow& row) { return row.name == name; });
    return it == kRegisteredMessageRows.end() ? nullptr : &*it;
}

const RegisteredMessageRow* FindRegisteredMessageRow(UINT message) {
    const std::string name = RegisteredMessageName(message);
    return name.empty() ? nullptr : FindRegisteredMessageRow(name);
}

void RegisterMessageGroup(MessageGroup group) {
    for (const RegisteredMessageRow& row : kRegisteredMessageRows) {
        if (row.group == group && *row.variable == 0)
            *row.variable = RegisterWindowMessage(row.name);
    }
}

void RegisterIdentityMessage() {
    RegisterMessageGroup(MessageGroup::Identity);
    TIVREL_DEBUG(QStringLiteral("软件标示：%1").arg(g_uMsgProductIdentity));
}

void RegisterPeerMessages() {
    RegisterMessageGroup(MessageGroup::Peer);
}

void RegisterInputHookAndGameMessages() {
    RegisterMessageGroup(MessageGroup::InputHook);
    RegisterMessageGroup(MessageGroup::GameEvent);
}

namespace {
// The hook and game names exist before main() runs.
[[maybe_unused]] const bool kStaticNamesRegistered = (RegisterInputHookAndGameMessages(), true);
} // namespace

bool IsGatedMessage(UINT message) {
    const RegisteredMessageRow* row = FindRegisteredMessageRow(message);
    return row != nullptr && row->gated;
}

bool AdmitsIncoming(UINT message, bool gateOpen) {
    return gateOpen || !IsGatedMessage(message);
}

BusAdmission RegisteredMessagePolicy::admitMessage(std::string_view name) const {
    BusAdmission admission;
    const QString quoted = QLatin1Char('"') +
                           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                           QLatin1Char('"');
    const RegisteredMessageRow* row = FindRegisteredMessageRow(name);
    if (row == nullptr) {
        admission.verdict =
            FindRegisteredMessage(name) != 0 ? BusVerdict::Refuse : BusVerdict::Unknown;
        admission.reason = admission.verdict == BusVerdict::Unknown
                               ? QStringLiteral("no registered message is named %1").arg(quoted)
                               : QStringLiteral("%1 is not taken from other programs").arg(quoted);
        return admission;
    }
    if (!row->fromOutside) {
        admission.verdict = BusVerdict::Refuse;
        admission.reason = QStringLiteral("%1 is only sent by this program").arg(quoted);
        return admission;
    }
    admission.message = RegisterWindowMessage(row->name);
    admission.verdict = row->gated && !m_gate.isOpen() ? BusVerdict::Ignore : BusVerdict::Accept;
    return admission;
}

BusAdmission RegisteredMessagePolicy::admitCopyData(quint64 kind, qsizetype size) const {
    BusAdmission admission;
    admission.message = kMsgCopyData;
    auto it = std::find_if(kIncomingCopyData.begin(), kIncomingCopyData.end(),
                           [kind](const CopyDataLimit& limit) { return limit.kind == kind; });
    if (it == kIncomingCopyData.end()) {
        admission.verdict = BusVerdict::Unknown;
        admission.reason = QStringLiteral("no copy-data block of kind %1 is received").arg(kind);
        return admission;
    }
    if (size <= 0 || size > it->maxBytes) {
        admission.verdict = BusVerdict::Refuse;
        admission.reason = QStringLiteral("a block of kind %1 holds 1 to %2 bytes, not %3")
                               .arg(kind)
                               .arg(it->maxBytes)
                               .arg(size);
        return admission;
    }
    admission.verdict = m_gate.isOpen() ? BusVerdict::Accept : BusVerdict::Ignore;
    return admission;
}

bool NotifyRunningInstance(const QString& service, QDBusConnection connection) {
    const MessageBusClient client(std::move(connection));
    const BusCallResult result =
        client.postMessage(service,
                           QString::fromUtf8(kProductIdentityName.data(),
                                             static_cast<qsizetype>(kProductIdentityName.size())),
                           0, 1);
    return result.ok;
}

bool BroadcastRegisteredMessage(MessageBusService& bus, UINT message, WPARAM wParam,
                                LPARAM lParam) {
    const std::string name = RegisteredMessageName(message);
    if (name.empty())
        return false;
    return bus.broadcast(QString::fromStdString(name), wParam, lParam);
}

} // namespace tivrel
