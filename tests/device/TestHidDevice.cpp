/*
 * Exercises HidDevice against a fake hidraw tree that SetUp installs as the static device root.
 * Each test builds nodes with FakeHidTree and then checks enumeration, path parsing, opening,
 * capabilities, reads, writes and shutdown. A node's descriptor decides how many paths it yields
 * and which report ids a handle accepts. The node side can push input reports, echo writes through
 * a handler and record what was written. Tests that push first wait until the opened handle is
 * registered as a client, and threaded tests sleep briefly so that a read is already blocking
 * before Close or destruction ends it.
 */
#include "device/HidDevice.h"

#include "FakeHidDescriptors.h"
#include "FakeHidTree.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using fakehid::NodeSetup;
using fakehid::Report;

namespace {

using Clock = std::chrono::steady_clock;

// Cable and receiver differ only in productId, which is what the paths and ParsePath results are
// checked against.
constexpr WORD kVendor = 0x320F;
constexpr WORD kCable = 0x222E;
constexpr WORD kReceiver = 0x2261;

// Builds a node on interface 1 whose descriptor has four top-level collections, so Enumerate
// yields four paths for it, col01 to col04.
NodeSetup mouseSetup(WORD pid) {
    NodeSetup s;
    s.vendorId = kVendor;
    s.productId = pid;
    s.interfaceNumber = 1;
    s.descriptor = fakehid::mouseInterface1();
    return s;
}

// Byte 0 is report id 0x04, the only id the col04 tests show Write and Read accepting. Byte 1 is a
// tag the tests use to tell replies apart.
Report commandReport(BYTE tag) {
    Report r(64, 0);
    r[0] = 0x04;
    r[1] = tag;
    return r;
}

class HidDeviceTest : public ::testing::Test {
protected:
    // Pointing the static root at the temporary tree makes Enumerate, Open and PathPresent look
    // there; TearDown resets it so one tree cannot leak into the next test.
    void SetUp() override {
        ASSERT_TRUE(tree.valid());
        HidDevice::SetDeviceRoot(tree.root());
    }
    void TearDown() override { HidDevice::SetDeviceRoot(QString()); }

    // Node file path, a '#', then the id part; for example, node 0 with
    // "vid_320f&pid_222e&mi_01&col04".
    QString path(int node, const char* rest) const {
        return tree.nodePath(node) + QLatin1Char('#') + QLatin1String(rest);
    }
    // Opens the command collection of a mouse at node 0 for reading and writing.
    void openCommand(HidDevice& hid) {
        tree.addNode(0, mouseSetup(kCable));
        // A fatal assertion in a helper only leaves the helper, so the calling test carries on
        // after a failed open.
        ASSERT_TRUE(hid.Open(path(0, "vid_320f&pid_222e&mi_01&col04"), true, true, true, false))
            << hid.LastError().toStdString();
    }

