// tivrel-ctl: the devices of the running program from a shell, through its device
// API on the session bus. See tivrel-ctl(1).
//
// Exit status: 0 done, 1 the program refused or failed (its message on stderr),
// 2 bad usage, 3 the program is not running.

#include "platform/DeviceBus.h"
#include "platform/MessageBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStringList>

#include <climits>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// These exit statuses are the ones listed in the usage text.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotRunning = 3;
// A change waits for the device's answer; the program gives up on it before this.
constexpr int kCallTimeoutMs = 15000;

const QString kService = tivrel::kTivrelService;
// Every device object path is built under this root.
const QString kRoot = tivrel::busObjectPath(tivrel::kTivrelService);

const char kUsage[] =
    "usage: tivrel-ctl [--json] COMMAND [ARGUMENTS]\n"
    "\n"
    "The devices of the running Tivrel program (started with `tivrel` or `tivrel --tray`).\n"
    "\n"
    "commands:\n"
    "  list                        the devices: id, family, name, connected\n"
    "  info [DEVICE]               a device's state and settings\n"
    "  get [DEVICE] KEY            one setting's value\n"
    "  set [DEVICE] KEY VALUE      change a setting (saved in the profile, written to the\n"
    "                              device, shown in the window)\n"
    "  profile [DEVICE] [NAME]     the profiles, or switch to profile NAME\n"
    "  watch                       print device and property changes as they happen\n"
    "  rules                       the rules of profiles that follow the game: family,\n"
    "                              program, how it is matched, profile; '*' marks the\n"
    "                              rule in effect\n"
    "\n"
    "DEVICE is an id from `list` (mouse-cable) or a family (mouse); it may be left out\n"
    "while exactly one device is connected.\n"
    "\n"
    "options:\n"
    "  --json      machine-readable output (watch: one object a line)\n"
    "  -h, --help  this text\n"
    "\n"
    "exit status: 0 done, 1 refused or failed, 2 bad usage, 3 the program is not running\n";

void PrintError(const QString& text) {
    std::fprintf(stderr, "tivrel-ctl: %s\n", qUtf8Printable(text));
}

