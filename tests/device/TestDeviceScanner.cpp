// The device scanner against the simulated mouse: arrivals and removals with
// their rows, the identity message, listing only when the node folder changed,
// and stopping while idle or while the UI thread does not answer.

#include "device/DeviceScanner.h"
#include "device/HidDevice.h"
#include "device/SyncReply.h"
#include "sim/Simulator.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tivrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs a DeviceScanner against a simulated mouse whose node folder lives in a temporary directory
// that HidDevice is pointed at. The scanner's sends and posts go into a MessageLog, which keeps a
// copy of the catalog row as it stood when each send was made, so tests can check that a row was
// filled or cleared before the UI thread was told. Timing claims rest on the scanner's pass and
// listing counters, compared before and after a quiet sleep. DebugCapture swaps the Qt message
// handler to collect debug lines. UiQueue stands in for a UI thread that answers sends through
// SyncReply, so stopping can be tested while a send is still waiting.
constexpr UINT kIdentity = 0xC123;
// Arrivals and removals come within about one pass; these bounds only catch hangs.
constexpr auto kGenerous = 5s;
// Upper bound for stop() to return. It is far below the 60 s pass interval that the stop tests
// use, so a stop that sat out the interval would fail.
constexpr auto kPrompt = 2s;

// Catalog rows the scanner is expected to fill. Arrival and removal messages carry the row in
// wParam, and the tests compare against these.
constexpr int kCableCommand = 4;
constexpr int kCableEvent = 5;
constexpr int kReceiverCommand = 6;
constexpr int kReceiverEvent = 7;

// Polls every 2 ms and returns false only once the deadline passes with done still false. done is
// checked before the clock, so a condition that already holds returns true even with a zero
// timeout.
bool waitUntil(const std::function<bool()>& done, Clock::duration timeout = kGenerous) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// sent tells a synchronous send from a post. Only sends get a row snapshot; posts keep a default
// row.
struct Message {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool sent = false;
    DeviceCatalogEntry row; // the row as the UI thread would read it while handling
};

// What the scanner sent and posted, with the row as it stood at send time.
class MessageLog {
public:
    // Keeps a reference to the catalog. In ScannerTest the catalog is declared before the log, so
    // it is built first and destroyed last.
    explicit MessageLog(const RuntimeCatalog& catalog) : m_catalog(catalog) {}

    LRESULT send(UINT msg, WPARAM wParam, LPARAM lParam) {
        // Copies the row named by wParam at the moment of the send and answers 0.
        add({msg, wParam, lParam, true, m_catalog.row(static_cast<int>(wParam))});
        return 0;
    }
    void post(UINT msg, WPARAM wParam, LPARAM lParam) { add({msg, wParam, lParam, false, {}}); }

    // Copies matches under the lock, so callers can iterate the result without holding the mutex.
    std::vector<Message> of(UINT msg) const {
        const std::lock_guard lock(m_mutex);
        std::vector<Message> found;
        std::copy_if(m_messages.begin(), m_messages.end(), std::back_inserter(found),
                     [msg](const Message& m) { return m.msg == msg; });
        return found;
    }
    std::size_t size() const {
        const std::lock_guard lock(m_mutex);
        return m_messages.size();
    }
    // A multiset keeps duplicates. A row that arrives twice counts twice, which the replug test
    // relies on.
    std::multiset<int> rows(UINT msg) const {
        std::multiset<int> rows;
        for (const Message& m : of(msg))
            rows.insert(static_cast<int>(m.wParam));
        return rows;
    }
    // Waits up to kGenerous for at least count messages of this kind in total, not count new ones.
    // The predicate is rechecked on each notify from add(), and the call returns false on timeout.
    bool waitFor(UINT msg, std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kGenerous, [&] {
            return static_cast<std::size_t>(
                       std::count_if(m_messages.begin(), m_messages.end(),
                                     [msg](const Message& m) { return m.msg == msg; })) >= count;
        });
    }

