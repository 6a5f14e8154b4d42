// Registered messages: the registry, the groups and their order, the plain numbers, what
// other programs may post, and the program's bus service end to end.

#include "platform/MessageBusClient.h"
#include "platform/MessageBusService.h"
#include "platform/RegisteredMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <future>
#include <set>

using namespace tivrel;

namespace {

const std::string_view kPeerNames[] = {
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}",
    "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}", "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}",
    "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}"};

class RegisteredMessagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterIdentityMessage();
        RegisterPeerMessages();
    }
};

TEST_F(RegisteredMessagesTest, SameNameSameNumberInRange) {
    const UINT a = RegisterWindowMessage("TestRegistered_A");
    const UINT b = RegisterWindowMessage("TestRegistered_B");
    EXPECT_EQ(RegisterWindowMessage("TestRegistered_A"), a);
    EXPECT_NE(a, b);
    for (UINT n : {a, b}) {
        EXPECT_GE(n, kFirstRegisteredMessage);
        EXPECT_LE(n, kLastRegisteredMessage);
    }
    EXPECT_EQ(FindRegisteredMessage("TestRegistered_A"), a);
    EXPECT_EQ(FindRegisteredMessage("TestRegistered_Never"), 0u);
    EXPECT_EQ(RegisteredMessageName(b), "TestRegistered_B");
    EXPECT_EQ(RegisteredMessageName(3090), "");
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    // Names are taken as written.
    EXPECT_NE(RegisterWindowMessage("testregistered_a"), a);
}

TEST_F(RegisteredMessagesTest, RegistryIsThreadSafe) {
    std::vector<std::future<std::vector<UINT>>> workers;
    for (int t = 0; t < 4; ++t) {
        workers.push_back(std::async(std::launch::async, [] {
            std::vector<UINT> numbers;
            for (int i = 0; i < 200; ++i)
                numbers.push_back(RegisterWindowMessage("TestThreaded_" + std::to_string(i)));
            return numbers;
        }));
    }
    const std::vector<UINT> first = workers[0].get();
    for (std::size_t t = 1; t < workers.size(); ++t)
        EXPECT_EQ(workers[t].get(), first);
    EXPECT_EQ(std::set<UINT>(first.begin(), first.end()).size(), first.size());
}

TEST_F(RegisteredMessagesTest, TableHoldsTheGroupsInOrder) {
    const struct {
        MessageGroup group;
        int registrations;
    } groups[] = {{MessageGroup::Identity, 1},
                  {MessageGroup::Peer, 5},
                  {MessageGroup::InputHook, 20},
                  {MessageGroup::GameEvent, 4}};
    std::size_t row = 0;
    for (const auto& g : groups) {
        for (int i = 0; i < g.registrations; ++i, ++row) {
            ASSERT_LT(row, kRegisteredMessageRows.size());
            EXPECT_EQ(kRegisteredMessageRows[row].group, g.group) << row;
        }
    }
    EXPECT_EQ(row, kRegisteredMessageRows.size());

    EXPECT_EQ(kRegisteredMessageRows[0].name, "Dorezed A-20D Ivida");
    for (std::size_t i = 0; i < std::size(kPeerNames); ++i)
        EXPECT_EQ(kRegisteredMessageRows[1 + i].name, kPeerNames[i]);
    EXPECT_EQ(kRegisteredMessageRows[6].name, "WM_HOOK_KEY_SINGLEKEY_MSG");
    EXPECT_EQ(kRegisteredMessageRows[25].name, "UWM_MOUSEMOVE_USER_MSG");
    EXPECT_EQ(kRegisteredMessageRows[26].name, "Game_Start");
    EXPECT_EQ(kRegisteredMessageRows[29].name, "Game_Death");
}

