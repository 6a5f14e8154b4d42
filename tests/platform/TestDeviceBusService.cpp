// The device API on the bus against a fake program side: the interfaces answer as
// DeviceBusApi.xml says, publishing a list tells callers what changed, and calls with
// wrong arguments are refused before the program sees them.

#include "platform/DeviceBusService.h"
#include "platform/MessageBusService.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <future>
#include <memory>

using namespace tivrel;

namespace {

// Returns a default-constructed BusAdmission for every message name and every copy-data block, so
// the MessageBusService built in SetUp has a policy of its own; these tests reach it only through
// device paths and the Properties interface.
class NoMessages : public MessageBusPolicy {
public:
    BusAdmission admitMessage(std::string_view) const override { return {}; }
    BusAdmission admitCopyData(quint64, qsizetype) const override { return {}; }
};

// Answers at once; records what reached it.
class FakeBackend : public DeviceBusBackend {
public:
    // Records the call and answers at once with an empty BusAnswer, so a blocking caller gets its
    // reply inside the same round of the event loop.
    void selectProfile(const QString& id, const QString& name, Done done) override {
        calls.append(QStringLiteral("profile %1 %2").arg(id, name));
        done({});
    }
    // Only the key "dpi.stage.2" has a value (1800); any other key answers
    // kDeviceErrorNoSuchSetting with the text "no " plus the key, which the answers test expects
    // word for word, e.g. "no x.y".
    void getSetting(const QString& id, const QString& key, Done done) override {
        calls.append(QStringLiteral("get %1 %2").arg(id, key));
        if (key == QLatin1String("dpi.stage.2")) {
            BusAnswer answer;
            answer.value = 1800;
            done(answer);
        } else {
            done(BusAnswer::Error(kDeviceErrorNoSuchSetting, QStringLiteral("no ") + key));
        }
    }
    void setSetting(const QString& id, const QString& key, const QVariant& value,
                    Done done) override {
        // value.toString() turns the unsigned 1650 sent by the answers test into "1650", which is
        // how it appears in that test's expected call list.
        calls.append(QStringLiteral("set %1 %2 %3").arg(id, key, value.toString()));
        done({});
    }
    void listSettings(const QString& id, Done done) override {
        calls.append(QStringLiteral("list ") + id);
        BusAnswer answer;
        // Two entries of name, type signature and value; the service is expected to send this list
        // as a(ssv).
        answer.settings = {{QStringLiteral("dpi.active"), QStringLiteral("i"), 2},
                           {QStringLiteral("lighting.mode"), QStringLiteral("s"),
                            QStringLiteral("light_effect_wave")}};
        done(answer);
    }
    // One line per backend call, in arrival order; the refusal test needs it empty and the answers
    // test compares it with an exact list.
    QStringList calls;
};

// Runs Qt events in slices of at most 10 ms until the predicate holds or ms passes; with a
// predicate that is always false it serves as a plain wait that keeps the service answering.
template <typename Pred> bool SpinUntil(Pred done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A blocking call from another thread while this thread serves the program's side.
template <typename F> auto CallAside(F call) {
    // std::launch::async forces a new thread, so the blocking bus call waits there while this
    // thread keeps running the event loop that lets the service answer; made on this thread, the
    // call would only end at its timeout.
    auto future = std::async(std::launch::async, call);
    SpinUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    // If the spin gives up first, get() still blocks until the call returns; the 5000 ms timeout
    // given to peer.call bounds that wait.
    return future.get();
}

// The one device SetUp publishes; its id "mouse-cable" shows up as "mouse_cable" as the last
// segment of its object path in the PropertiesChanged test.
BusDevice Mouse() {
    BusDevice d;
    d.id = QStringLiteral("mouse-cable");
    d.family = QStringLiteral("mouse");
    d.name = QStringLiteral("mouse");
    d.connected = true;
    d.path = QStringLiteral("cable");
    d.battery = 80;
    d.firmware = 0x0105;
    d.profiles = {QStringLiteral("Profile1"), QStringLiteral("Profile2")};
    d.activeProfile = QStringLiteral("Profile1");
    return d;
}

// Turns each received signal into one comparable line; QVariantMap iterates in key order, so
// "Battery=15" always comes before "Charging=true".
class SignalSpy : public QObject {
    Q_OBJECT
public slots:
    void onSignal(const QDBusMessage& message) {
        // For PropertiesChanged, argument 1 is the map of changed properties and the path's last
        // segment names the device object.
        QString line = message.member() + QLatin1Char(' ') + message.path().section('/', -1);
        if (message.member() == QLatin1String("PropertiesChanged")) {
            const QVariantMap changed = qdbus_cast<QVariantMap>(message.arguments().value(1));
            for (auto it = changed.begin(); it != changed.end(); ++it)
                line += QStringLiteral(" %1=%2").arg(it.key(), it.value().toString());
        } else {
            // DeviceAdded and DeviceRemoved are sent on the root path, so the line is rebuilt with
            // the first argument, the device id, instead of the path.
            line = message.member() + QLatin1Char(' ') + message.arguments().value(0).toString();
        }
        seen.append(line);
    }

public:
    QStringList seen;
};

class DeviceBusTest : public ::testing::Test {
protected:
    // Skips without a session bus; the pid plus a per-process counter give each test its own
    // service name, so parallel runs never compete for one name.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus";
        static int counter = 0;
        serviceName = QStringLiteral("org.tivrel.Test.Devices.P%1.N%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(++counter);
        // Service and peer are two separately named bus connections, so every call in these tests
        // really goes through the bus daemon.
        serviceConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                          serviceName + QStringLiteral(".svc"));
        peer = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             serviceName + QStringLiteral(".peer"));
        ASSERT_TRUE(serviceConnection.isConnected() && peer.isConnected());
        root = busObjectPath(serviceName);
        // The device service exists and is set as the extension before start(), and publish()
        // follows start(), so the mouse object is there before any test body runs.
        devices = std::make_unique<DeviceBusService>(backend, root, serviceConnection);
        service = std::make_unique<MessageBusService>(policy, serviceName, serviceConnection);
        service->setExtension(devices.get());
        ASSERT_TRUE(service->start());
        devices->publish({Mouse()});
    }

