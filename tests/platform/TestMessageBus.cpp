// The message bus between programs: a peer on its own bus connection posts to a service
// with a small fake policy; delivery, refusal, the gate, copy-data sizes, broadcasts and
// the tivrel-msg command.

#include "platform/MessageBusClient.h"
#include "platform/MessageBusService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <vector>

using namespace tivrel;

namespace {

// Numbers the fake policy gives to the two admitted names; they differ, so a delivery shows which
// name caused it.
constexpr UINT kAcceptedNumber = 0xC100;
constexpr UINT kGatedNumber = 0xC101;
// The only copy-data kind the fake policy knows, and the largest block it admits for it.
constexpr quint64 kSmallKind = 1;
constexpr qsizetype kSmallKindBytes = 8;

// Accepted is always delivered, Gated only while the gate is open, OwnOnly is refused, and every
// other name, the empty one included, is unknown; the tests expect these to come back as
// delivered, ok but not delivered, kBusErrorRefused and kBusErrorUnknownMessage.
class FakePolicy : public MessageBusPolicy {
public:
    BusAdmission admitMessage(std::string_view name) const override {
        BusAdmission a;
        if (name == "Accepted") {
            a = {BusVerdict::Accept, kAcceptedNumber, {}};
        } else if (name == "Gated") {
            a = {gateOpen ? BusVerdict::Accept : BusVerdict::Ignore, kGatedNumber, {}};
        } else if (name == "OwnOnly") {
            a = {BusVerdict::Refuse, 0, QStringLiteral("own only")};
        } else {
            a = {BusVerdict::Unknown, 0, QStringLiteral("unknown")};
        }
        return a;
    }
    // Kinds other than 1 are unknown; sizes outside 1 to 8 are refused, so an empty block, 9 bytes
    // and 1 MiB are all refused while exactly 8 bytes pass.
    BusAdmission admitCopyData(quint64 kind, qsizetype size) const override {
        if (kind != kSmallKind)
            return {BusVerdict::Unknown, 0, QStringLiteral("unknown kind")};
        if (size <= 0 || size > kSmallKindBytes)
            return {BusVerdict::Refuse, 0, QStringLiteral("bad size")};
        return {BusVerdict::Accept, 74, {}};
    }
    // The test flips it between posts; since post() blocks until answered, the first post after a
    // change is judged with the new value.
    std::atomic_bool gateOpen{true};
};

// One delivered message as the delivery callback got it; the defaulted == lets whole vectors be
// compared in order.
struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Posted&) const = default;
};

// Runs the UI event loop until the condition holds or five seconds pass.
template <typename Pred> bool spinUntil(Pred done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A blocking call made from another thread while the UI thread keeps serving the bus.
template <typename F> auto callAside(F call) {
    // The call blocks on its own thread while this thread keeps the service answering;
    // future.get() then returns its result.
    auto future = std::async(std::launch::async, call);
    spinUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return future.get();
}

class BroadcastListener : public QObject {
    Q_OBJECT
public slots:
    // The parameters match the broadcast signal's string, uint and 64-bit arguments, as the slot
    // signature given to connect() in the broadcast test requires.
    void onBroadcast(const QString& name, uint wParam, qlonglong lParam) {
        seen.push_back({name, wParam, lParam});
    }

public:
    struct Seen {
        QString name;
        uint wParam;
        qlonglong lParam;
    };
    std::vector<Seen> seen;
};

// The kind word, the pid and a counter that only grows make each name unused by any other test in
// this or a concurrent process.
QString uniqueName(const char* what) {
    static int counter = 0;
    return QStringLiteral("org.tivrel.Test.%1.P%2.N%3")
        .arg(QLatin1String(what))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

class MessageBusTest : public ::testing::Test {
protected:
    // Skips without a session bus; both delivery callbacks are set before start(), so nothing can
    // arrive before they exist.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus";
        serviceName = uniqueName("Bus");
        serviceConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                          serviceName + QStringLiteral(".svc"));
        peerConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                       serviceName + QStringLiteral(".peer"));
        ASSERT_TRUE(serviceConnection.isConnected());
        ASSERT_TRUE(peerConnection.isConnected());
        service = std::make_unique<MessageBusService>(policy, serviceName, serviceConnection);
        // Deliveries land in posted and copied, which tests only read after spinning or settling,
        // since delivery goes through the event loop.
        service->setMessageDelivery([this](UINT m, WPARAM w, LPARAM l) {
            posted.push_back({m, w, l});
        });
        service->setCopyDataDelivery(
            [this](quint64 kind, const QByteArray& data) { copied.emplace_back(kind, data); });
        ASSERT_TRUE(service->start());
    }

    void TearDown() override {
        service.reset();
        QDBusConnection::disconnectFromBus(serviceName + QStringLiteral(".svc"));
        QDBusConnection::disconnectFromBus(serviceName + QStringLiteral(".peer"));
    }

    // A new client on the peer connection each time; the call runs on another thread so the
    // service can answer it.
    BusCallResult post(const QString& name, WPARAM w, LPARAM l) {
        MessageBusClient client(peerConnection);
        return callAside([&] { return client.postMessage(serviceName, name, w, l); });
    }

    BusCallResult copy(quint64 kind, const QByteArray& data) {
        MessageBusClient client(peerConnection);
        return callAside([&] { return client.copyData(serviceName, kind, data); });
    }

    // Delivery is queued to the UI thread: let it run.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    FakePolicy policy;
    QString serviceName;
    QDBusConnection serviceConnection{QString()};
    QDBusConnection peerConnection{QString()};
    std::unique_ptr<MessageBusService> service;
    std::vector<Posted> posted;
    std::vector<std::pair<quint64, QByteArray>> copied;
};