private:
    // Notifies under the lock so a waitFor() predicate always sees the appended message.
    void add(Message m) {
        const std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(m));
        m_changed.notify_all();
    }

    const RuntimeCatalog& m_catalog;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Message> m_messages;
};

// Collects the "tivrel" debug lines while alive.
class DebugCapture {
public:
    // Turns on the tivrel debug category and sets s_active before installing the handler, so lines
    // logged right after installation are not dropped.
    DebugCapture() {
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=true"));
        s_active = this;
        m_previous = qInstallMessageHandler(&DebugCapture::handle);
    }
    // Undoes the constructor in reverse order: the previous handler comes back before s_active is
    // cleared.
    ~DebugCapture() {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=false"));
    }
    QStringList lines() {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    // May run on the scanner thread, hence the mutex. Every message is kept whatever its type.
    // With no active capture, messages are dropped.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (DebugCapture* self = s_active) {
            const std::lock_guard lock(self->m_mutex);
            self->m_lines.append(message);
        }
    }
    // Atomic because handle() reads it from whichever thread logs.
    static inline std::atomic<DebugCapture*> s_active{nullptr};
    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex;
    QStringList m_lines;
};

class ScannerTest : public ::testing::Test {
protected:
    // The simulator builds its node tree in the temporary directory, and HidDevice reads from
    // there. A failed ASSERT here skips the test body.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::string error;
        ASSERT_TRUE(sim.start(dir.path().toStdString(), &error)) << error;
        HidDevice::SetDeviceRoot(dir.path());
    }
    // The scanner is released first, while the simulator and device root it reads are still in
    // place. The root is then cleared back to an empty string.
    void TearDown() override {
        scanner.reset();
        sim.stop();
        HidDevice::SetDeviceRoot(QString());
    }

    // Routes send to log.send and post to log.post, with only the identity message set. The
    // fixture owns the scanner, and the returned reference stays valid until TearDown or the next
    // call.
    DeviceScanner& startScanner(DeviceScannerOptions options = {}) {
        DeviceScannerMessages messages;
        messages.identity = kIdentity;
        scanner = std::make_unique<DeviceScanner>(
            catalog, messages, [this](UINT m, WPARAM w, LPARAM l) { return log.send(m, w, l); },
            [this](UINT m, WPARAM w, LPARAM l) { log.post(m, w, l); }, options);
        EXPECT_TRUE(scanner->start());
        return *scanner;
    }
    // Waits until `count` more passes are complete.
    bool waitPasses(std::uint64_t count) {
        // The target counts from the current total. For example, at 3 passes, waitPasses(5) waits
        // until passCount reaches 8.
        const std::uint64_t target = scanner->passCount() + count;
        return waitUntil([&] { return scanner->passCount() >= target; });
    }
    // Passes and listings made during a quiet time of several pass intervals.
    struct Quiet {
        std::uint64_t passes;
        std::uint64_t enumerations;
    };
    // Returns how much each counter grew over the sleep. A pass count of 4 before and 4 after
    // gives passes == 0.
    Quiet quietFor(std::chrono::milliseconds time = 600ms) {
        const std::uint64_t passes = scanner->passCount();
        const std::uint64_t enumerations = scanner->enumerationCount();
        std::this_thread::sleep_for(time);
        return {scanner->passCount() - passes, scanner->enumerationCount() - enumerations};
    }
    // The simulator answers "ok" on success; any other reply fails with the command shown. As with
    // any gtest ASSERT in a helper, only this helper returns, not the test.
    void simCommand(const std::string& line) { ASSERT_EQ(sim.command(line), "ok") << line; }

    // Declaration order matters: catalog precedes log, which references it, and scanner, declared
    // last, is destroyed first.
    QTemporaryDir dir;
    sim::Simulator sim;
    RuntimeCatalog catalog;
    MessageLog log{catalog};
    std::unique_ptr<DeviceScanner> scanner;
};

// --- Arrivals and removals -----------------------------------------------------------