TEST_F(RegisteredMessagesTest, EveryVariableHoldsItsNamesNumber) {
    std::set<std::string_view> names;
    for (const RegisteredMessageRow& row : kRegisteredMessageRows) {
        names.insert(row.name);
        EXPECT_NE(*row.variable, 0u) << row.name;
        EXPECT_EQ(*row.variable, FindRegisteredMessage(row.name)) << row.name;
        EXPECT_EQ(RegisteredMessageName(*row.variable), row.name);
    }
    EXPECT_EQ(names.size(), 29u); // 30 registrations of 29 names
    EXPECT_EQ(UWM_MOUSERBUTTONDOWN_USER_MSG2, UWM_MOUSERBUTTONDOWN_USER_MSG);

    // Within a group the numbers follow the registration order.
    EXPECT_LT(g_uMsgInstallerReport, g_uMsgLightControlNotice);
    EXPECT_LT(g_uMsgLightControlNotice, g_uMsgLightControlSwitch);
    EXPECT_LT(g_uMsgLightControlSwitch, g_uMsgServiceToolRequest);
    EXPECT_LT(g_uMsgServiceToolRequest, g_uMsgAudioRecorder);
    EXPECT_LT(WM_HOOK_KEY_SINGLEKEY_MSG, UWM_MOUSEMOVE_USER_MSG);
    EXPECT_LT(g_uMsgGameStart, g_uMsgGameDeath);
    // The hook and game names existed before main().
    EXPECT_LT(g_uMsgGameDeath, g_uMsgProductIdentity);
}

TEST_F(RegisteredMessagesTest, AudioRecorderNameIsTheEbeOne) {
    EXPECT_EQ(RegisteredMessageName(g_uMsgAudioRecorder), "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}");
    EXPECT_EQ(FindRegisteredMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF19}"), 0u);
    std::set<UINT> peers = {g_uMsgInstallerReport, g_uMsgLightControlNotice,
                            g_uMsgLightControlSwitch, g_uMsgServiceToolRequest,
                            g_uMsgAudioRecorder};
    EXPECT_EQ(peers.size(), 5u);
}

TEST_F(RegisteredMessagesTest, PlainNumbersStayOutsideTheRegisteredRange) {
    const std::pair<UINT, UINT> plain[] = {{kMsgDeviceArrival, 3090},
                                           {kMsgDeviceRemoval, 3091},
                                           {kMsgShowDeviceItem, 3331},
                                           {kMsgLanguageChange, 3089},
                                           {kMsgClearUpdateBadge, 3094},
                                           {kMsgScreenStrokeBegin, 1012},
                                           {kMsgScreenStrokeEnd, 1013},
                                           {kMsgCaptureHook, 1054},
                                           {kMsgMenuCommand, 1145},
                                           {kMsgTrayCallback, 1025},
                                           {kMsgCopyData, 74}};
    for (auto [constant, number] : plain) {
        EXPECT_EQ(constant, number);
        EXPECT_LT(constant, kFirstRegisteredMessage);
        EXPECT_EQ(FindRegisteredMessageRow(constant), nullptr);
    }
}

TEST_F(RegisteredMessagesTest, GateHoldsBackHookAndGameMessagesOnly) {
    const struct {
        UINT message;
        bool gated;
    } cases[] = {{g_uMsgProductIdentity, false},    {g_uMsgInstallerReport, false},
                 {g_uMsgLightControlSwitch, false}, {g_uMsgServiceToolRequest, false},
                 {WM_HOOK_KEY_SINGLEKEY_MSG, true}, {UWM_MOUSEMOVE_USER_MSG, true},
                 {g_uMsgGameStart, true},           {g_uMsgGameDeath, true},
                 {kMsgDeviceArrival, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsGatedMessage(c.message), c.gated) << c.message;
        EXPECT_TRUE(AdmitsIncoming(c.message, true)) << c.message;
        EXPECT_EQ(AdmitsIncoming(c.message, false), !c.gated) << c.message;
    }
    DeviceMessageGate gate;
    EXPECT_TRUE(gate.isOpen());
    gate.setOpen(false);
    EXPECT_FALSE(gate.isOpen());
}

