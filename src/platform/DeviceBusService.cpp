#include "platform/DeviceBusService.h"

#include "platform/DebugLog.h"
#include "platform/DeviceBusApiXml.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaObject>
#include <QPointer>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kDeviceFolder = QStringLiteral("/device");

struct ApiInterface {
    QString name;
    QString xml;
    QHash<QString, QString> methods; // input signature by method
    QList<std::pair<QString, QString>> properties;
};

// The text of one <interface> element of the file, for introspection.
QString InterfaceText(const QString& file, const QString& name) {
    const QString open = QStringLiteral("<interface name=\"%1\">").arg(name);
    const qsizetype start = file.indexOf(open);
    const qsizetype end = file.indexOf(QLatin1String("</interface>"), start);
    if (start < 0 || end < 0)
        return {};
    return QStringLiteral("  ") + file.mid(start, end - start) + QStringLiteral("</interface>\n");
}

QList<ApiInterface> ParseApi() {
    const QString file = QString::fromUtf8(tivrel::kDeviceBusApiXml);
    QList<ApiInterface> interfaces;
    QXmlStreamReader xml(file);
    QString method;
    while (!xml.atEnd()) {
        xml.readNext();
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface")) {
            interfaces.append({a.value(QLatin1String("name")).toString(), {}, {}, {}});
            interfaces.last().xml = InterfaceText(file, interfaces.last().name);
        } else if (interfaces.isEmpty()) {
            continue;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("method")) {
            method = a.value(QLatin1String("name")).toString();
            interfaces.last().methods.insert(method, {});
        } else if (xml.isEndElement() && xml.name() == QLatin1String("method")) {
            method.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("arg") &&
                   !method.isEmpty() &&
                   a.value(QLatin1String("direction")) != QLatin1String("out")) {
            interfaces.last().methods[method] += a.value(QLatin1String("type"));
        } else if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
            interfaces.last().properties.append({a.value(QLatin1String("name")).toString(),
                                                 a.value(QLatin1String("type")).toString()});
        }
    }
    if (xml.hasError())
        qWarning("DeviceBusApi.xml: %s", qUtf8Printable(xml.errorString()));
    return interfaces;
}

const ApiInterface* FindInterface(const QString& name) {
    static const QList<ApiInterface> interfaces = ParseApi();
    for (const ApiInterface& i : interfaces) {
        if (i.name == name)
            return &i;
    }
    return nullptr;
}

// Error texts may quote what a caller sent; a caller's 1 MB key is not echoed whole.
QString Cut(const QString& text) {
    constexpr qsizetype kMaxErrorText = 300;
    return text.size() <= kMaxErrorText ? text : text.left(kMaxErrorText - 1) + QChar(0x2026);
}

QVariantMap PropertiesOf(const tivrel::BusDevice& d) {
    return {
        {QStringLiteral("Family"), d.family},
        {QStringLiteral("Path"), d.path},
        {QStringLiteral("Connected"), d.connected},
        {QStringLiteral("Battery"), d.battery},
        {QStringLiteral("Charging"), d.charging},
        {QStringLiteral("Firmware"), QVariant::fromValue(d.firmware)},
        {QStringLiteral("Profiles"), d.profiles},
        {QStringLiteral("ActiveProfile"), d.activeProfile},
    };
}

struct DeviceRow {
    QString id;
    QString family;
    QString name;
    bool connected = false;
};

struct GameRuleRow {
    QString family;
    QString program;
    QString match;
    QString profile;
    bool focusOnly = false;
    bool active = false;
};

struct SettingRow {
    QString key;
    QString type;
    QDBusVariant value;
};

} // namespace

Q_DECLARE_METATYPE(DeviceRow)
Q_DECLARE_METATYPE(SettingRow)
Q_DECLARE_METATYPE(GameRuleRow)

namespace {

QDBusArgument& operator<<(QDBusArgument& out, const DeviceRow& row) {
    out.beginStructure();
    out << row.id << row.family << row.name << row.connected;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, DeviceRow& row) {
    in.beginStructure();
    in >> row.id >> row.family >> row.name >> row.connected;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const GameRuleRow& row) {
    out.beginStructure();
    out << row.family << row.program << row.match << row.profile << row.focusOnly << row.active;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, GameRuleRow& row) {
    in.beginStructure();
    in >> row.family >> row.program >> row.match >> row.profile >> row.focusOnly >> row.active;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const SettingRow& row) {
    out.beginStructure();
    out << row.key << row.type << row.value;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, SettingRow& row) {
    in.beginStructure();
    in >> row.key >> row.type >> row.value;
    in.endStructure();
    return in;
}

} // namespace