// Nothing attached and nothing changing: after its first look the scanner sleeps.
TEST_F(ScannerTest, WithoutADeviceOnlyTheIdentityIsPostedOnceAndTheScannerSleeps) {
    // The single identity message is posted, not sent, with zero parameters. Two quiet seconds
    // with no pass while watching show the scanner sleeps. log.size() of 1 rules out any other
    // message.
    DeviceScanner& s = startScanner();
    ASSERT_TRUE(log.waitFor(kIdentity, 1));
    const Quiet quiet = quietFor(2s);
    EXPECT_EQ(quiet.passes, 0u);
    EXPECT_EQ(quiet.enumerations, 0u);
    EXPECT_TRUE(s.isWatching());
    ASSERT_EQ(log.size(), 1u);
    const Message identity = log.of(kIdentity).at(0);
    EXPECT_FALSE(identity.sent);
    EXPECT_EQ(identity.wParam, 0u);
    EXPECT_EQ(identity.lParam, 0);
    EXPECT_TRUE(catalog.presentRows().empty());
}

// plug is the simulator argument. The command interface's path must contain ids followed by "4",
// and the event interface's path ids followed by "3".
struct PathCase {
    const char* name;
    const char* plug;
    int commandRow;
    int eventRow;
    const char* ids;
};

// The name becomes the test suffix, e.g.
// Paths/ScannerArrival.FillsTheCommandAndEventRowsBeforeSending/Cable.
std::string pathCaseName(const ::testing::TestParamInfo<PathCase>& param) {
    return param.param.name;
}

class ScannerArrival : public ScannerTest, public ::testing::WithParamInterface<PathCase> {};

INSTANTIATE_TEST_SUITE_P(Paths, ScannerArrival,
                         ::testing::Values(PathCase{"Cable", "cable", kCableCommand, kCableEvent,
                                                    "#vid_320f&pid_222e&mi_01&col0"},
                                           PathCase{"Receiver", "receiver", kReceiverCommand,
                                                    kReceiverEvent,
                                                    "#vid_320f&pid_2261&mi_01&col0"}),
                         pathCaseName);

// The plug comes only after the identity has been posted, so the scanner has already made its
// first pass.
TEST_P(ScannerArrival, FillsTheCommandAndEventRowsBeforeSending) {
    const PathCase& p = GetParam();
    startScanner();
    ASSERT_TRUE(log.waitFor(kIdentity, 1));
    simCommand(std::string("plug mouse ") + p.plug);
    ASSERT_TRUE(log.waitFor(kScannerArrivalMessage, 2));
    quietFor();

    // Exactly one arrival per row, with no repeats during the quiet time.
    EXPECT_EQ(log.rows(kScannerArrivalMessage), (std::multiset<int>{p.commandRow, p.eventRow}));
    for (const Message& m : log.of(kScannerArrivalMessage)) {
        SCOPED_TRACE(m.wParam);
        const bool command = static_cast<int>(m.wParam) == p.commandRow;
        EXPECT_TRUE(m.sent);
        EXPECT_EQ(m.lParam, 0);
        // The snapshot was taken at send time, so these checks prove the row was present, named an
        // existing path and matched the catalog before the UI was told.
        EXPECT_EQ(m.row.present, 1);
        EXPECT_TRUE(
            m.row.devicePath.contains(QLatin1String(p.ids) + QLatin1String(command ? "4" : "3")))
            << m.row.devicePath.toStdString();
        EXPECT_TRUE(HidDevice::PathPresent(m.row.devicePath));
        EXPECT_EQ(catalog.devicePath(static_cast<int>(m.wParam)), m.row.devicePath);
    }
    EXPECT_EQ(catalog.presentRows().size(), 2u);
    EXPECT_TRUE(log.of(kScannerRemovalMessage).empty());
    EXPECT_EQ(log.of(kIdentity).size(), 1u);
}