// Flushed at once, so `watch` output reaches a pipe line by line.
void PrintLine(const QString& text) {
    std::printf("%s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

// A failure with the exit status it ends the command with.
struct Failure {
    int code;
    QString text;
};

struct Device {
    QString id;
    QString family;
    QString name;
    bool connected = false;
};

// A D-Bus value as JSON and as text.
QJsonValue JsonOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return JsonOf(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return QJsonArray::fromStringList(value.toStringList());
    return QJsonValue::fromVariant(value);
}

// Booleans print as true/false and string lists are joined with ", ". Anything else is printed
// through QVariant::toString.
QString TextOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return TextOf(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

QString PathElement(const QString& id) {
    return tivrel::DeviceObjectPath(kRoot, id);
}

class Client {
public:
    explicit Client(bool json) : m_bus(QDBusConnection::sessionBus()), m_json(json) {}

    // Failure 3 when nobody owns the service.
    std::optional<Failure> CheckRunning() const {
        // Not being connected to the session bus, having no bus interface, or having no owner for
        // the service all give status 3 with one message.
        if (!m_bus.isConnected() || !m_bus.interface() ||
            !m_bus.interface()->isServiceRegistered(kService).value())
            return Failure{kExitNotRunning,
                           QStringLiteral("the program is not running (start it with `tivrel "
                                          "--tray`)")};
        return std::nullopt;
    }

    // The reply's arguments, or the failure (the program's error, or 3 when it went away).
    std::optional<Failure> Call(const QString& path, const QString& interface,
                                const QString& method, const QList<QVariant>& args,
                                QList<QVariant>* out) const {
        QDBusMessage request = QDBusMessage::createMethodCall(kService, path, interface, method);
        request.setArguments(args);
        // Blocks for up to kCallTimeoutMs (15000 ms) waiting for the program's reply.
        const QDBusMessage reply = m_bus.call(request, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            if (out)
                *out = reply.arguments();
            return std::nullopt;
        }
        const QString name = reply.errorName();
        // "Unknown service" and "no owner" errors are read as the program having gone away, and
        // the verdict is left to CheckRunning.
        if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return CheckRunning();
        // The message is followed by the last part of the error name, so "a.b.Error.Busy" adds
        // "(Busy)".
        return Failure{kExitFailed, QStringLiteral("%1 (%2)").arg(
                                        reply.errorMessage(), name.section(QLatin1Char('.'), -1))};
    }

    std::optional<Failure> Devices(QList<Device>* devices) const {
        QList<QVariant> out;
        if (auto failed =
                Call(kRoot, tivrel::kDevicesInterface, QStringLiteral("ListDevices"), {}, &out))
            return failed;
        // Reads the reply as an array of structures of (id, family, name, connected), in that
        // order, appending to devices.
        const QDBusArgument list = out.value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Device d;
            list.beginStructure();
            list >> d.id >> d.family >> d.name >> d.connected;
            list.endStructure();
            devices->append(d);
        }
        list.endArray();
        return std::nullopt;
    }

    // The device named by an id or a family; with an empty name, the one connected device.
    std::optional<Failure> Resolve(const QString& name, QString* id) const {
        QList<Device> devices;
        if (auto failed = Devices(&devices))
            return failed;
        QStringList ids;
        QList<Device> matches;
        for (const Device& d : devices) {
            ids.append(d.id);
            // ids collects every device, connected or not, for the messages below.
            if (name.isEmpty() ? d.connected : (d.id == name || d.family == name))
                matches.append(d);
        }
        // An id names one device even when its family has two.
        for (const Device& d : matches) {
            if (d.id == name)
                matches = {d};
        }
        const QString known = ids.isEmpty() ? QStringLiteral("no device is attached")
                                            : QStringLiteral("devices: ") + ids.join(u", ");
        if (matches.size() == 1) {
            *id = matches.first().id;
            return std::nullopt;
        }
        // A system with no device gives status 1, and so does an empty name with none connected or
        // an unknown name. Ambiguity gives status 2, since the user must name one.
        if (ids.isEmpty())
            return Failure{kExitFailed, known};
        if (name.isEmpty() && matches.isEmpty())
            return Failure{kExitFailed, QStringLiteral("no device is connected (%1)").arg(known)};
        if (name.isEmpty())
            return Failure{
                kExitUsage,
                QStringLiteral("more than one device is connected: name one (%1)").arg(known)};
        if (matches.isEmpty())
            return Failure{kExitFailed, QStringLiteral("no device %1 (%2)").arg(name, known)};
        return Failure{
            kExitUsage,
            QStringLiteral("%1 names more than one device: name one (%2)").arg(name, known)};
    }

    // An empty name or one that fails to resolve, including an ambiguous family, counts as no
    // device. Each check is a full ListDevices call.
    bool IsDevice(const QString& name) const {
        QString id;
        return !name.isEmpty() && !Resolve(name, &id);
    }

    std::optional<Failure> Properties(const QString& id, QVariantMap* properties) const {
        QList<QVariant> out;
        // Fetches all properties of the device interface in one GetAll call on the device's path.
        if (auto failed = Call(PathElement(id), QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("GetAll"), {tivrel::kDeviceInterface}, &out))
            return failed;
        *properties = qdbus_cast<QVariantMap>(out.value(0));
        return std::nullopt;
    }

    struct Setting {
        QString key;
        QString type;
        QVariant value;
    };
    // Reads (key, type, value) structures. type is a type-signature string, which ValueFor uses to
    // convert command-line text.
    std::optional<Failure> Settings(const QString& id, QList<Setting>* settings) const {
        QList<QVariant> out;
        if (auto failed = Call(PathElement(id), tivrel::kDeviceInterface,
                               QStringLiteral("ListSettings"), {}, &out))
            return failed;
        const QDBusArgument list = out.value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Setting s;
            QDBusVariant value;
            list.beginStructure();
            list >> s.key >> s.type >> value;
            list.endStructure();
            s.value = value.variant();
            settings->append(s);
        }
        list.endArray();
        return std::nullopt;
    }

    const QDBusConnection& Bus() const { return m_bus; }
    bool Json() const { return m_json; }

    // JSON (an object or an array) with --json, else the text.
    void Print(const QJsonValue& json, const QString& text) const {
        if (!m_json) {
            PrintLine(text);
            return;
        }
        const QJsonDocument doc =
            json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
        PrintLine(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
    }

private:
    QDBusConnection m_bus;
    bool m_json;
};

// --- Commands ----------------------------------------------------------------------------------

std::optional<Failure> List(const Client& client) {
    QList<Device> devices;
    if (auto failed = client.Devices(&devices))
        return failed;
    QJsonArray json;
    QStringList lines;
    for (const Device& d : devices) {
        json.append(QJsonObject{{QStringLiteral("id"), d.id},
                                {QStringLiteral("family"), d.family},
                                {QStringLiteral("name"), d.name},
                                {QStringLiteral("connected"), d.connected}});
        lines.append(
            QStringLiteral("%1\t%2\t%3\t%4")
                .arg(d.id, d.family, d.name,
                     d.connected ? QStringLiteral("connected") : QStringLiteral("out of reach")));
    }
    // In JSON mode an empty device list prints "[]". In text mode it prints nothing.
    if (client.Json())
        client.Print(json, {});
    else if (!lines.isEmpty())
        PrintLine(lines.join(QLatin1Char('\n')));
    return std::nullopt;
}

// Each rule is read as six fields in this order. The text line puts "*" before the active rule and
// adds ", focused" after the match when focusOnly is set.
std::optional<Failure> Rules(const Client& client) {
    QList<QVariant> out;
    if (auto failed = client.Call(kRoot, tivrel::kDevicesInterface, QStringLiteral("ListGameRules"),
                                  {}, &out))
        return failed;
    QJsonArray json;
    QStringList lines;
    const QDBusArgument list = out.value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString family, program, match, profile;
        bool focusOnly = false;
        bool active = false;
        list.beginStructure();
        list >> family >> program >> match >> profile >> focusOnly >> active;
        list.endStructure();
        json.append(QJsonObject{{QStringLiteral("family"), family},
                                {QStringLiteral("program"), program},
                                {QStringLiteral("match"), match},
                                {QStringLiteral("profile"), profile},
                                {QStringLiteral("focusOnly"), focusOnly},
                                {QStringLiteral("active"), active}});
        lines.append(QStringLiteral("%1 %2\t%3\t%4%5\t%6")
                         .arg(active ? QStringLiteral("*") : QStringLiteral(" "), family, program,
                              match, focusOnly ? QStringLiteral(", focused") : QString(), profile));
    }
    list.endArray();
    if (client.Json())
        client.Print(json, {});
    else if (!lines.isEmpty())
        PrintLine(lines.join(QLatin1Char('\n')));
    return std::nullopt;
}

std::optional<Failure> Info(const Client& client, const QString& device) {
    QString id;
    if (auto failed = client.Resolve(device, &id))
        return failed;
    QVariantMap properties;
    if (auto failed = client.Properties(id, &properties))
        return failed;
    // A device still being read has no settings to show yet; its state still shows.
    QList<Client::Setting> settings;
    // A failed settings call is not an error here. The JSON then has no "settings" key, whereas a
    // device with no settings gets an empty object.
    const bool haveSettings = !client.Settings(id, &settings);

    QJsonObject json{{QStringLiteral("id"), id}};
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        QString key = it.key();
        // Property names lose their capital first letter for JSON, so "ActiveProfile" becomes
        // "activeProfile".
        key[0] = key[0].toLower();
        json.insert(key, JsonOf(it.value()));
    }
    QJsonObject values;
    for (const Client::Setting& s : settings)
        values.insert(s.key, JsonOf(s.value));
    if (haveSettings)
        json.insert(QStringLiteral("settings"), values);

    // A negative battery value is shown as "unknown"; otherwise it shows as a percentage.
    const int battery = properties.value(QStringLiteral("Battery")).toInt();
    QStringList lines{
        QStringLiteral("id: %1").arg(id),
        QStringLiteral("family: %1").arg(properties.value(QStringLiteral("Family")).toString()),
        QStringLiteral("path: %1").arg(properties.value(QStringLiteral("Path")).toString()),
        QStringLiteral("connected: %1").arg(TextOf(properties.value(QStringLiteral("Connected")))),
        QStringLiteral("battery: %1")
            .arg(battery < 0 ? QStringLiteral("unknown") : QStringLiteral("%1%").arg(battery)),
        QStringLiteral("charging: %1").arg(TextOf(properties.value(QStringLiteral("Charging")))),
        QStringLiteral("firmware: V%1")
            .arg(properties.value(QStringLiteral("Firmware")).toUInt(), 4, 16, QLatin1Char('0')),
        QStringLiteral("profiles: %1").arg(TextOf(properties.value(QStringLiteral("Profiles")))),
        QStringLiteral("active profile: %1")
            .arg(properties.value(QStringLiteral("ActiveProfile")).toString()),
    };
    if (haveSettings && !settings.isEmpty()) {
        lines.append(QStringLiteral("settings:"));
        for (const Client::Setting& s : settings)
            lines.append(QStringLiteral("  %1 = %2").arg(s.key, TextOf(s.value)));
    }
    client.Print(json, lines.join(QLatin1Char('\n')));
    return std::nullopt;
}