namespace tivrel {

QString DeviceObjectPath(const QString& root, const QString& id) {
    QString element = id;
    element.replace(QLatin1Char('-'), QLatin1Char('_')); // '-' is not valid in a path
    return root + kDeviceFolder + QLatin1Char('/') + element;
}

bool IsDeviceId(const QString& id) {
    constexpr qsizetype kMaxId = 64;
    if (id.isEmpty() || id.size() > kMaxId)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
    });
}

DeviceBusService::DeviceBusService(DeviceBusBackend& backend, QString root,
                                   QDBusConnection connection, QObject* parent)
    : QObject(parent), m_backend(backend), m_root(std::move(root)),
      m_connection(std::move(connection)) {
    qDBusRegisterMetaType<DeviceRow>();
    qDBusRegisterMetaType<QList<DeviceRow>>();
    qDBusRegisterMetaType<SettingRow>();
    qDBusRegisterMetaType<QList<SettingRow>>();
    qDBusRegisterMetaType<GameRuleRow>();
    qDBusRegisterMetaType<QList<GameRuleRow>>();
}

QHash<QString, QString> DeviceBusService::MethodSignatures(const QString& interface) {
    const ApiInterface* found = FindInterface(interface);
    return found ? found->methods : QHash<QString, QString>();
}

QList<std::pair<QString, QString>> DeviceBusService::PropertyTypes() {
    const ApiInterface* found = FindInterface(kDeviceInterface);
    return found ? found->properties : QList<std::pair<QString, QString>>();
}

// --- The published list -------------------------------------------------------------------

void DeviceBusService::publish(const std::vector<BusDevice>& devices) {
    std::vector<BusDevice> before;
    {
        const std::lock_guard lock(m_mutex);
        if (devices == m_devices)
            return;
        before = std::exchange(m_devices, devices);
    }
    auto find = [](const std::vector<BusDevice>& list, const QString& id) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const BusDevice& d) { return d.id == id; });
        return it == list.end() ? nullptr : &*it;
    };
    for (const BusDevice& old : before) {
        if (!find(devices, old.id))
            emitDeviceSignal(QStringLiteral("DeviceRemoved"), old.id);
    }
    for (const BusDevice& now : devices) {
        if (const BusDevice* old = find(before, now.id))
            emitPropertiesChanged(*old, now);
        else
            emitDeviceSignal(QStringLiteral("DeviceAdded"), now.id);
    }
}

std::vector<BusDevice> DeviceBusService::devices() const {
    const std::lock_guard lock(m_mutex);
    return m_devices;
}

void DeviceBusService::publishGameRules(std::vector<BusGameRule> rules) {
    const std::lock_guard lock(m_mutex);
    m_gameRules = std::move(rules);
}

void DeviceBusService::emitDeviceSignal(const QString& member, const QString& id) {
    TIVREL_DEBUG(QStringLiteral("device API: %1 %2").arg(member, id));
    QDBusMessage signal = QDBusMessage::createSignal(m_root, kDevicesInterface, member);
    signal << id;
    m_connection.send(signal);
}