TEST_F(RegisteredMessagesTest, WhatOtherProgramsMayPost) {
    RegisterWindowMessage("TestRegistered_NotForOthers");
    const struct {
        std::string_view name;
        BusVerdict gateOpen;
        BusVerdict gateClosed;
    } cases[] = {
        {"Dorezed A-20D Ivida", BusVerdict::Accept, BusVerdict::Accept},
        {kPeerNames[0], BusVerdict::Accept, BusVerdict::Accept},
        {kPeerNames[1], BusVerdict::Refuse, BusVerdict::Refuse},
        {kPeerNames[2], BusVerdict::Accept, BusVerdict::Accept},
        {kPeerNames[3], BusVerdict::Accept, BusVerdict::Accept},
        {kPeerNames[4], BusVerdict::Refuse, BusVerdict::Refuse},
        {"WM_HOOK_KEY_SINGLEKEY_MSG", BusVerdict::Refuse, BusVerdict::Refuse},
        {"WM_HOOK_KEY_MSMACRO_MSG", BusVerdict::Refuse, BusVerdict::Refuse},
        {"UWM_MOUSERBUTTONDOWN_USER_MSG", BusVerdict::Refuse, BusVerdict::Refuse},
        {"Game_Start", BusVerdict::Accept, BusVerdict::Ignore},
        {"Game_End", BusVerdict::Accept, BusVerdict::Ignore},
        {"Game_Kill", BusVerdict::Accept, BusVerdict::Ignore},
        {"Game_Death", BusVerdict::Accept, BusVerdict::Ignore},
        {"TestRegistered_NotForOthers", BusVerdict::Refuse, BusVerdict::Refuse},
        {"game_start", BusVerdict::Unknown, BusVerdict::Unknown},
        {"", BusVerdict::Unknown, BusVerdict::Unknown},
    };
    DeviceMessageGate gate;
    const RegisteredMessagePolicy policy(gate);
    for (const auto& c : cases) {
        gate.setOpen(true);
        const BusAdmission open = policy.admitMessage(c.name);
        gate.setOpen(false);
        const BusAdmission closed = policy.admitMessage(c.name);
        EXPECT_EQ(open.verdict, c.gateOpen) << c.name;
        EXPECT_EQ(closed.verdict, c.gateClosed) << c.name;
        if (open.verdict == BusVerdict::Accept)
            EXPECT_EQ(open.message, FindRegisteredMessage(c.name)) << c.name;
        else
            EXPECT_FALSE(open.reason.isEmpty()) << c.name;
    }
}

TEST_F(RegisteredMessagesTest, CopyDataBlocksFitTheirBuffers) {
    const struct {
        quint64 kind;
        qsizetype size;
        BusVerdict verdict;
    } cases[] = {
        {kCopyDataSpectrum, 2000, BusVerdict::Accept},
        {kCopyDataSpectrum, 4, BusVerdict::Accept},
        {kCopyDataSpectrum, 2001, BusVerdict::Refuse},
        {kCopyDataSpectrum, 0, BusVerdict::Refuse},
        {kCopyDataColourSync, 24, BusVerdict::Accept},
        {kCopyDataColourSync, 25, BusVerdict::Refuse},
        {kCopyDataServiceReport, 1024, BusVerdict::Unknown}, // only sent by this program
        {kCopyDataStyleColour, 40, BusVerdict::Unknown},
        {3, 4, BusVerdict::Unknown},
    };
    DeviceMessageGate gate;
    const RegisteredMessagePolicy policy(gate);
    for (const auto& c : cases)
        EXPECT_EQ(policy.admitCopyData(c.kind, c.size).verdict, c.verdict)
            << c.kind << " " << c.size;
    gate.setOpen(false);
    EXPECT_EQ(policy.admitCopyData(kCopyDataSpectrum, 2000).verdict, BusVerdict::Ignore);
    EXPECT_EQ(policy.admitCopyData(kCopyDataSpectrum, 2001).verdict, BusVerdict::Refuse);
}

// ---- The program's service on the session bus, with the real rules.

template <typename Pred> bool spinUntil(Pred done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

template <typename F> auto callAside(F call) {
    auto future = std::async(std::launch::async, call);
    spinUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return future.get();
}

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Posted&) const = default;
};

class BroadcastListener : public QObject {
    Q_OBJECT
public slots:
    void onBroadcast(const QString& name, uint wParam, qlonglong lParam) {
        seen.push_back({name.toStdString(), wParam, lParam});
    }

public:
    struct Seen {
        std::string name;
        uint wParam;
        qlonglong lParam;
    };
    std::vector<Seen> seen;
};

class ProgramBusTest : public RegisteredMessagesTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus";
        static int counter = 0;
        serviceName = QStringLiteral("org.tivrel.Test.Program.P%1.N%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(++counter);
        serviceConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                          serviceName + QStringLiteral(".svc"));
        peerConnection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                       serviceName + QStringLiteral(".peer"));
        service = std::make_unique<MessageBusService>(policy, serviceName, serviceConnection);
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

    BusCallResult post(std::string_view name, WPARAM w, LPARAM l) {
        MessageBusClient client(peerConnection);
        const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        return callAside([&] { return client.postMessage(serviceName, n, w, l); });
    }

    DeviceMessageGate gate;
    RegisteredMessagePolicy policy{gate};
    QString serviceName;
    QDBusConnection serviceConnection{QString()};
    QDBusConnection peerConnection{QString()};
    std::unique_ptr<MessageBusService> service;
    std::vector<Posted> posted;
    std::vector<std::pair<quint64, QByteArray>> copied;
};