// The value printed is exactly what GetSetting returns, in JSON together with the resolved id and
// the key.
std::optional<Failure> Get(const Client& client, const QString& device, const QString& key) {
    QString id;
    if (auto failed = client.Resolve(device, &id))
        return failed;
    QList<QVariant> out;
    if (auto failed = client.Call(PathElement(id), tivrel::kDeviceInterface,
                                  QStringLiteral("GetSetting"), {key}, &out))
        return failed;
    const QVariant value = out.value(0);
    client.Print(QJsonObject{{QStringLiteral("device"), id},
                             {QStringLiteral("key"), key},
                             {QStringLiteral("value"), JsonOf(value)}},
                 TextOf(value));
    return std::nullopt;
}

// The text typed on the command line as the setting's type; a text the type cannot
// read goes as it is, for the program to refuse with its reason.
QVariant ValueFor(const QString& type, const QString& text) {
    // An integer within the int range is sent as int, and a larger one as a 64-bit integer; for
    // example, 5000000000 goes as qlonglong. Text that is not a number is sent as a string.
    if (type == QLatin1String("i")) {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return n >= INT_MIN && n <= INT_MAX ? QVariant(static_cast<int>(n)) : QVariant(n);
    } else if (type == QLatin1String("b")) {
        // Booleans accept true/on/yes/1 and false/off/no/0, in any letter case.
        const QString t = text.toLower();
        if (t == QLatin1String("true") || t == QLatin1String("on") || t == QLatin1String("yes") ||
            t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("off") || t == QLatin1String("no") ||
            t == QLatin1String("0"))
            return false;
    }
    return text;
}