// Dots become slashes under a leading slash and a hyphen becomes an underscore:
// "org.tivrel.Audio-Record" gives "/org/tivrel/Audio_Record"; the interface keeps the service name
// as it is.
TEST(MessageBusPath, FollowsTheServiceName) {
    EXPECT_EQ(busObjectPath(QStringLiteral("org.tivrel.Tivrel")),
              QStringLiteral("/org/tivrel/Tivrel"));
    EXPECT_EQ(busObjectPath(QStringLiteral("org.tivrel.Audio-Record")),
              QStringLiteral("/org/tivrel/Audio_Record"));
    EXPECT_EQ(busInterface(QStringLiteral("org.tivrel.Tivrel")),
              QStringLiteral("org.tivrel.Tivrel"));
}

TEST_F(MessageBusTest, PostedMessageArrivesWithItsParameters) {
    // Zero, one, a WPARAM with all 32 low bits set, and both ends of the LPARAM range must arrive
    // unchanged.
    const std::vector<std::tuple<WPARAM, LPARAM>> cases = {
        {0, 0},
        {1, 1},
        {0xFFFFFFFFu, -1},
        {7, std::numeric_limits<LPARAM>::min()},
        {42, std::numeric_limits<LPARAM>::max()}};
    std::vector<Posted> expected;
    for (auto [w, l] : cases) {
        const BusCallResult r = post(QStringLiteral("Accepted"), w, l);
        EXPECT_TRUE(r.ok) << r.errorText.toStdString();
        EXPECT_TRUE(r.delivered);
        expected.push_back({kAcceptedNumber, w, l});
    }
    ASSERT_TRUE(spinUntil([&] { return posted.size() == expected.size(); }));
    // Each post() waits for its answer, so deliveries keep the order of the posts.
    EXPECT_EQ(posted, expected); // in order
}

TEST_F(MessageBusTest, PostWithoutWaitingForAnAnswerIsDelivered) {
    // Sent with send(), so the peer never waits for a reply; the arguments are a string, a uint
    // and a qlonglong, the three types PostMessage takes.
    QDBusMessage m = QDBusMessage::createMethodCall(serviceName, busObjectPath(serviceName),
                                                    serviceName, kBusMethodPostMessage);
    m << QStringLiteral("Accepted") << uint(9) << qlonglong(10);
    ASSERT_TRUE(peerConnection.send(m));
    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted.front(), (Posted{kAcceptedNumber, 9, 10}));
}

TEST_F(MessageBusTest, UnknownAndOwnOnlyNamesAreRefusedWithTheirErrors) {
    const struct {
        const char* name;
        QString error;
    } cases[] = {{"NoSuchMessage", kBusErrorUnknownMessage},
                 {"", kBusErrorUnknownMessage},
                 {"OwnOnly", kBusErrorRefused}};
    for (const auto& c : cases) {
        const BusCallResult r = post(QString::fromUtf8(c.name), 1, 2);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.errorName, c.error) << c.name;
        EXPECT_FALSE(r.errorText.isEmpty()) << c.name;
    }
    settle();
    EXPECT_TRUE(posted.empty());
}