TEST_F(ProgramBusTest, OtherProgramsReachTheMainWindowByName) {
    const struct {
        std::string_view name;
        WPARAM w;
        LPARAM l;
        UINT* number;
    } cases[] = {{"Game_Start", 2, 0x105, &g_uMsgGameStart},
                 {kPeerNames[2], 1, 0, &g_uMsgLightControlSwitch},
                 {"Dorezed A-20D Ivida", 0, 1, &g_uMsgProductIdentity},
                 {kPeerNames[0], 4, 55, &g_uMsgInstallerReport}};
    std::vector<Posted> expected;
    for (const auto& c : cases) {
        const BusCallResult r = post(c.name, c.w, c.l);
        EXPECT_TRUE(r.ok && r.delivered) << c.name << ": " << r.errorText.toStdString();
        expected.push_back({*c.number, c.w, c.l});
    }
    ASSERT_TRUE(spinUntil([&] { return posted.size() == expected.size(); }));
    EXPECT_EQ(posted, expected);
}

TEST_F(ProgramBusTest, OwnMessagesAndUnknownNamesAreRefused) {
    const struct {
        std::string_view name;
        QString error;
    } cases[] = {{kPeerNames[1], kBusErrorRefused},
                 {kPeerNames[4], kBusErrorRefused},
                 {"WM_HOOK_KEY_SINGLEKEY_MSG", kBusErrorRefused},
                 {"Game_Pause", kBusErrorUnknownMessage}};
    for (const auto& c : cases)
        EXPECT_EQ(post(c.name, 1, 1).errorName, c.error) << c.name;

    gate.setOpen(false); // suspending: game events are taken but not acted on
    const BusCallResult r = post("Game_Kill", 1, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.delivered);
    EXPECT_TRUE(post(kPeerNames[2], 1, 1).delivered); // peer messages pass at all times
    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, g_uMsgLightControlSwitch);
}

TEST_F(ProgramBusTest, MusicBlocksAreBoundedByTheirBuffers) {
    MessageBusClient client(peerConnection);
    const QByteArray spectrum(kSpectrumBlockBytes, '\x01');
    const QByteArray oversized(kSpectrumBlockBytes + 4, '\x02');
    EXPECT_EQ(callAside([&] {
                  return client.copyData(serviceName, kCopyDataSpectrum, oversized);
              }).errorName,
              kBusErrorRefused);
    EXPECT_EQ(callAside([&] {
                  return client.copyData(serviceName, kCopyDataColourSync, QByteArray(25, 'x'));
              }).errorName,
              kBusErrorRefused);
    EXPECT_TRUE(
        callAside([&] { return client.copyData(serviceName, kCopyDataSpectrum, spectrum); }).ok);
    ASSERT_TRUE(spinUntil([&] { return !copied.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].first, kCopyDataSpectrum);
    EXPECT_EQ(copied[0].second, spectrum);
}

TEST_F(ProgramBusTest, SecondCopyAsksTheRunningOneToShowItself) {
    EXPECT_TRUE(callAside([&] { return NotifyRunningInstance(serviceName, peerConnection); }));
    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted[0], (Posted{g_uMsgProductIdentity, 0, 1}));

    const QString absent = serviceName + QStringLiteral(".Absent");
    EXPECT_FALSE(callAside([&] { return NotifyRunningInstance(absent, peerConnection); }));
}

TEST_F(ProgramBusTest, LightingControlAnnouncementIsBroadcast) {
    BroadcastListener listener;
    ASSERT_TRUE(peerConnection.connect(serviceName, busObjectPath(serviceName), serviceName,
                                       kBusSignalBroadcast, &listener,
                                       SLOT(onBroadcast(QString, uint, qlonglong))));
    callAside([&] { return MessageBusClient(peerConnection).isServiceRunning(serviceName); });
    EXPECT_TRUE(BroadcastRegisteredMessage(*service, g_uMsgLightControlNotice, 1, 1));
    EXPECT_FALSE(BroadcastRegisteredMessage(*service, kMsgDeviceArrival, 1, 1)); // no name
    ASSERT_TRUE(spinUntil([&] { return !listener.seen.empty(); }));
    EXPECT_EQ(listener.seen[0].name, kPeerNames[1]);
    EXPECT_EQ(listener.seen[0].wParam, 1u);
    EXPECT_EQ(listener.seen[0].lParam, 1);
}

} // namespace

#include "TestRegisteredMessages.moc"