std::optional<Failure> Set(const Client& client, const QString& device, const QString& key,
                           const QString& text) {
    QString id;
    if (auto failed = client.Resolve(device, &id))
        return failed;
    QList<Client::Setting> settings;
    if (auto failed = client.Settings(id, &settings))
        return failed;
    QString type;
    // The type is taken from the device's own settings list. An unknown key leaves type empty, so
    // the text is sent unconverted for the program to refuse.
    for (const Client::Setting& s : settings) {
        if (s.key == key)
            type = s.type;
    }
    const QVariant value = ValueFor(type, text);
    if (auto failed =
            client.Call(PathElement(id), tivrel::kDeviceInterface, QStringLiteral("SetSetting"),
                        {key, QVariant::fromValue(QDBusVariant(value))}, nullptr))
        return failed;
    return std::nullopt;
}

std::optional<Failure> Profile(const Client& client, const QString& device, const QString& name) {
    QString id;
    if (auto failed = client.Resolve(device, &id))
        return failed;
    // A given name is switched to directly, and SelectProfile's outcome becomes the command's
    // result.
    if (!name.isEmpty())
        return client.Call(PathElement(id), tivrel::kDeviceInterface,
                           QStringLiteral("SelectProfile"), {name}, nullptr);
    QVariantMap properties;
    if (auto failed = client.Properties(id, &properties))
        return failed;
    const QStringList profiles = properties.value(QStringLiteral("Profiles")).toStringList();
    const QString active = properties.value(QStringLiteral("ActiveProfile")).toString();
    QStringList lines;
    for (const QString& p : profiles)
        lines.append((p == active ? QStringLiteral("* ") : QStringLiteral("  ")) + p);
    client.Print(QJsonObject{{QStringLiteral("device"), id},
                             {QStringLiteral("profiles"), QJsonArray::fromStringList(profiles)},
                             {QStringLiteral("active"), active}},
                 lines.join(QLatin1Char('\n')));
    return std::nullopt;
}