    fakehid::FakeHidTree tree;
};

// Nodes 0 and 1 give one path per collection. Node 2 has a single collection, so its path has no
// col part. Node 3 is not USB and shows mi_00, while a NodeSetup left at its default elsewhere
// shows mi_01.
TEST_F(HidDeviceTest, EnumeratesOnePathPerTopLevelCollection) {
    tree.addNode(0, mouseSetup(kCable));
    tree.addNode(1, mouseSetup(kReceiver));
    NodeSetup other;
    other.vendorId = 0x046D;
    other.productId = 0xC52B;
    other.interfaceNumber = 2;
    other.descriptor = fakehid::plainMouse();
    tree.addNode(2, other);
    NodeSetup virtualSetup;
    virtualSetup.vendorId = 0x1234;
    virtualSetup.productId = 0x5678;
    virtualSetup.usb = false;
    virtualSetup.descriptor = fakehid::valueRange();
    tree.addNode(3, virtualSetup);

    HidDevice hid;
    ASSERT_TRUE(hid.Enumerate()) << hid.LastError().toStdString();
    const QStringList expected = {
        path(0, "vid_320f&pid_222e&mi_01&col01"), path(0, "vid_320f&pid_222e&mi_01&col02"),
        path(0, "vid_320f&pid_222e&mi_01&col03"), path(0, "vid_320f&pid_222e&mi_01&col04"),
        path(1, "vid_320f&pid_2261&mi_01&col01"), path(1, "vid_320f&pid_2261&mi_01&col02"),
        path(1, "vid_320f&pid_2261&mi_01&col03"), path(1, "vid_320f&pid_2261&mi_01&col04"),
        path(2, "vid_046d&pid_c52b&mi_02"),       path(3, "vid_1234&pid_5678&mi_00"),
    };
    EXPECT_EQ(hid.Paths(), expected);
    EXPECT_EQ(hid.PathCount(), expected.size());

    QStringList iterated;
    // NextPath walks the same list with an internal cursor and keeps returning an empty string
    // once it runs out.
    for (QString p = hid.NextPath(); !p.isEmpty(); p = hid.NextPath())
        iterated.push_back(p);
    EXPECT_EQ(iterated, expected);
    EXPECT_TRUE(hid.NextPath().isEmpty());

    // expected[7] is node 1's col04 path: vid 0x320F, pid 0x2261, interface 1, collection 4.
    const HidPathInfo receiver = HidDevice::ParsePath(expected[7]);
    EXPECT_EQ(receiver.vendorId, kVendor);
    EXPECT_EQ(receiver.productId, kReceiver);
    EXPECT_EQ(receiver.interfaceNumber, 1u);
    EXPECT_EQ(receiver.collectionNumber, 4u);

    hid.FreePaths();
    EXPECT_EQ(hid.PathCount(), 0);
    EXPECT_TRUE(hid.NextPath().isEmpty());
}

// Zero ids are left out of the path, leaving "&mi_03" with its leading '&', and ParsePath reads
// the absent parts back as 0.
TEST_F(HidDeviceTest, NodesWithoutIdsLeaveThemOutOfThePath) {
    NodeSetup bare;
    bare.vendorId = 0;
    bare.productId = 0;
    bare.interfaceNumber = 3;
    bare.descriptor = fakehid::valueRange();
    tree.addNode(0, bare);
    HidDevice hid;
    ASSERT_TRUE(hid.Enumerate());
    ASSERT_EQ(hid.PathCount(), 1);
    const QString p = hid.NextPath();
    EXPECT_EQ(p, path(0, "&mi_03"));
    const HidPathInfo info = HidDevice::ParsePath(p);
    EXPECT_EQ(info.vendorId, 0);
    EXPECT_EQ(info.productId, 0);
    EXPECT_EQ(info.interfaceNumber, 3u);
    EXPECT_EQ(info.collectionNumber, 0u);
}

// Nodes are added in reverse and must come back in numeric order, so node 10 follows node 9 rather
// than node 1 as a text sort would place it.
TEST_F(HidDeviceTest, ManyNodesEnumerateInNumericOrderWithoutLoss) {
    constexpr int kNodes = 20;
    NodeSetup setup;
    setup.vendorId = 0x1111;
    setup.descriptor = fakehid::plainMouse();
    for (int n = kNodes - 1; n >= 0; --n) {
        setup.productId = static_cast<WORD>(n);
        tree.addNode(n, setup);
    }
    HidDevice hid;
    ASSERT_TRUE(hid.Enumerate());
    ASSERT_EQ(hid.PathCount(), kNodes);
    // The productId is the node number printed as four lower-case hex digits, so node 10 gives
    // pid_000a.
    for (int n = 0; n < kNodes; ++n)
        EXPECT_EQ(hid.NextPath(), path(n, QStringLiteral("vid_1111&pid_%1&mi_01")
                                              .arg(n, 4, 16, QLatin1Char('0'))
                                              .toLatin1()
                                              .constData()));
}

// Each Enumerate rescans the tree: four paths, then none after removal, then one for a different
// device on the same node number.
TEST_F(HidDeviceTest, RepeatedEnumerationFollowsNodesComingAndGoing) {
    tree.addNode(0, mouseSetup(kCable));
    HidDevice hid;
    ASSERT_TRUE(hid.Enumerate());
    EXPECT_EQ(hid.PathCount(), 4);
    tree.removeNode(0);
    ASSERT_TRUE(hid.Enumerate());
    EXPECT_EQ(hid.PathCount(), 0);
    NodeSetup other;
    other.vendorId = 0x046D;
    other.productId = 0xC52B;
    other.descriptor = fakehid::plainMouse();
    tree.addNode(0, other); // the same node number, now another device
    ASSERT_TRUE(hid.Enumerate());
    EXPECT_EQ(hid.Paths(), QStringList{path(0, "vid_046d&pid_c52b&mi_01")});
}

// With no nodes the tree holds no device files, and Enumerate must still succeed with zero paths.
TEST_F(HidDeviceTest, MissingHidrawFolderMeansNoDevices) {
    HidDevice hid;
    EXPECT_TRUE(hid.Enumerate());
    EXPECT_EQ(hid.PathCount(), 0);
}

TEST_F(HidDeviceTest, CommandCollectionCapabilitiesAndAttributes) {
    HidDevice hid;
    openCommand(hid);
    EXPECT_TRUE(hid.IsOpen());
    const HIDP_CAPS& caps = hid.Caps();
    EXPECT_EQ(caps.UsagePage, 0xFF1C);
    EXPECT_EQ(caps.Usage, 0x92);
    EXPECT_EQ(caps.InputReportByteLength, 64);
    EXPECT_EQ(caps.OutputReportByteLength, 64);
    EXPECT_EQ(caps.FeatureReportByteLength, 0);
    EXPECT_EQ(hid.Attributes().VendorID, kVendor);
    EXPECT_EQ(hid.Attributes().ProductID, kCable);
    EXPECT_EQ(hid.Attributes().VersionNumber, 0x0105);
    EXPECT_EQ(hid.InterfaceNumber(), 1u);
    EXPECT_EQ(hid.CollectionNumber(), 4u);
    EXPECT_EQ(hid.ReportBuffer(HidP_Input).size(), 64u);
    EXPECT_EQ(hid.ReportBuffer(HidP_Output).size(), 64u);
    EXPECT_EQ(hid.DataItems(HidP_Input).size(), 1u);
    EXPECT_EQ(hid.ValueCaps(HidP_Output).size(), 1u);

    // Close clears the per-collection data, and Reopen uses the path kept from the last Open to
    // restore the same collection.
    hid.Close();
    EXPECT_FALSE(hid.IsOpen());
    EXPECT_TRUE(hid.DataItems(HidP_Input).empty());
    ASSERT_TRUE(hid.Reopen());
    EXPECT_EQ(hid.Caps().Usage, 0x92);
}

TEST_F(HidDeviceTest, EventCollectionUnpacksTheEventCode) {
    tree.addNode(0, mouseSetup(kReceiver));
    HidDevice hid;
    ASSERT_TRUE(hid.Open(path(0, "vid_320f&pid_2261&mi_01&col03"), true, true, true, false));
    EXPECT_EQ(hid.Caps().UsagePage, 0x000C);
    EXPECT_EQ(hid.Caps().Usage, 0x01);
    // Waiting for the client keeps the report from being pushed before this handle can receive it.
    ASSERT_TRUE(tree.node(0).waitForClients(1));
    tree.node(0).push({0x03, 0x82, 0x04});
    BYTE report[8] = {};
    DWORD n = 0;
    // The read returns the three bytes pushed, not the buffer size. After id 0x03, the bytes 0x82
    // and 0x04 read little-endian make usage 0x0482.
    ASSERT_EQ(hid.Read(report, sizeof(report), &n, 2000), 1);
    EXPECT_EQ(n, 3u);
    ASSERT_TRUE(hid.UnpackReport(report, n, HidP_Input));
    const HidDataItem& item = hid.DataItems(HidP_Input).front();
    EXPECT_TRUE(item.isButton);
    EXPECT_TRUE(item.isSet);
    EXPECT_EQ(item.usages.front(), 0x0482);
}

// One value cap over usages 0x30 to 0x33 is expanded into four data items, one per usage, in
// order.
TEST_F(HidDeviceTest, ValueRangeOfFourUsagesGivesFourItems) {
    NodeSetup setup;
    setup.descriptor = fakehid::valueRange();
    tree.addNode(0, setup);
    HidDevice hid;
    ASSERT_TRUE(hid.Open(path(0, "vid_320f&pid_222e&mi_01"), true, false, true, false));
    const std::vector<HidDataItem>& items = hid.DataItems(HidP_Input);
    ASSERT_EQ(items.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(items[i].isButton);
        EXPECT_EQ(items[i].usagePage, 0x01);
        EXPECT_EQ(items[i].usage, 0x30 + i);
    }
    EXPECT_EQ(hid.DataItems(HidP_Output).size(), 1u);
}

TEST_F(HidDeviceTest, WriteThenReadTheReply) {
    HidDevice hid;
    openCommand(hid);
    // The handler echoes each written report back as input, so the following Read sees the request
    // itself.
    tree.node(0).setHandler([](const Report& written) { return std::vector<Report>{written}; });
    const Report request = commandReport(0x33);
    DWORD n = 99;
    ASSERT_EQ(hid.Write(request.data(), 64, &n, 1000), 1) << hid.LastError().toStdString();
    EXPECT_EQ(n, 64u);
    BYTE reply[64] = {};
    ASSERT_EQ(hid.Read(reply, 64, &n, 1000), 1) << hid.LastError().toStdString();
    EXPECT_EQ(n, 64u);
    EXPECT_EQ(Report(reply, reply + 64), request);
    ASSERT_TRUE(tree.node(0).waitForWritten(1));
    ASSERT_EQ(tree.node(0).written().size(), 1u);
    EXPECT_EQ(tree.node(0).written()[0], request);
}

// A report id the collection cannot send, or a length above its 64-byte output report, is refused
// with n set to 0. A shorter buffer is sent padded to 64 bytes.
TEST_F(HidDeviceTest, WritesOnlyOutputReportsOfItsCollection) {
    HidDevice hid;
    openCommand(hid);
    Report foreign = commandReport(0);
    foreign[0] = 0x03; // the event collection has no output report
    DWORD n = 99;
    EXPECT_EQ(hid.Write(foreign.data(), 64, &n, 1000), 0);
    EXPECT_EQ(n, 0u);
    const Report tooLong(65, 0x04);
    EXPECT_EQ(hid.Write(tooLong.data(), 65, &n, 1000), 0);

    // A short buffer goes out padded to the report's length.
    const BYTE shortReport[3] = {0x04, 0x01, 0x02};
    ASSERT_EQ(hid.Write(shortReport, 3, &n, 1000), 1);
    EXPECT_EQ(n, 64u);

    // With the second flag false, the same collection cannot be written to, and the failure sets
    // LastError.
    HidDevice readOnly;
    ASSERT_TRUE(readOnly.Open(path(0, "vid_320f&pid_222e&mi_01&col04"), true, false, true, false));
    EXPECT_EQ(readOnly.Write(commandReport(1).data(), 64, &n, 1000), 0);
    EXPECT_FALSE(readOnly.LastError().isEmpty());
}

// The 900 ms floor allows for timer slack, and the 5 s ceiling catches a read that never returns.
TEST_F(HidDeviceTest, SilentDeviceTimesOutAfterTheTimeout) {
    HidDevice hid;
    openCommand(hid);
    BYTE buffer[64];
    DWORD n = 99;
    const auto start = Clock::now();
    EXPECT_EQ(hid.Read(buffer, 64, &n, 1000), 0);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(n, 0u);
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 5s);
}