TEST_F(MessageBusTest, ClosedGateTakesTheCallButDeliversNothing) {
    // With the gate closed the call still succeeds, but delivered is false and nothing is posted
    // even after settling.
    policy.gateOpen = false;
    BusCallResult r = post(QStringLiteral("Gated"), 3, 4);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.delivered);
    settle();
    EXPECT_TRUE(posted.empty());

    policy.gateOpen = true;
    r = post(QStringLiteral("Gated"), 5, 6);
    EXPECT_TRUE(r.ok && r.delivered);
    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted.front(), (Posted{kGatedNumber, 5, 6}));
}

TEST_F(MessageBusTest, CopyDataBlocksAreCheckedBeforeDelivery) {
    // The explicit length keeps all 8 bytes, zero bytes included, which a constructor reading up
    // to the first zero byte would cut off.
    const QByteArray fits("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
    const struct {
        quint64 kind;
        QByteArray data;
        QString error; // empty: delivered
    } cases[] = {
        {kSmallKind, fits, {}},
        {kSmallKind, QByteArray(9, 'x'), kBusErrorRefused},
        {kSmallKind, QByteArray(1 << 20, 'x'), kBusErrorRefused},
        {kSmallKind, QByteArray(), kBusErrorRefused},
        {99, fits, kBusErrorUnknownMessage},
    };
    for (const auto& c : cases) {
        const BusCallResult r = copy(c.kind, c.data);
        EXPECT_EQ(r.ok, c.error.isEmpty()) << c.data.size();
        EXPECT_EQ(r.errorName, c.error) << c.data.size();
    }
    // Waits for the one admitted block, then settles so that any refused block that was delivered
    // after all would also show up before the size check.
    ASSERT_TRUE(spinUntil([&] { return !copied.empty(); }));
    settle();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].first, kSmallKind);
    EXPECT_EQ(copied[0].second, fits);

    // Still serving after the refusals.
    EXPECT_TRUE(post(QStringLiteral("Accepted"), 1, 1).ok);
}

TEST_F(MessageBusTest, WrongArgumentsAndUnknownMethodsAreErrors) {
    const auto send = [this](const QString& method, const QList<QVariant>& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(serviceName, busObjectPath(serviceName),
                                                        serviceName, method);
        m.setArguments(args);
        return callAside([&] { return peerConnection.call(m, QDBus::Block, 3000); });
    };
    // The second argument is an int rather than a uint and the third is missing, so the signature
    // does not match.
    EXPECT_EQ(send(QStringLiteral("PostMessage"), {QStringLiteral("Accepted"), 1}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    // Three arguments, but the second is 64-bit, not the uint PostMessage takes.
    EXPECT_EQ(send(QStringLiteral("PostMessage"),
                   {QStringLiteral("Accepted"), qlonglong(1), qlonglong(2)})
                  .errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(send(QStringLiteral("CopyData"), {QStringLiteral("x")}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_EQ(send(QStringLiteral("Explode"), {}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
    settle();
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(copied.empty());
}

TEST_F(MessageBusTest, PropertiesAreAnsweredAndErrorTextsStayShort) {
    const auto call = [this](const QString& interface, const QString& method,
                             const QList<QVariant>& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(serviceName, busObjectPath(serviceName),
                                                        interface, method);
        m.setArguments(args);
        return callAside([&] { return peerConnection.call(m, QDBus::Block, 3000); });
    };
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    // Introspection lists the standard interface: GetAll works (there is nothing in it).
    const QDBusMessage all = call(properties, QStringLiteral("GetAll"), {serviceName});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    EXPECT_EQ(all.signature(), QStringLiteral("a{sv}"));
    EXPECT_EQ(
        call(properties, QStringLiteral("Get"), {serviceName, QStringLiteral("x")}).errorName(),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));

    // A caller's huge name is not echoed whole.
    const QString huge(100000, QLatin1Char('N'));
    // A 100000-character message name, and an unknown method name of 201 characters, which is
    // still under the 255-character limit D-Bus sets for member names; neither error text may
    // exceed 200 characters.
    for (const QDBusMessage& reply :
         {call(serviceName, QStringLiteral("PostMessage"), {huge, uint(1), qlonglong(2)}),
          call(serviceName, huge.left(200) + QStringLiteral("X"), {})}) {
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_LE(reply.errorMessage().size(), 200);
    }
}

// Holds its name and takes every call, but never answers.
class SilentPeer : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        taken.fetch_add(1);
        (void)message;
        return true;
    }
    // Atomic because the test thread reads it in spinUntil while the peer counts calls.
    std::atomic_int taken{0};
};

TEST_F(MessageBusTest, BlocksAreSentWithoutWaitingForASilentPeer) {
    const QString silentName = uniqueName("Silent");
    QDBusConnection silent = QDBusConnection::connectToBus(QDBusConnection::SessionBus, silentName);
    SilentPeer peer;
    ASSERT_TRUE(silent.registerVirtualObject(busObjectPath(silentName), &peer));
    ASSERT_TRUE(silent.registerService(silentName));
    // The client's 1500 ms timeout would make 40 calls that wait for replies take about 60 s;
    // staying under one second shows that sendCopyData does not wait.
    const MessageBusClient client(peerConnection, 1500);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(client.sendCopyData(silentName, kSmallKind, QByteArray(8, 'x')));
    // A waiting call would take 1.5 s each.
    EXPECT_LT(clock.elapsed(), 1000);
    // All 40 blocks still reach the silent peer.
    EXPECT_TRUE(spinUntil([&] { return peer.taken.load() == 40; }));
    silent.unregisterService(silentName);
    silent.unregisterObject(busObjectPath(silentName));
    QDBusConnection::disconnectFromBus(silentName);
}

TEST_F(MessageBusTest, IntrospectionNamesTheInterface) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        serviceName, busObjectPath(serviceName),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply =
        callAside([&] { return peerConnection.call(m, QDBus::Block, 3000); });
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QString xml = reply.arguments().value(0).toString();
    // The introspection XML names the service's interface and lists PostMessage.
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"%1\">").arg(serviceName)));
    EXPECT_TRUE(xml.contains(QStringLiteral("PostMessage")));
}