// --- watch
// ----------------------------------------------------------------------------------------

int g_signalPipe[2] = {-1, -1};

// Only write() is called here, which is allowed in a signal handler. The byte wakes the event loop
// through the pipe's notifier.
void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

class Watcher : public QObject {
    Q_OBJECT
public:
    explicit Watcher(const Client& client) : m_client(client) {}

    // ok is true only if all three signal subscriptions succeed; the && stops at the first
    // failure. PropertiesChanged is taken from any path of the service and filtered in OnChanged.
    bool Start() {
        QDBusConnection bus = m_client.Bus();
        const bool ok =
            bus.connect(kService, kRoot, tivrel::kDevicesInterface, QStringLiteral("DeviceAdded"),
                        this, SLOT(OnAdded(QString))) &&
            bus.connect(kService, kRoot, tivrel::kDevicesInterface, QStringLiteral("DeviceRemoved"),
                        this, SLOT(OnRemoved(QString))) &&
            bus.connect(kService, {}, QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), this, SLOT(OnChanged(QDBusMessage)));
        // Owner changes report the program stopping and starting, and the watch keeps running
        // across a restart.
        auto* owner =
            new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(owner, &QDBusServiceWatcher::serviceRegistered, this,
                [this] { Event(QStringLiteral("program"), {}, QStringLiteral("started"), {}); });
        connect(owner, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { Event(QStringLiteral("program"), {}, QStringLiteral("stopped"), {}); });
        return ok;
    }

private slots:
    void OnAdded(const QString& id) { Event(QStringLiteral("added"), id, {}, {}); }
    void OnRemoved(const QString& id) { Event(QStringLiteral("removed"), id, {}, {}); }
    void OnChanged(const QDBusMessage& message) {
        const QList<QVariant> args = message.arguments();
        // Only changes on the device interface under "<root>/device/" are reported.
        if (args.value(0).toString() != tivrel::kDeviceInterface ||
            !message.path().startsWith(kRoot + QStringLiteral("/device/")))
            return;
        QString id = message.path().section(QLatin1Char('/'), -1);
        // Path elements use '_' where ids use '-', since D-Bus object paths allow no '-'. So
        // ".../device/mouse_cable" gives "mouse-cable".
        id.replace(QLatin1Char('_'), QLatin1Char('-'));
        const QVariantMap changed = qdbus_cast<QVariantMap>(args.value(1));
        Event(QStringLiteral("changed"), id, {}, changed);
    }

private:
    // Text forms: "mouse-cable added", "program started", or the id followed by key=value pairs
    // for a property change.
    void Event(const QString& event, const QString& id, const QString& state,
               const QVariantMap& changed) {
        QJsonObject json{{QStringLiteral("event"), event}};
        QString text = event;
        if (!id.isEmpty()) {
            json.insert(QStringLiteral("device"), id);
            text = QStringLiteral("%1 %2").arg(id, event);
        }
        if (!state.isEmpty()) {
            json.insert(QStringLiteral("state"), state);
            text = QStringLiteral("%1 %2").arg(event, state);
        }
        if (!changed.isEmpty()) {
            QJsonObject properties;
            QStringList parts;
            for (auto it = changed.begin(); it != changed.end(); ++it) {
                properties.insert(it.key(), JsonOf(it.value()));
                parts.append(QStringLiteral("%1=%2").arg(it.key(), TextOf(it.value())));
            }
            json.insert(QStringLiteral("properties"), properties);
            text = QStringLiteral("%1 %2").arg(id, parts.join(QLatin1Char(' ')));
        }
        m_client.Print(json, text);
    }

    const Client& m_client;
};

