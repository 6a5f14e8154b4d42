#pragma once

// Names and rules shared by both ends of the message bus: the program's service on the
// D-Bus session bus stands in for window messages and WM_COPYDATA between programs.
// Every peer follows one shape: service "a.b.C", object "/a/b/C", interface "a.b.C",
// methods PostMessage(s name, u wparam, x lparam) -> b and CopyData(t kind, ay data) -> b,
// signal Broadcast(s name, u wparam, x lparam). The boolean answer is false when the
// receiver took the call but is not acting on messages of that kind right now.

#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string_view>

namespace tivrel {

inline const QString kTivrelService = QStringLiteral("org.tivrel.Tivrel");

// Suggested well-known names of the peer programs.
inline const QString kAudioRecorderService = QStringLiteral("org.tivrel.AudioRecord");
inline const QString kServiceToolService = QStringLiteral("org.tivrel.VeruZore");

inline const QString kBusMethodPostMessage = QStringLiteral("PostMessage");
inline const QString kBusMethodCopyData = QStringLiteral("CopyData");
inline const QString kBusSignalBroadcast = QStringLiteral("Broadcast");

// A name outside the registry, or a copy-data kind nobody receives.
inline const QString kBusErrorUnknownMessage =
    QStringLiteral("org.tivrel.Tivrel.Error.UnknownMessage");
// A known name or kind that the receiver does not take from other programs, or a block of
// the wrong size.
inline const QString kBusErrorRefused = QStringLiteral("org.tivrel.Tivrel.Error.Refused");

// Object path and interface name of a service that follows the shape above.
QString busObjectPath(const QString& service);
inline QString busInterface(const QString& service) {
    return service;
}

enum class BusVerdict {
    Accept,  // deliver it
    Ignore,  // taken, but not acted on now (the device-message gate is closed)
    Unknown, // not a name or kind the receiver knows
    Refuse,  // known, but not taken from another program as it is
};

struct BusAdmission {
    BusVerdict verdict = BusVerdict::Unknown;
    UINT message = 0; // the local number of an admitted name
    QString reason;   // for the sender, when refused or unknown
};

// What the receiving program takes from others. Called from the bus dispatch, which may
// run on a thread of its own: implementations must be thread-safe.
class MessageBusPolicy {
public:
    virtual ~MessageBusPolicy() = default;
    virtual BusAdmission admitMessage(std::string_view name) const = 0;
    virtual BusAdmission admitCopyData(quint64 kind, qsizetype size) const = 0;
};

} // namespace tivrel