// The cable is plugged before start and found on the first pass; the receiver arrives later. The
// vector check needs presentRows() in ascending row order 4, 5, 6, 7.
TEST_F(ScannerTest, CableAndReceiverTogetherFillAllFourMouseRows) {
    simCommand("plug mouse cable");
    startScanner();
    ASSERT_TRUE(log.waitFor(kScannerArrivalMessage, 2));
    simCommand("plug mouse receiver");
    ASSERT_TRUE(log.waitFor(kScannerArrivalMessage, 4));
    quietFor();

    EXPECT_EQ(log.rows(kScannerArrivalMessage),
              (std::multiset<int>{kCableCommand, kCableEvent, kReceiverCommand, kReceiverEvent}));
    std::vector<int> present;
    for (const auto& [row, path] : catalog.presentRows())
        present.push_back(row);
    EXPECT_EQ(present,
              (std::vector<int>{kCableCommand, kCableEvent, kReceiverCommand, kReceiverEvent}));
}

// Removal snapshots must be free rows, so each row is cleared before its removal is sent.
TEST_F(ScannerTest, UnplugClearsTheRowsBeforeSendingAndTheyFillAgain) {
    startScanner();
    simCommand("plug mouse cable");
    ASSERT_TRUE(log.waitFor(kScannerArrivalMessage, 2));

    simCommand("unplug mouse cable");
    ASSERT_TRUE(log.waitFor(kScannerRemovalMessage, 2));
    EXPECT_EQ(log.rows(kScannerRemovalMessage), (std::multiset<int>{kCableCommand, kCableEvent}));
    for (const Message& m : log.of(kScannerRemovalMessage)) {
        EXPECT_TRUE(m.sent);
        EXPECT_EQ(m.lParam, 0);
        EXPECT_TRUE(m.row.isFree());
    }
    EXPECT_TRUE(catalog.presentRows().empty());

    simCommand("plug mouse cable");
    ASSERT_TRUE(log.waitFor(kScannerArrivalMessage, 4));
    // Across both plugs each cable row appears twice, hence the duplicated multiset.
    EXPECT_EQ(log.rows(kScannerArrivalMessage),
              (std::multiset<int>{kCableCommand, kCableCommand, kCableEvent, kCableEvent}));
}

// --- Listing only when something changed ---------------------------------------------

TEST_F(ScannerTest, ListsOnlyWhenTheNodeFolderChanged) {
    DeviceScanner& s = startScanner();
    ASSERT_TRUE(waitUntil([&] { return s.passCount() >= 1; }));
    EXPECT_TRUE(s.isWatching());
    // The first quietFor lets changes settle. The second demands no pass and no listing, and the
    // total listing count is returned for comparison.
    const auto steady = [&](std::chrono::milliseconds time) {
        quietFor(); // the changes settle
        const Quiet quiet = quietFor(time);
        EXPECT_EQ(quiet.enumerations, 0u);
        EXPECT_EQ(quiet.passes, 0u);
        return s.enumerationCount();
    };
    // The plug and the unplug each push the listing count strictly higher. Arrivals stay at 2, so
    // a removal announces no new arrival.
    const std::uint64_t idle = steady(2s); // no device: not one listing in 2 s
    EXPECT_GE(idle, 1u);                   // the first pass lists once

    simCommand("plug mouse cable");
    ASSERT_TRUE(log.waitFor(kScannerArrivalMessage, 2));
    const std::uint64_t attached = steady(600ms);
    EXPECT_GT(attached, idle);

    simCommand("unplug mouse cable");
    ASSERT_TRUE(log.waitFor(kScannerRemovalMessage, 2));
    EXPECT_GT(steady(600ms), attached);
    EXPECT_EQ(log.of(kScannerArrivalMessage).size(), 2u);
}