void DeviceBusService::emitPropertiesChanged(const BusDevice& before, const BusDevice& after) {
    const QVariantMap old = PropertiesOf(before);
    QVariantMap changed = PropertiesOf(after);
    for (auto it = changed.begin(); it != changed.end();) {
        if (old.value(it.key()) == it.value())
            it = changed.erase(it);
        else
            ++it;
    }
    if (changed.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(DeviceObjectPath(m_root, after.id), kPropertiesInterface,
                                   QStringLiteral("PropertiesChanged"));
    signal << kDeviceInterface << changed << QStringList();
    m_connection.send(signal);
}

QString DeviceBusService::idOfPath(const QString& path) const {
    const std::lock_guard lock(m_mutex);
    for (const BusDevice& d : m_devices) {
        if (DeviceObjectPath(m_root, d.id) == path)
            return d.id;
    }
    return {};
}

// --- Introspection ---------------------------------------------------------------------------

QString DeviceBusService::introspect(const QString& path) const {
    const std::vector<BusDevice> list = devices();
    if (path == m_root) {
        const ApiInterface* devicesApi = FindInterface(kDevicesInterface);
        return (devicesApi ? devicesApi->xml : QString()) +
               (list.empty() ? QString() : QStringLiteral("  <node name=\"device\"/>\n"));
    }
    if (path == m_root + kDeviceFolder) {
        QString nodes;
        for (const BusDevice& d : list) {
            const QString element = DeviceObjectPath(m_root, d.id).section(QLatin1Char('/'), -1);
            nodes += QStringLiteral("  <node name=\"%1\"/>\n").arg(element);
        }
        return nodes;
    }
    if (!idOfPath(path).isEmpty()) {
        const ApiInterface* deviceApi = FindInterface(kDeviceInterface);
        return deviceApi ? deviceApi->xml : QString();
    }
    return {};
}

// --- Calls ---------------------------------------------------------------------------------------

bool DeviceBusService::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Introspection is the bus library's, from introspect().
    if (message.interface() == kIntrospectableInterface)
        return false;
    if (message.path() == m_root)
        return handleRoot(message);
    const QString id = idOfPath(message.path());
    if (id.isEmpty()) {
        if (message.path() == m_root + kDeviceFolder)
            return false;
        sendError(message, kDeviceErrorNoSuchDevice,
                  QStringLiteral("no device at %1 (ListDevices lists them)").arg(message.path()));
        return true;
    }
    return handleDevice(message, id);
}

bool DeviceBusService::handleRoot(const QDBusMessage& message) {
    // Calls without an interface are ours only by name.
    if (message.interface() != kDevicesInterface &&
        !MethodSignatures(kDevicesInterface).contains(message.member()))
        return false;
    if (!checkSignature(message, kDevicesInterface))
        return true;
    if (message.member() == QLatin1String("ListGameRules")) {
        QList<GameRuleRow> rules;
        {
            const std::lock_guard lock(m_mutex);
            for (const BusGameRule& r : m_gameRules)
                rules.append({r.family, r.program, r.match, r.profile, r.focusOnly, r.active});
        }
        if (message.isReplyRequired())
            m_connection.send(message.createReply(QVariant::fromValue(rules)));
        return true;
    }
    QList<DeviceRow> rows;
    for (const BusDevice& d : devices())
        rows.append({d.id, d.family, d.name, d.connected});
    if (message.isReplyRequired())
        m_connection.send(message.createReply(QVariant::fromValue(rows)));
    return true;
}

bool DeviceBusService::handleDevice(const QDBusMessage& message, const QString& id) {
    if (message.interface() == kPropertiesInterface) {
        const std::vector<BusDevice> list = devices();
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const BusDevice& d) { return d.id == id; });
        if (it != list.end())
            handleProperties(message, *it);
        return true;
    }
    if (!message.interface().isEmpty() && message.interface() != kDeviceInterface) {
        sendError(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                  QStringLiteral("no interface %1 on a device").arg(message.interface()));
        return true;
    }
    if (!checkSignature(message, kDeviceInterface))
        return true;
    // Lengths before anything else: a caller's megabyte goes no further than here.
    const QList<QVariant> args = message.arguments();
    if (!args.isEmpty() && args.first().toString().size() > kMaxBusText) {
        const bool profile = message.member() == QLatin1String("SelectProfile");
        sendError(message, profile ? kDeviceErrorInvalidValue : kDeviceErrorNoSuchSetting,
                  QStringLiteral("%1 longer than %2 characters")
                      .arg(profile ? QStringLiteral("a profile name") : QStringLiteral("a key"))
                      .arg(kMaxBusText));
        return true;
    }
    if (args.size() > 1) {
        const QVariant value = args.at(1).value<QDBusVariant>().variant();
        if (value.metaType() == QMetaType::fromType<QString>() &&
            value.toString().size() > kMaxBusText) {
            sendError(message, kDeviceErrorInvalidValue,
                      QStringLiteral("a text value longer than %1 characters").arg(kMaxBusText));
            return true;
        }
    }
    dispatch(message, id);
    return true;
}