    // The message service got devices.get() as its extension, so it is destroyed first; the named
    // connections are then dropped so the next test opens fresh ones.
    void TearDown() override {
        service.reset();
        devices.reset();
        QDBusConnection::disconnectFromBus(serviceName + QStringLiteral(".svc"));
        QDBusConnection::disconnectFromBus(serviceName + QStringLiteral(".peer"));
    }

    QString MousePath() const { return DeviceObjectPath(root, QStringLiteral("mouse-cable")); }

    // Error replies come back as an ErrorMessage with its name and text, not as a failed call, so
    // tests read errorName() straight from the result.
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QList<QVariant>& args) {
        QDBusMessage request = QDBusMessage::createMethodCall(serviceName, path, interface, method);
        request.setArguments(args);
        return CallAside([&] { return peer.call(request, QDBus::Block, 5000); });
    }
    QDBusMessage CallDevice(const QString& method, const QList<QVariant>& args) {
        return Call(MousePath(), kDeviceInterface, method, args);
    }

    // Declared before the unique_ptrs, so policy and backend are destroyed after both services
    // that were given them.
    NoMessages policy;
    FakeBackend backend;
    QString serviceName;
    QString root;
    // SetUp assigns the real connection; the empty name only satisfies the constructor, which
    // needs one.
    QDBusConnection serviceConnection{QString()};
    QDBusConnection peer{QString()};
    std::unique_ptr<DeviceBusService> devices;
    std::unique_ptr<MessageBusService> service;
};