// The pass interval only bounds the wait for a plug's burst of node changes to
// settle: once the nodes are quiet the plug is listed, not an interval later.
TEST_F(ScannerTest, APlugIsListedOnceItsNodesAreQuietNotAnIntervalLater) {
    DeviceScannerOptions options;
    // With a 60 s interval, an arrival inside kGenerous (5 s) shows the plug is listed without
    // waiting out the interval.
    options.passInterval = 60s;
    DeviceScanner& s = startScanner(options);
    ASSERT_TRUE(waitUntil([&] { return s.isWatching() && s.passCount() >= 1; }));
    simCommand("plug mouse cable");
    ASSERT_TRUE(log.waitFor(kScannerArrivalMessage, 2)); // well inside the minute
    EXPECT_EQ(log.rows(kScannerArrivalMessage), (std::multiset<int>{kCableCommand, kCableEvent}));
}

TEST_F(ScannerTest, WithoutTheWatchEveryPassListsAndNoPathIsTakenTwice) {
    simCommand("plug mouse cable");
    DeviceScannerOptions options;
    // Without watching, each pass lists. Five passes must add at least four listings, yet the same
    // paths never produce a second pair of arrivals.
    options.watchNodes = false;
    DeviceScanner& s = startScanner(options);
    ASSERT_TRUE(log.waitFor(kScannerArrivalMessage, 2));
    const std::uint64_t before = s.enumerationCount();
    ASSERT_TRUE(waitPasses(5));
    EXPECT_GE(s.enumerationCount(), before + 4);
    EXPECT_FALSE(s.isWatching());
    EXPECT_EQ(log.of(kScannerArrivalMessage).size(), 2u);
}

TEST_F(ScannerTest, WatchesTheNodeFolderOnceItExists) {
    // With no dev/ folder, passes keep listing and nothing is watched. Creating dev/ must switch
    // watching on, after which quiet periods list nothing.
    QTemporaryDir bare; // no dev/ yet: nothing to watch, so every pass lists
    HidDevice::SetDeviceRoot(bare.path());
    DeviceScanner& s = startScanner();
    ASSERT_TRUE(waitPasses(4));
    EXPECT_FALSE(s.isWatching());
    const std::uint64_t unwatched = s.enumerationCount();
    ASSERT_TRUE(waitPasses(3));
    EXPECT_GE(s.enumerationCount(), unwatched + 2);

    std::filesystem::create_directory(bare.path().toStdString() + "/dev");
    ASSERT_TRUE(waitUntil([&] { return s.isWatching(); }));
    quietFor();
    EXPECT_EQ(quietFor().enumerations, 0u);
}

TEST_F(ScannerTest, RetriesAnInterfaceThatCouldNotBeOpenedThoughNothingChanged) {
    namespace fs = std::filesystem;
    // hidraw1 becomes a symlink to a regular file, so opening it fails. Listings keep coming with
    // no arrival. Renaming the socket onto the link target then makes it openable without touching
    // dev/, and a single retry must pick it up.
    simCommand("plug mouse cable");
    // hidraw1 (interface 1) points outside the node folder at something that is not
    // a device; making it one later changes nothing the watch sees.
    const fs::path root = dir.path().toStdString();
    fs::create_directory(root / "aside");
    fs::rename(root / "dev/hidraw1", root / "aside/socket");
    std::ofstream(root / "aside/node") << "not a device";
    fs::create_symlink(root / "aside/node", root / "dev/hidraw1");

    DeviceScanner& s = startScanner();
    ASSERT_TRUE(waitUntil([&] { return s.isWatching(); }));
    const std::uint64_t failing = s.enumerationCount();
    ASSERT_TRUE(waitUntil([&] { return s.enumerationCount() >= failing + 2; }));
    EXPECT_TRUE(log.of(kScannerArrivalMessage).empty());

    fs::rename(root / "aside/socket", root / "aside/node");
    ASSERT_TRUE(log.waitFor(kScannerArrivalMessage, 2));
    EXPECT_EQ(log.rows(kScannerArrivalMessage), (std::multiset<int>{kCableCommand, kCableEvent}));
    quietFor();
    // After the successful open, retries stop: 1.5 s passes with no listing.
    EXPECT_EQ(quietFor(1500ms).enumerations, 0u); // longer than the longest retry delay
    fs::remove(root / "dev/hidraw1");
}

