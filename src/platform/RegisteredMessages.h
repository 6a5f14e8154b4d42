#pragma once

// Program-wide registered messages. A name registered anywhere in the process always gets
// the same number (0xC000..0xFFFF, clear of every plain message number). The names tie
// the program to its peers; which of them other programs may post, and which wait for the
// device-message gate, is the table kRegisteredMessageRows.

#include "platform/MessageBus.h"
#include "platform/MessageNumbers.h"
#include "platform/WinTypes.h"

#include <QDBusConnection>

#include <array>
#include <atomic>
#include <string>
#include <string_view>

namespace tivrel {

class MessageBusService;

inline constexpr UINT kFirstRegisteredMessage = 0xC000;
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;

// Same name, same number; 0 for an empty name or when every number is taken. Thread-safe.
UINT RegisterWindowMessage(std::string_view name);
// The number of a name registered earlier, or 0.
UINT FindRegisteredMessage(std::string_view name);
// The name of a registered number, or empty.
std::string RegisteredMessageName(UINT message);

inline constexpr std::string_view kProductIdentityName = "Dorezed A-20D Ivida";

// Program identity: a second copy asks the running one to show itself (0, 1); the
// scanner's first pass does the same (0, 0).
extern UINT g_uMsgProductIdentity;
// Peer messages, registered in this order.
extern UINT g_uMsgInstallerReport;    // "...EBF15": installer progress, forwarded to settings
extern UINT g_uMsgLightControlNotice; // "...EBF16": broadcast when the lighting control changes
extern UINT g_uMsgLightControlSwitch; // "...EBF17": another program switches lighting control
extern UINT g_uMsgServiceToolRequest; // "...EBF18": the service tool asks for the device report
extern UINT g_uMsgAudioRecorder;      // "...EBE19": commands to the audio recorder

// Input hook (20 registrations of 19 names; both right-button-down variables are equal).
extern UINT WM_HOOK_KEY_SINGLEKEY_MSG;
extern UINT WM_HOOK_KEY_HITKEY_MSG;
extern UINT WM_HOOK_KEY_KBMACRO_MSG;
extern UINT WM_HOOK_KEY_MSMACRO_MSG;
extern UINT WM_HOOK_KEY_KBMACROSINGLE_MSG;
extern UINT WM_HOOK_KEY_KBMACROPREVIOUS_MSG;
extern UINT WM_HOOK_KEY_KBMACROLATER_MSG;
extern UINT WM_HOOK_MOU_SINGLEKEY_MSG;
extern UINT WM_HOOK_MOU_HITKEY_MSG;
extern UINT WM_HOOK_MOU_KBMACRO_MSG;
extern UINT WM_HOOK_MOU_MSMACRO_MSG;
extern UINT WM_HOOK_KEY_MSMACROSINGLE_MSG;
extern UINT WM_HOOK_KEY_MSMACROPREVIOUS_MSG;
extern UINT WM_HOOK_KEY_MSMACROLATER_MSG;
extern UINT UWM_MOUSERBUTTONDOWN_USER_MSG;
extern UINT UWM_MOUSELBUTTONUP_USER_MSG;
extern UINT UWM_MOUSELBUTTONDOWN_USER_MSG;
extern UINT UWM_MOUSERBUTTONUP_USER_MSG;
extern UINT UWM_MOUSERBUTTONDOWN_USER_MSG2;
extern UINT UWM_MOUSEMOVE_USER_MSG;

// Game events: wParam chooses the action, the low byte of lParam is a light mode.
extern UINT g_uMsgGameStart;
extern UINT g_uMsgGameEnd;
extern UINT g_uMsgGameKill;
extern UINT g_uMsgGameDeath;

enum class MessageGroup { Identity, Peer, InputHook, GameEvent };

struct RegisteredMessageRow {
    std::string_view name;
    MessageGroup group;
    bool fromOutside; // another program may post it
    bool gated;       // acted on only while the device-message gate is open
    UINT* variable;
};

// Every registration in group order and, within a group, in registration order.
// Taken from outside: the identity, installer report, lighting switch, service tool request
// and game events. The rest are only ever sent by this program itself; the hook messages
// carry pointers into the sender's memory and must never come from elsewhere.
extern const std::array<RegisteredMessageRow, 30> kRegisteredMessageRows;

// The row of a name (the first, for the repeated one), or nullptr.
const RegisteredMessageRow* FindRegisteredMessageRow(std::string_view name);
const RegisteredMessageRow* FindRegisteredMessageRow(UINT message);

// Registration times: identity before the single-instance test, peers after the control
// classes; the hook and game names register during static initialisation (the call is
// there for an explicit early start and is harmless again). Each variable is set once.
void RegisterIdentityMessage();
void RegisterPeerMessages();
void RegisterInputHookAndGameMessages();
void RegisterMessageGroup(MessageGroup group);

// WM_COPYDATA kinds (dwData) and block sizes.
inline constexpr quint64 kCopyDataSpectrum = 1;      // from the recorder: 500 x int32
inline constexpr quint64 kCopyDataColourSync = 2;    // from the recorder: 6 x int32
inline constexpr quint64 kCopyDataServiceReport = 5; // to the service tool
inline constexpr quint64 kCopyDataStyleColour = 10;  // to the recorder
inline constexpr qsizetype kSpectrumBlockBytes = 2000;
inline constexpr qsizetype kColourSyncBlockBytes = 24;
inline constexpr qsizetype kServiceReportBytes = 1024;
inline constexpr qsizetype kStyleColourBytes = 40;

struct CopyDataLimit {
    quint64 kind;
    qsizetype maxBytes; // the receiving buffer; larger blocks are refused
};
// Blocks the main window receives.
inline constexpr std::array<CopyDataLimit, 2> kIncomingCopyData{{
    {kCopyDataSpectrum, kSpectrumBlockBytes},
    {kCopyDataColourSync, kColourSyncBlockBytes},
}};

// The main window's device-message gate: closed on system suspend, open otherwise.
class DeviceMessageGate {
public:
    bool isOpen() const { return m_open.load(std::memory_order_acquire); }
    void setOpen(bool open) { m_open.store(open, std::memory_order_release); }

private:
    std::atomic_bool m_open{true};
};

// Whether a registered message is acted on now. Messages outside the table pass.
bool IsGatedMessage(UINT message);
bool AdmitsIncoming(UINT message, bool gateOpen);

// What other programs may post over the message bus, and which copy-data blocks.
class RegisteredMessagePolicy : public MessageBusPolicy {
public:
    explicit RegisteredMessagePolicy(const DeviceMessageGate& gate) : m_gate(gate) {}
    BusAdmission admitMessage(std::string_view name) const override;
    BusAdmission admitCopyData(quint64 kind, qsizetype size) const override;

private:
    const DeviceMessageGate& m_gate;
};

// A second copy at start-up: ask the running copy to come to the front (identity message,
// wParam 0, lParam 1). False when no running copy answered.
bool NotifyRunningInstance(const QString& service = kTivrelService,
                           QDBusConnection connection = QDBusConnection::sessionBus());

// BroadcastSystemMessageW for a registered number; false when it has no name or the
// service is not running.
bool BroadcastRegisteredMessage(MessageBusService& bus, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace tivrel