// Reports with ids 3 and 1 belong to other collections of the node and are dropped; the read
// returns the first id 0x04 report, tag 0x77.
TEST_F(HidDeviceTest, ReportsOfOtherCollectionsAreSkipped) {
    HidDevice hid;
    openCommand(hid);
    ASSERT_TRUE(tree.node(0).waitForClients(1));
    tree.node(0).push({0x03, 0x01, 0x04});
    tree.node(0).push({0x01, 0, 0, 0, 0, 0, 0, 0});
    tree.node(0).push(commandReport(0x77));
    BYTE buffer[64] = {};
    DWORD n = 0;
    ASSERT_EQ(hid.Read(buffer, 64, &n, 2000), 1);
    EXPECT_EQ(buffer[0], 0x04);
    EXPECT_EQ(buffer[1], 0x77);

    // Only foreign reports: the read waits its time out and fails.
    tree.node(0).push({0x03, 0x01, 0x04});
    // The lone foreign report is discarded, so the read waits out its 300 ms and returns 0 with n
    // set to 0.
    EXPECT_EQ(hid.Read(buffer, 64, &n, 300), 0);
    EXPECT_EQ(n, 0u);
}

TEST_F(HidDeviceTest, ForeignReportsAreTakenInBatches) {
    // A long pause makes the batching visible.
    HidDevice hid;
    hid.SetForeignReportPause(2000);
    openCommand(hid);
    ASSERT_TRUE(tree.node(0).waitForClients(1));
    BYTE buffer[64] = {};
    DWORD n = 0;

    // A report of its own queued behind foreign ones is found while draining.
    for (int i = 0; i < 30; ++i)
        tree.node(0).push({0x03, 0x01, 0x04});
    tree.node(0).push(commandReport(0x31));
    auto start = Clock::now();
    // Thirty foreign reports and then tag 0x31 are already queued, so the read drains them and
    // returns well inside the 2000 ms pause.
    ASSERT_EQ(hid.Read(buffer, 64, &n, INFINITE), 1);
    EXPECT_EQ(buffer[1], 0x31);
    EXPECT_LT(Clock::now() - start, 1s) << "no pause while reports are waiting";

    // One that arrives during the pause waits for its end.
    auto reader = std::async(std::launch::async, [&] {
        BYTE own[64] = {};
        DWORD got = 0;
        const int result = hid.Read(own, 64, &got, INFINITE);
        return std::make_pair(result, own[1]);
    });
    tree.node(0).push({0x03, 0x01, 0x04});
    // The sleep lets the reader take the lone foreign report and enter its pause before the own
    // report arrives.
    std::this_thread::sleep_for(200ms);
    start = Clock::now();
    tree.node(0).push(commandReport(0x32));
    // About 1800 ms of pause remain, so the reader must still be waiting after 1 s and must return
    // tag 0x32 within 5 s more.
    EXPECT_EQ(reader.wait_for(1s), std::future_status::timeout);
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(reader.get(), std::make_pair(1, BYTE{0x32}));

    // Closing ends a pause at once.
    reader = std::async(std::launch::async, [&] {
        BYTE own[64] = {};
        DWORD got = 0;
        return std::make_pair(hid.Read(own, 64, &got, INFINITE), BYTE{0});
    });
    tree.node(0).push({0x03, 0x01, 0x04});
    std::this_thread::sleep_for(200ms);
    start = Clock::now();
    // Close comes about 200 ms into a 2000 ms pause, so a return within 1500 ms shows the pause
    // was cut short.
    hid.Close();
    ASSERT_EQ(reader.wait_for(1500ms), std::future_status::ready);
    EXPECT_EQ(reader.get().first, 0);
}