// --- Stopping ------------------------------------------------------------------------

TEST_F(ScannerTest, StopEndsTheWaitBetweenPassesAtOnceAndAllowsARestart) {
    // Held for the whole test so the stop's debug output is captured.
    DebugCapture debug;
    DeviceScannerOptions options;
    options.passInterval = 60s; // a plain sleep would hold stop() for a minute
    DeviceScanner& s = startScanner(options);
    ASSERT_TRUE(waitUntil([&] { return s.passCount() >= 1; }));
    // Gives the thread time to be inside its wait between passes before stop() is timed.
    std::this_thread::sleep_for(20ms);

    const auto before = Clock::now();
    s.stop();
    EXPECT_LT(Clock::now() - before, kPrompt);
    EXPECT_FALSE(s.isRunning());
    // The expected debug line must have been logged by stop().
    EXPECT_TRUE(debug.lines().contains(QStringLiteral("抓取设备线程设定退出")));
    s.stop(); // harmless twice

    // A stopped scanner starts again, and a second start() while running is refused. The identity
    // total reaching 2 shows a new thread posted it again.
    ASSERT_TRUE(s.start());
    EXPECT_FALSE(s.start());                // already running
    ASSERT_TRUE(log.waitFor(kIdentity, 2)); // once per thread
}

// The owner's send: queue the message for a pretend UI thread and wait for its
// answer, or for the stop event.
struct PendingMessage {
    // reply is shared between the queue entry and the sender blocked on it.
    UINT msg;
    WPARAM wParam;
    std::shared_ptr<SyncReply> reply;
};

class UiQueue {
public:
    // Queues the message and blocks until the reply completes or the stop event fires. value_or(0)
    // answers 0 when the wait ends without a value.
    LRESULT send(UINT msg, WPARAM wParam, const StopEvent& stop) {
        auto reply = std::make_shared<SyncReply>();
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back({msg, wParam, reply});
            m_changed.notify_all();
        }
        return reply->wait(stop).value_or(0);
    }
    // Entries are never removed, so count is a running total and indices stay stable for at().
    bool waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kGenerous, [&] { return m_queue.size() >= count; });
    }
    PendingMessage at(std::size_t index) {
        const std::lock_guard lock(m_mutex);
        return m_queue.at(index);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PendingMessage> m_queue;
};

// The scanner is built directly so sends go to the UiQueue; posts are dropped. The first arrival
// is answered with 1 and the second is left pending. stop() must return promptly, leave the
// answered reply intact and mark the pending one abandoned.
TEST_F(ScannerTest, StopFromTheUiThreadWhileTheScannerWaitsInSendDoesNotDeadlock) {
    UiQueue ui;
    DeviceScannerMessages messages;
    messages.identity = kIdentity;
    DeviceScanner s(
        catalog, messages, [&](UINT m, WPARAM w, LPARAM) { return ui.send(m, w, s.stopEvent()); },
        [](UINT, WPARAM, LPARAM) {});
    simCommand("plug mouse cable");
    ASSERT_TRUE(s.start());

    // The UI thread answers the first arrival, then is busy stopping the scanner
    // while the second arrival waits for it.
    ASSERT_TRUE(ui.waitFor(1));
    const PendingMessage first = ui.at(0);
    EXPECT_EQ(first.msg, kScannerArrivalMessage);
    EXPECT_TRUE(catalog.isPresent(static_cast<int>(first.wParam)));
    first.reply->complete(1);
    ASSERT_TRUE(ui.waitFor(2));

    const auto before = Clock::now();
    s.stop();
    EXPECT_LT(Clock::now() - before, kPrompt);
    EXPECT_FALSE(s.isRunning());
    EXPECT_FALSE(first.reply->abandoned());
    EXPECT_TRUE(ui.at(1).reply->abandoned());
}

} // namespace
} // namespace tivrel