int Watch(const Client& client) {
    Watcher watcher(client);
    if (!watcher.Start()) {
        PrintError(QStringLiteral("cannot listen on the session bus"));
        return kExitFailed;
    }
    // Ctrl+C and SIGTERM end the watch as done.
    if (::pipe(g_signalPipe) == 0) {
        std::signal(SIGINT, OnTerminate);
        std::signal(SIGTERM, OnTerminate);
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &watcher);
        // A signal ends the event loop with status 0, so an interrupted watch counts as done.
        QObject::connect(notifier, &QSocketNotifier::activated, qApp,
                         [] { QCoreApplication::exit(kExitOk); });
    }
    return QCoreApplication::exec();
}

// --- Completion helpers for the bash completion script -----------------------------------------

int Complete(const Client& client, const QStringList& args) {
    if (client.CheckRunning())
        return kExitOk;
    const QString what = args.value(0);
    QList<Device> devices;
    client.Devices(&devices);
    QStringList words;
    if (what == QLatin1String("devices")) {
        for (const Device& d : devices)
            words << d.id << d.family;
    } else {
        QString id;
        if (client.Resolve(args.value(1), &id))
            return kExitOk;
        if (what == QLatin1String("keys")) {
            QList<Client::Setting> settings;
            client.Settings(id, &settings);
            for (const Client::Setting& s : settings)
                words << s.key;
        } else if (what == QLatin1String("profiles")) {
            QVariantMap properties;
            client.Properties(id, &properties);
            words = properties.value(QStringLiteral("Profiles")).toStringList();
        }
    }
    // Duplicates are removed because several devices can share a family.
    words.removeDuplicates();
    for (const QString& w : words)
        PrintLine(w);
    return kExitOk;
}

int Usage(const QString& why) {
    PrintError(why);
    std::fputs("Try `tivrel-ctl --help`.\n", stderr);
    return kExitUsage;
}

} // namespace

// --json and -h/--help may appear anywhere. Other words starting with '-' are refused only before
// the command word; after it they are arguments, such as a negative value for set. A lone "-" is a
// word.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    bool json = false;
    QStringList words;
    for (const QString& a : args) {
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1 && words.isEmpty()) {
            return Usage(QStringLiteral("unknown option %1").arg(a));
        } else {
            words.append(a);
        }
    }
    if (words.isEmpty())
        return Usage(QStringLiteral("no command"));
    const QString command = words.takeFirst();
    const Client client(json);
    // Completion is handled before the argument-count check and before the not-running message.
    if (command == QLatin1String("__complete"))
        return Complete(client, words);

    struct Shape {
        const char* name;
        int least;
        int most;
    };
    // least and most bound the number of words after the command, with the optional device
    // included.
    constexpr Shape kShapes[] = {{"list", 0, 0},    {"info", 0, 1},  {"get", 1, 2},  {"set", 2, 3},
                                 {"profile", 0, 2}, {"watch", 0, 0}, {"rules", 0, 0}};
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes) {
        if (command == QLatin1String(s.name))
            shape = &s;
    }
    if (!shape)
        return Usage(QStringLiteral("unknown command %1").arg(command));
    if (words.size() < shape->least || words.size() > shape->most)
        return Usage(QStringLiteral("wrong number of arguments for %1").arg(command));

    if (auto notRunning = client.CheckRunning()) {
        PrintError(notRunning->text);
        return notRunning->code;
    }
    if (command == QLatin1String("watch"))
        return Watch(client);

    // The device is the first argument when the command has room for it.
    const bool full = words.size() == shape->most;
    const QString device = full ? words.value(0) : QString();
    const QStringList rest = full ? words.mid(1) : words;
    std::optional<Failure> failed;
    if (command == QLatin1String("list")) {
        failed = List(client);
    } else if (command == QLatin1String("rules")) {
        failed = Rules(client);
    } else if (command == QLatin1String("info")) {
        failed = Info(client, device);
    } else if (command == QLatin1String("get")) {
        failed = Get(client, device, rest.value(0));
    } else if (command == QLatin1String("set")) {
        failed = Set(client, device, rest.value(0), rest.value(1));
    } else if (command == QLatin1String("profile")) {
        // One argument: a device shows its profiles, anything else is a profile name.
        if (words.size() == 1 && client.IsDevice(words.first()))
            failed = Profile(client, words.first(), {});
        else
            failed = Profile(client, device, rest.value(0));
    }
    if (failed) {
        PrintError(failed->text);
        return failed->code;
    }
    return kExitOk;
}

#include "main.moc"