TEST_F(MessageBusTest, BroadcastReachesListeners) {
    BroadcastListener listener;
    // The match rule is added on the peer connection; the round trip below, on the same
    // connection, guarantees the bus has it before the signal is sent.
    ASSERT_TRUE(peerConnection.connect(serviceName, busObjectPath(serviceName), serviceName,
                                       kBusSignalBroadcast, &listener,
                                       SLOT(onBroadcast(QString, uint, qlonglong))));
    // The match rule must reach the bus before the signal is sent.
    callAside([&] { return MessageBusClient(peerConnection).isServiceRunning(serviceName); });
    // The string and the two numbers arrive in the listener exactly as they were broadcast.
    ASSERT_TRUE(service->broadcast(QStringLiteral("Announce"), 1, 0));
    ASSERT_TRUE(spinUntil([&] { return !listener.seen.empty(); }));
    EXPECT_EQ(listener.seen[0].name, QStringLiteral("Announce"));
    EXPECT_EQ(listener.seen[0].wParam, 1u);
    EXPECT_EQ(listener.seen[0].lParam, 0);
}

TEST_F(MessageBusTest, SecondOwnerOfTheNameWorksAlone) {
    FakePolicy other;
    // The name is already owned through the service connection, so start() fails, the second
    // service does not run and its broadcast fails, while the first keeps answering.
    MessageBusService second(other, serviceName, peerConnection);
    EXPECT_FALSE(second.start());
    EXPECT_FALSE(second.isRunning());
    EXPECT_FALSE(second.broadcast(QStringLiteral("Announce"), 1, 1));
    // The first owner is untouched.
    EXPECT_TRUE(post(QStringLiteral("Accepted"), 1, 1).ok);
}

TEST_F(MessageBusTest, ClientSeesWhetherAPeerRuns) {
    MessageBusClient client(peerConnection);
    EXPECT_TRUE(callAside([&] { return client.isServiceRunning(serviceName); }));
    // A name nobody owns is reported as not running, and a post to it fails with a non-empty error
    // name.
    EXPECT_FALSE(callAside([&] { return client.isServiceRunning(uniqueName("Absent")); }));
    const BusCallResult r = callAside(
        [&] { return client.postMessage(uniqueName("Absent"), QStringLiteral("Accepted"), 1, 1); });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.errorName.isEmpty());
    // 2^32 needs more than 32 bits, so the post must fail and nothing may be delivered.
    const BusCallResult wide =
        client.postMessage(serviceName, QStringLiteral("Accepted"), WPARAM{0x100000000ull}, 1);
    EXPECT_FALSE(wide.ok);
    settle();
    EXPECT_TRUE(posted.empty());
}