// Each method element is checked against the interface element that came last before it, and the
// method count must equal the two compiled tables together, so the file and the tables list the
// same methods for the device and devices interfaces.
TEST_F(DeviceBusTest, TheCompiledInterfacesAreTheFileInTheTree) {
    QFile file(QStringLiteral(TIVREL_SOURCE_DIR "/src/platform/DeviceBusApi.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString interface;
    QString method;
    int methods = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The name attribute is read for every start element, but only interface and method
        // elements use it; argument elements are passed over.
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        if (xml.name() == QLatin1String("interface")) {
            interface = name;
        } else if (xml.name() == QLatin1String("method")) {
            method = name;
            ++methods;
            EXPECT_TRUE(DeviceBusService::MethodSignatures(interface).contains(method))
                << method.toStdString();
        }
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(methods, DeviceBusService::MethodSignatures(kDevicesInterface).size() +
                           DeviceBusService::MethodSignatures(kDeviceInterface).size());
    // SetSetting takes a string key and a variant value; a plain integer argument is refused
    // because of this signature, as the refusal test shows.
    EXPECT_EQ(
        DeviceBusService::MethodSignatures(kDeviceInterface).value(QStringLiteral("SetSetting")),
        QStringLiteral("sv"));
}

// Every property the file declares comes back, with the file's type.
TEST_F(DeviceBusTest, PropertiesHaveTheDeclaredTypes) {
    // PropertyTypes() gives the name and declared signature of each property; an empty list would
    // let the loop pass without testing anything.
    const QList<std::pair<QString, QString>> declared = DeviceBusService::PropertyTypes();
    ASSERT_FALSE(declared.isEmpty());
    for (const auto& [name, type] : declared) {
        const QDBusMessage reply =
            Call(MousePath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {kDeviceInterface, name});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << name.toStdString() << reply.errorMessage().toStdString();
        const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
        // QtDBus hands compound values over as an unread QDBusArgument, whose currentSignature()
        // is the wire type; basic values arrive as plain Qt types, so their signature comes from
        // the metatype instead.
        const QString signature =
            value.metaType() == QMetaType::fromType<QDBusArgument>()
                ? value.value<QDBusArgument>().currentSignature()
                : QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
        EXPECT_EQ(signature, type) << name.toStdString();
    }
    const QDBusMessage all = Call(MousePath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("GetAll"), {kDeviceInterface});
    // GetAll returning as many entries as were declared shows that the object exposes no
    // undeclared property.
    EXPECT_EQ(qdbus_cast<QVariantMap>(all.arguments().value(0)).size(), declared.size());
}

TEST_F(DeviceBusTest, PublishingTellsWhatChanged) {
    SignalSpy spy;
    // The added and removed signals are watched on the root path; PropertiesChanged is watched on
    // any path, because it comes from the device's own object.
    ASSERT_TRUE(peer.connect(serviceName, root, kDevicesInterface, QStringLiteral("DeviceAdded"),
                             &spy, SLOT(onSignal(QDBusMessage))));
    ASSERT_TRUE(peer.connect(serviceName, root, kDevicesInterface, QStringLiteral("DeviceRemoved"),
                             &spy, SLOT(onSignal(QDBusMessage))));
    ASSERT_TRUE(
        peer.connect(serviceName, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), &spy, SLOT(onSignal(QDBusMessage))));
    // The match rules reach the bus before anything is sent.
    CallAside([&] {
        // The peer's match rules go out before this Ping on the same connection, and the bus
        // handles one connection's messages in order, so once Ping answers the rules are in place.
        return peer.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    });

    // Same id with changed battery and charging: one PropertiesChanged carrying only those two
    // properties. Republishing it unchanged must emit nothing; a list with only a new id removes
    // mouse-cable and adds mouse-receiver.
    BusDevice low = Mouse();
    low.battery = 15;
    low.charging = true;
    BusDevice receiver = Mouse();
    receiver.id = QStringLiteral("mouse-receiver");
    receiver.path = QStringLiteral("receiver");
    devices->publish({low});
    devices->publish({low}); // nothing changed: nothing said
    devices->publish({receiver});
    const QStringList expected = {
        QStringLiteral("PropertiesChanged mouse_cable Battery=15 Charging=true"),
        QStringLiteral("DeviceRemoved mouse-cable"),
        QStringLiteral("DeviceAdded mouse-receiver"),
    };
    // Waits for the three lines, then 200 ms more, so that any extra signal would make the exact
    // comparison fail.
    EXPECT_TRUE(SpinUntil([&] { return spy.seen.size() >= expected.size(); }, 3000));
    SpinUntil([] { return false; }, 200); // nothing more comes
    EXPECT_EQ(spy.seen, expected);
    // The old object is gone, the new one answers.
    EXPECT_EQ(CallDevice(QStringLiteral("ListSettings"), {}).errorName(), kDeviceErrorNoSuchDevice);
    const QDBusMessage list = Call(root, kDevicesInterface, QStringLiteral("ListDevices"), {});
    EXPECT_EQ(list.signature(), QStringLiteral("a(sssb)"));
}

// Wrong calls are answered on the bus's side; the program never sees them.
TEST_F(DeviceBusTest, WrongCallsAreRefusedBeforeTheProgram) {
    // 1 << 20 is 1048576 characters, used below as an oversized key, value and profile name.
    const QString mega(1 << 20, QLatin1Char('x'));
    const QString unknownDevice = DeviceObjectPath(root, QStringLiteral("keyboard-cable"));
    // Each case is a call that must fail with the given error name without reaching the backend:
    // an unknown device, an integer where a string is due, a plain int where SetSetting expects a
    // variant, oversized strings, an unknown method, a write to a read-only property, and an extra
    // argument to ListDevices.
    const struct {
        QString path;
        QString interface;
        const char* method;
        QList<QVariant> args;
        QString error;
    } cases[] = {
        {unknownDevice,
         kDeviceInterface,
         "GetSetting",
         {QStringLiteral("dpi.active")},
         kDeviceErrorNoSuchDevice},
        {MousePath(),
         kDeviceInterface,
         "GetSetting",
         {7},
         QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")},
        {MousePath(),
         kDeviceInterface,
         "SetSetting",
         {QStringLiteral("dpi.active"), 2},
         QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")},
        {MousePath(), kDeviceInterface, "GetSetting", {mega}, kDeviceErrorNoSuchSetting},
        {MousePath(),
         kDeviceInterface,
         "SetSetting",
         {QStringLiteral("lighting.mode"), QVariant::fromValue(QDBusVariant(mega))},
         kDeviceErrorInvalidValue},
        {MousePath(), kDeviceInterface, "SelectProfile", {mega}, kDeviceErrorInvalidValue},
        {MousePath(),
         kDeviceInterface,
         "Reboot",
         {},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")},
        {MousePath(),
         QStringLiteral("org.freedesktop.DBus.Properties"),
         "Set",
         {kDeviceInterface, QStringLiteral("Battery"), QVariant::fromValue(QDBusVariant(100))},
         QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly")},
        {root,
         kDevicesInterface,
         "ListDevices",
         {1},
         QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = Call(c.path, c.interface, QLatin1String(c.method), c.args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.method;
        EXPECT_EQ(reply.errorName(), c.error)
            << c.method << " " << reply.errorMessage().toStdString();
        // The error text stays at most 400 characters even when an argument was a megabyte long.
        EXPECT_LE(reply.errorMessage().size(), 400) << c.method; // a megabyte is not echoed
    }
    // Waits 100 ms so that any call forwarded after all would have reached the backend before the
    // empty check.
    SpinUntil([] { return false; }, 100);
    EXPECT_TRUE(backend.calls.isEmpty()) << backend.calls.join(u"; ").toStdString();
}

TEST_F(DeviceBusTest, TheProgramsAnswersReachTheCaller) {
    // The backend's 1800 arrives wrapped in a D-Bus variant and comes back out as an int.
    const QDBusMessage got =
        CallDevice(QStringLiteral("GetSetting"), {QStringLiteral("dpi.stage.2")});
    ASSERT_EQ(got.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(got.arguments().value(0).value<QDBusVariant>().variant(), QVariant(1800));

    // The backend's own error name and text reach the caller unchanged.
    const QDBusMessage refused = CallDevice(QStringLiteral("GetSetting"), {QStringLiteral("x.y")});
    EXPECT_EQ(refused.errorName(), kDeviceErrorNoSuchSetting);
    EXPECT_EQ(refused.errorMessage(), QStringLiteral("no x.y"));

    const QDBusMessage set = CallDevice(
        QStringLiteral("SetSetting"),
        {QStringLiteral("dpi.stage.2"), QVariant::fromValue(QDBusVariant(QVariant(1650u)))});
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();

    const QDBusMessage list = CallDevice(QStringLiteral("ListSettings"), {});
    EXPECT_EQ(list.signature(), QStringLiteral("a(ssv)"));
    // Unprefixed calls find the interface too.
    const QDBusMessage profile =
        Call(MousePath(), QString(), QStringLiteral("SelectProfile"), {QStringLiteral("Profile2")});
    EXPECT_EQ(profile.type(), QDBusMessage::ReplyMessage);

    const QStringList expected = {
        QStringLiteral("get mouse-cable dpi.stage.2"), QStringLiteral("get mouse-cable x.y"),
        QStringLiteral("set mouse-cable dpi.stage.2 1650"), QStringLiteral("list mouse-cable"),
        QStringLiteral("profile mouse-cable Profile2")};
    // Each call blocks until it is answered, so the backend sees them in the order they were made.
    EXPECT_EQ(backend.calls, expected);
}

} // namespace

#include "TestDeviceBusService.moc"