bool DeviceBusService::checkSignature(const QDBusMessage& message, const QString& interface) {
    const QHash<QString, QString> methods = MethodSignatures(interface);
    const auto it = methods.find(message.member());
    if (it == methods.end()) {
        sendError(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                  QStringLiteral("no method %1 in %2").arg(message.member(), interface));
        return false;
    }
    if (message.signature() != it.value()) {
        sendError(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                  QStringLiteral("%1 takes (%2), got (%3)")
                      .arg(message.member(), it.value(), message.signature()));
        return false;
    }
    return true;
}

void DeviceBusService::handleProperties(const QDBusMessage& message, const BusDevice& device) {
    const QList<QVariant> args = message.arguments();
    const QString signature = message.signature();
    const QString member = message.member();
    const QVariantMap properties = PropertiesOf(device);
    const QString interface = args.isEmpty() ? QString() : args.first().toString();
    const bool ours = interface.isEmpty() || interface == kDeviceInterface;
    if ((member == QLatin1String("GetAll") && signature == QLatin1String("s")) ||
        (member == QLatin1String("Get") && signature == QLatin1String("ss"))) {
        if (!ours) {
            sendError(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                      QStringLiteral("no interface %1 on a device").arg(interface));
            return;
        }
        if (member == QLatin1String("GetAll")) {
            m_connection.send(message.createReply(properties));
            return;
        }
        const QString name = args.at(1).toString();
        if (!properties.contains(name)) {
            sendError(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                      QStringLiteral("no property %1").arg(name));
            return;
        }
        m_connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
        return;
    }
    if (member == QLatin1String("Set")) {
        sendError(message, QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                  QStringLiteral("the properties are read-only; SetSetting changes settings"));
        return;
    }
    sendError(
        message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
        QStringLiteral("%1(%2) is not a call of %3").arg(member, signature, kPropertiesInterface));
}

void DeviceBusService::dispatch(const QDBusMessage& message, const QString& id) {
    TIVREL_DEBUG(QStringLiteral("device API: %1 on %2 from %3")
                     .arg(message.member(), id, message.service()));
    QPointer<DeviceBusService> self(this);
    // The program's state lives on the thread that owns the service.
    QMetaObject::invokeMethod(
        this,
        [this, self, message, id] {
            if (idOfPath(DeviceObjectPath(m_root, id)).isEmpty()) {
                sendError(message, kDeviceErrorNoSuchDevice,
                          QStringLiteral("%1 went away").arg(id));
                return;
            }
            auto done = [self, message](const BusAnswer& result) {
                if (self)
                    self->answer(message, result);
            };
            const QList<QVariant> args = message.arguments();
            const QString member = message.member();
            if (member == QLatin1String("SelectProfile"))
                m_backend.selectProfile(id, args.at(0).toString(), done);
            else if (member == QLatin1String("GetSetting"))
                m_backend.getSetting(id, args.at(0).toString(), done);
            else if (member == QLatin1String("SetSetting"))
                m_backend.setSetting(id, args.at(0).toString(),
                                     args.at(1).value<QDBusVariant>().variant(), done);
            else if (member == QLatin1String("ListSettings"))
                m_backend.listSettings(id, done);
        },
        Qt::QueuedConnection);
}

void DeviceBusService::answer(const QDBusMessage& message, const BusAnswer& result) {
    if (!result.ok()) {
        sendError(message, result.error, result.text);
        return;
    }
    if (!message.isReplyRequired())
        return;
    const QString member = message.member();
    if (member == QLatin1String("GetSetting")) {
        m_connection.send(message.createReply(QVariant::fromValue(QDBusVariant(result.value))));
    } else if (member == QLatin1String("ListSettings")) {
        QList<SettingRow> rows;
        for (const BusSetting& s : result.settings)
            rows.append({s.key, s.type, QDBusVariant(s.value)});
        m_connection.send(message.createReply(QVariant::fromValue(rows)));
    } else {
        m_connection.send(message.createReply());
    }
}

void DeviceBusService::sendError(const QDBusMessage& message, const QString& name,
                                 const QString& text) {
    TIVREL_DEBUG(QStringLiteral("device API: %1 refused: %2").arg(message.member(), Cut(text)));
    if (message.isReplyRequired())
        m_connection.send(message.createErrorReply(name, Cut(text)));
}

} // namespace tivrel