TEST(MessageBusAlone, NoBusMeansTheProgramRunsAlone) {
    int warnings = 0;
    // A captureless lambda is needed to get a QtMessageHandler, so the count is reached through a
    // static pointer instead of a capture.
    static int* counter = nullptr;
    counter = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
            if (type == QtWarningMsg)
                ++*counter;
        });
    FakePolicy policy;
    // A connection under a name that was never opened, so both services fail to start; at most one
    // warning may be logged for the two, and the previous handler is restored before anything is
    // checked.
    const QDBusConnection none(QStringLiteral("not-connected"));
    MessageBusService first(policy, QStringLiteral("org.tivrel.Test.Alone"), none);
    MessageBusService second(policy, QStringLiteral("org.tivrel.Test.Alone2"), none);
    EXPECT_FALSE(first.start());
    EXPECT_FALSE(second.start());
    qInstallMessageHandler(previous);
    EXPECT_LE(warnings, 1); // said once per process
    EXPECT_FALSE(
        MessageBusClient(none)
            .postMessage(QStringLiteral("org.tivrel.Tivrel"), QStringLiteral("Accepted"), 0, 1)
            .ok);
}

// tivrel-msg against the test service, run as its own process.
class MsgToolTest : public MessageBusTest {
protected:
    // Polls waitForFinished(10) inside spinUntil so this thread keeps serving the service that
    // tivrel-msg is calling; returns -1 if the tool fails to start or does not exit normally.
    int run(const QStringList& args, QString* err = nullptr) {
        QProcess process;
        process.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel-msg"), args);
        if (!process.waitForStarted(5000))
            return -1;
        spinUntil([&] { return process.waitForFinished(10); });
        if (err != nullptr)
            *err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

TEST_F(MsgToolTest, PostsAndReportsByExitStatus) {
    const QString svc = serviceName;
    // "0x10" is read as hex and arrives as 16; "-5" arrives as a negative lParam.
    EXPECT_EQ(run({QStringLiteral("--service"), svc, QStringLiteral("Accepted"),
                   QStringLiteral("0x10"), QStringLiteral("-5")}),
              0);
    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted.front(), (Posted{kAcceptedNumber, 16, -5}));

    QString err;
    // Exit codes: 0 delivered, 3 refused by the service, with "refused" on stderr, 2 service not
    // running, with "not running", and 1 for bad arguments.
    EXPECT_EQ(run({QStringLiteral("--service"), svc, QStringLiteral("NoSuchMessage"),
                   QStringLiteral("1"), QStringLiteral("1")},
                  &err),
              3);
    EXPECT_TRUE(err.contains(QStringLiteral("refused")));

    EXPECT_EQ(run({QStringLiteral("--service"), uniqueName("Absent"), QStringLiteral("Accepted"),
                   QStringLiteral("1"), QStringLiteral("1")},
                  &err),
              2);
    EXPECT_TRUE(err.contains(QStringLiteral("not running")));

    // A non-numeric wParam, one of 2^32 that is too wide, and missing parameters all end with 1;
    // these calls give no --service.
    EXPECT_EQ(run({QStringLiteral("Accepted"), QStringLiteral("x"), QStringLiteral("1")}), 1);
    EXPECT_EQ(run({QStringLiteral("Accepted"), QStringLiteral("4294967296"), QStringLiteral("1")}),
              1);
    EXPECT_EQ(run({QStringLiteral("Accepted")}), 1);
}

TEST_F(MsgToolTest, CopiesAFileAsABlock) {
    // flush() puts the bytes into the file before the tool, a separate process, reads it.
    QTemporaryFile small;
    ASSERT_TRUE(small.open());
    small.write("12345678");
    small.flush();
    QTemporaryFile big;
    ASSERT_TRUE(big.open());
    big.write(QByteArray(100, 'y'));
    big.flush();

    // The 8-byte file is delivered as one block; the 100-byte file exceeds the policy's 8-byte
    // limit and is refused with 3; a file that cannot be read ends with 1.
    EXPECT_EQ(run({QStringLiteral("--service"), serviceName, QStringLiteral("--copydata"),
                   QStringLiteral("1"), small.fileName()}),
              0);
    ASSERT_TRUE(spinUntil([&] { return !copied.empty(); }));
    EXPECT_EQ(copied.front().second, QByteArray("12345678"));
    EXPECT_EQ(run({QStringLiteral("--service"), serviceName, QStringLiteral("--copydata"),
                   QStringLiteral("1"), big.fileName()}),
              3);
    EXPECT_EQ(run({QStringLiteral("--service"), serviceName, QStringLiteral("--copydata"),
                   QStringLiteral("1"), QStringLiteral("/nonexistent/file")}),
              1);
}

} // namespace

#include "TestMessageBus.moc"
