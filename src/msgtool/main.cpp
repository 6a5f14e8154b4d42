// tivrel-msg: posts a registered message (or a copy-data block) to the running program,
// for scripts and games.
//
//   tivrel-msg [--service NAME] MESSAGE WPARAM LPARAM
//   tivrel-msg [--service NAME] --copydata KIND FILE
//
// Exit status: 0 taken, 1 bad usage or unreadable file, 2 program not running or no session
// bus, 3 refused by the program.

#include "platform/MessageBusClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNotRunning = 2;
constexpr int kExitRefused = 3;

// Larger than any block the program takes; anything bigger is a mistake.
constexpr qint64 kMaxFileBytes = 1 << 20;

void printError(const QString& text) {
    std::fprintf(stderr, "tivrel-msg: %s\n", qUtf8Printable(text));
}

int usage() {
    std::fprintf(stderr, "usage: tivrel-msg [--service NAME] MESSAGE WPARAM LPARAM\n"
                         "       tivrel-msg [--service NAME] --copydata KIND FILE\n");
    return kExitUsage;
}

// Decimal, or hexadecimal with 0x.
std::optional<qulonglong> parseUnsigned(const QString& text) {
    // Base 0 follows the C conventions: a leading 0x reads as hexadecimal and a leading 0 as
    // octal, so "010" is 8.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 0);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<qlonglong> parseSigned(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 0);
    return ok ? std::optional(value) : std::nullopt;
}

// Maps the bus reply to the exit status. A call that was taken but not delivered still exits 0 and
// only prints a note.
int report(const tivrel::BusCallResult& result, const QString& service) {
    if (result.ok) {
        if (!result.delivered)
            printError(QStringLiteral("taken but ignored for now (device messages are paused)"));
        return kExitOk;
    }
    // The program's own refusals and bad arguments give status 3.
    if (result.errorName == tivrel::kBusErrorRefused ||
        result.errorName == tivrel::kBusErrorUnknownMessage ||
        result.errorName == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs")) {
        printError(QStringLiteral("refused: %1").arg(result.errorText));
        return kExitRefused;
    }
    // The service name not being on the bus means the program is not running.
    if (result.errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        result.errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        printError(QStringLiteral("the program is not running (%1 is not on the session bus)")
                       .arg(service));
        return kExitNotRunning;
    }
    // Any other bus error also counts as unreachable, status 2.
    printError(QStringLiteral("cannot reach the program: %1").arg(result.errorText));
    return kExitNotRunning;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Drops the program's own name, so args holds only the user's words.
    QStringList args = QCoreApplication::arguments().mid(1);

    QString service = tivrel::kTivrelService;
    // --service is recognised only as the first word and needs a value after it; the rest then
    // shift down by two.
    if (args.size() >= 2 && args.first() == QLatin1String("--service")) {
        service = args.at(1);
        args = args.mid(2);
    }

    const tivrel::MessageBusClient client;
    // The copy-data form needs exactly --copydata KIND FILE; any other count falls through to the
    // message form, where a leading "--" is rejected.
    if (args.size() == 3 && args.first() == QLatin1String("--copydata")) {
        const auto kind = parseUnsigned(args.at(1));
        if (!kind) {
            printError(QStringLiteral("KIND must be a number: %1").arg(args.at(1)));
            return kExitUsage;
        }
        QFile file(args.at(2));
        if (!file.open(QIODevice::ReadOnly)) {
            printError(QStringLiteral("cannot read %1: %2").arg(args.at(2), file.errorString()));
            return kExitUsage;
        }
        // The size is checked before reading, so a huge file is never loaded into memory.
        if (file.size() > kMaxFileBytes) {
            printError(QStringLiteral("%1 is too large for a copy-data block").arg(args.at(2)));
            return kExitUsage;
        }
        const QByteArray data = file.readAll();
        // The bus is checked only after the arguments and file were validated, so usage errors
        // exit 1 even when no session bus exists.
        if (!client.isConnected()) {
            printError(QStringLiteral("no session bus: the program cannot be reached"));
            return kExitNotRunning;
        }
        return report(client.copyData(service, *kind, data), service);
    }

    // Rejects a leading "--" so that a misspelled option is not posted as a message name.
    if (args.size() != 3 || args.first().startsWith(QLatin1String("--")))
        return usage();
    const auto wParam = parseUnsigned(args.at(1));
    const auto lParam = parseSigned(args.at(2));
    // WPARAM must fit 32 bits: 0x100000000 is rejected, while 0xFFFFFFFF passes.
    if (!wParam || *wParam > 0xFFFFFFFFull) {
        printError(
            QStringLiteral("WPARAM must be a number from 0 to 4294967295: %1").arg(args.at(1)));
        return kExitUsage;
    }
    if (!lParam) {
        printError(QStringLiteral("LPARAM must be a number: %1").arg(args.at(2)));
        return kExitUsage;
    }
    if (!client.isConnected()) {
        printError(QStringLiteral("no session bus: the program cannot be reached"));
        return kExitNotRunning;
    }
    // The message name is the first remaining argument; both numbers are cast to the message
    // parameter types.
    return report(client.postMessage(service, args.first(), static_cast<WPARAM>(*wParam),
                                     static_cast<LPARAM>(*lParam)),
                  service);
}