TEST_F(HidDeviceTest, CloseFromAnotherThreadEndsAnInfiniteRead) {
    HidDevice hid;
    openCommand(hid);
    // The promise only shows the thread started; the 100 ms sleep gives it time to block inside
    // Read before IsReading is checked.
    std::promise<void> started;
    auto reader = std::async(std::launch::async, [&] {
        BYTE buffer[64];
        DWORD n = 99;
        started.set_value();
        const int result = hid.Read(buffer, 64, &n, INFINITE);
        return std::make_pair(result, n);
    });
    started.get_future().wait();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(hid.IsReading());
    const auto start = Clock::now();
    hid.Close();
    ASSERT_EQ(reader.wait_for(2s), std::future_status::ready);
    EXPECT_LT(Clock::now() - start, 2s);
    const auto [result, n] = reader.get();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(hid.IsReading());

    // No abort is left behind for the next open.
    ASSERT_TRUE(tree.node(0).waitForClients(0));
    // Zero clients shows the old handle was released before Reopen, and the successful read
    // afterwards shows Close left nothing that ends new reads.
    ASSERT_TRUE(hid.Reopen());
    ASSERT_TRUE(tree.node(0).waitForClients(1));
    tree.node(0).push(commandReport(5));
    BYTE buffer[64];
    DWORD got = 0;
    EXPECT_EQ(hid.Read(buffer, 64, &got, 2000), 1);
}

TEST_F(HidDeviceTest, DestroyingTheObjectEndsAWaitingRead) {
    auto hid = std::make_unique<HidDevice>();
    openCommand(*hid);
    std::promise<void> started;
    // The reader holds the object itself, not the owner that is reset under it.
    HidDevice* device = hid.get();
    auto reader = std::async(std::launch::async, [&started, device] {
        BYTE buffer[64];
        DWORD n = 0;
        started.set_value();
        return device->Read(buffer, 64, &n, INFINITE);
    });
    started.get_future().wait();
    std::this_thread::sleep_for(100ms);
    const auto start = Clock::now();
    // Destroying the object must end the blocked read within 2 s, with Read returning 0.
    hid.reset();
    ASSERT_EQ(reader.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0);
    EXPECT_LT(Clock::now() - start, 2s);
}

TEST_F(HidDeviceTest, FlushDropsPendingReportsWithoutBlocking) {
    HidDevice hid;
    openCommand(hid);
    ASSERT_TRUE(tree.node(0).waitForClients(1));
    for (BYTE i = 0; i < 5; ++i)
        tree.node(0).push(commandReport(i));
    std::this_thread::sleep_for(50ms);
    const auto start = Clock::now();
    // The second call runs on an empty queue and must still succeed at once. The 100 ms read then
    // finds none of the five reports.
    EXPECT_TRUE(hid.FlushQueue());
    EXPECT_TRUE(hid.FlushQueue());
    EXPECT_LT(Clock::now() - start, 1s);
    BYTE buffer[64];
    DWORD n = 0;
    EXPECT_EQ(hid.Read(buffer, 64, &n, 100), 0);
}

TEST_F(HidDeviceTest, UnpluggedDeviceEndsReadsAndLeavesThePath) {
    HidDevice hid;
    openCommand(hid);
    const QString p = hid.DevicePath();
    EXPECT_TRUE(HidDevice::PathPresent(p));
    ASSERT_TRUE(tree.node(0).waitForClients(1));
    const auto start = Clock::now();
    // Removing the node must make the next infinite read fail within 2 s. After that the path is
    // gone and Reopen fails, leaving the object closed.
    tree.removeNode(0);
    BYTE buffer[64];
    DWORD n = 0;
    EXPECT_EQ(hid.Read(buffer, 64, &n, INFINITE), 0);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_FALSE(HidDevice::PathPresent(p));
    EXPECT_FALSE(hid.Reopen());
    EXPECT_FALSE(hid.IsOpen());
}

TEST_F(HidDeviceTest, DevicesWithoutReportIdsGetAZeroIdByte) {
    NodeSetup setup;
    setup.descriptor = fakehid::valueRange();
    tree.addNode(0, setup);
    HidDevice hid;
    ASSERT_TRUE(hid.Open(path(0, "vid_320f&pid_222e&mi_01"), true, true, true, false));
    // The descriptor uses no report ids, so HidDevice adds a zero id byte: four data bytes become
    // an input length of 5.
    EXPECT_EQ(hid.Caps().InputReportByteLength, 5);
    ASSERT_TRUE(tree.node(0).waitForClients(1));
    tree.node(0).push({0x10, 0x20, 0x30, 0x40}); // hidraw leaves the id out
    BYTE buffer[5] = {0xFF};
    DWORD n = 0;
    ASSERT_EQ(hid.Read(buffer, 5, &n, 2000), 1);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(Report(buffer, buffer + 5), (Report{0x00, 0x10, 0x20, 0x30, 0x40}));
    ASSERT_TRUE(hid.UnpackReport(buffer, n, HidP_Input));
    // Item 3 is usage 0x33, read from the fourth data byte after the zero id.
    EXPECT_EQ(hid.DataItems(HidP_Input)[3].value, 0x40u);

    const BYTE out[9] = {0x00, 1, 2, 3, 4, 5, 6, 7, 8};
    // The node receives only the 8 bytes after the leading zero id.
    ASSERT_EQ(hid.SetOutputReport(out, 9), true);
    ASSERT_TRUE(tree.node(0).waitForWritten(1));
    ASSERT_EQ(tree.node(0).written().size(), 1u);
    EXPECT_EQ(tree.node(0).written()[0], (Report{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Collection 9 is absent from the four-collection descriptor, and node 5 was never added. A closed
// object then refuses Read, Write and UnpackReport.
TEST_F(HidDeviceTest, OpenFailuresLeaveTheObjectClosed) {
    tree.addNode(0, mouseSetup(kCable));
    HidDevice hid;
    EXPECT_FALSE(hid.Open(path(0, "vid_320f&pid_222e&mi_01&col09"), true, true, true, false));
    EXPECT_FALSE(hid.IsOpen());
    EXPECT_FALSE(hid.LastError().isEmpty());
    EXPECT_FALSE(hid.Open(path(5, "vid_320f&pid_222e&mi_01&col04"), true, true, true, false));
    EXPECT_FALSE(hid.IsOpen());
    BYTE buffer[64];
    DWORD n = 99;
    EXPECT_EQ(hid.Read(buffer, 64, &n, 10), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(hid.Write(buffer, 64, &n, 10), 0);
    EXPECT_FALSE(hid.UnpackReport(buffer, 64, HidP_Input));
}

// The Qt message handler is a plain function with no context, so the counter is global.
int g_permissionWarnings = 0;

void countPermissionWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && text.contains(QLatin1String("permission denied")))
        ++g_permissionWarnings;
}

TEST_F(HidDeviceTest, DeniedNodeIsReportedOnceInPlainWords) {
    // Root ignores file permissions, so the node would open and the denial could not be observed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens every node";
    tree.addNode(0, mouseSetup(kCable));
    QFile::setPermissions(tree.nodePath(0), QFileDevice::Permissions());
    g_permissionWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countPermissionWarnings);
    HidDevice hid;
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(hid.Open(path(0, "vid_320f&pid_222e&mi_01&col04"), true, false, true, false));
    qInstallMessageHandler(previous);
    // Three failed opens log the warning only once; "ermission" matches the word with or without a
    // capital letter.
    EXPECT_EQ(g_permissionWarnings, 1);
    EXPECT_TRUE(hid.LastError().contains(QLatin1String("ermission")))
        << hid.LastError().toStdString();
}

} // namespace
