// The simulated device tree: sysfs entries, nodes, plug and unplug.

#include "SimTestClient.h"

#include "sim/ReportDescriptors.h"

#include <sys/stat.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

class SimNodeTree : public SimFixture {};

// lstat does not follow links, so only a socket file itself counts. Nodes are Unix sockets, not
// device files.
bool isSocket(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

TEST_F(SimNodeTree, PlugBuildsTheSysfsEntriesOfBothInterfaces) {
    plug("cable");
    const fs::path cls = root.path() / "sys/class/hidraw";
    // A cable plug creates two interfaces: hidraw0 for interface 0 and hidraw1 for interface 1.
    ASSERT_TRUE(fs::is_symlink(cls / "hidraw0"));
    ASSERT_TRUE(fs::is_symlink(cls / "hidraw1"));
    EXPECT_TRUE(isSocket(root.path() / "dev/hidraw0"));
    EXPECT_TRUE(isSocket(root.path() / "dev/hidraw1"));

    const fs::path hidDir = fs::canonical(cls / "hidraw1" / "device");
    // Only the first 15 characters, bus:vendor:product and the dot, are fixed; the suffix after
    // the dot is not checked.
    EXPECT_EQ(hidDir.filename().string().substr(0, 15), "0003:320F:222E.");
    const std::string uevent = readText(hidDir / "uevent");
    EXPECT_NE(uevent.find("HID_ID=0003:0000320F:0000222E\n"), std::string::npos);
    EXPECT_NE(uevent.find("HID_NAME=KAVRO Dorezed A-20D Ivida\n"), std::string::npos);
    EXPECT_NE(uevent.find("HID_PHYS=usb-0000:00:14.0-1/input1\n"), std::string::npos);
    EXPECT_EQ(readText(hidDir.parent_path() / "bInterfaceNumber"), "01\n");

    const std::string descriptor = readText(hidDir / "report_descriptor");
    const auto& expected = tivrel::sim::configInterfaceDescriptor();
    // Interface 1 must present the configuration interface's descriptor byte for byte.
    EXPECT_EQ(descriptor, std::string(expected.begin(), expected.end()));

    const fs::path usbDir = hidDir.parent_path().parent_path();
    EXPECT_EQ(readText(usbDir / "idVendor"), "320f\n");
    EXPECT_EQ(readText(usbDir / "idProduct"), "222e\n");
    EXPECT_EQ(readText(usbDir / "bcdDevice"), "0105\n");
    EXPECT_EQ(readText(usbDir / "manufacturer"), "KAVRO\n");

    const fs::path bootDir = fs::canonical(cls / "hidraw0" / "device");
    EXPECT_EQ(readText(bootDir.parent_path() / "bInterfaceNumber"), "00\n");
    // Both interfaces hang under the same USB device directory.
    EXPECT_EQ(bootDir.parent_path().parent_path(), usbDir);
}

TEST_F(SimNodeTree, ReceiverHasItsOwnProductAndPort) {
    plug("cable");
    plug("receiver");
    const fs::path node = receiverNode();
    // After the cable takes hidraw0 and hidraw1, the receiver's interface 1 gets hidraw3.
    ASSERT_EQ(node.filename(), "hidraw3");
    const fs::path hidDir = fs::canonical(root.path() / "sys/class/hidraw/hidraw3/device");
    EXPECT_NE(readText(hidDir / "uevent").find("HID_ID=0003:0000320F:00002261\n"),
              std::string::npos);
    EXPECT_EQ(readText(hidDir.parent_path().parent_path() / "idProduct"), "2261\n");
    // The receiver sits on port 1-2, apart from the cable's device.
    EXPECT_EQ(hidDir.parent_path().parent_path().filename(), "1-2");
}

TEST_F(SimNodeTree, NodeNumbersAreTheLowestFree) {
    plug("cable");
    plug("receiver");
    ASSERT_EQ(sim.command("unplug mouse cable"), "ok");
    EXPECT_FALSE(fs::exists(root.path() / "dev/hidraw0"));
    plug("cable");
    // Unplugging frees hidraw0 and hidraw1 while the receiver keeps 2 and 3. The replugged cable
    // takes the lowest free numbers again rather than new ones.
    EXPECT_EQ(cableNode().filename(), "hidraw1");
    EXPECT_EQ(receiverNode().filename(), "hidraw3");
    EXPECT_EQ(sim.command("list"),
              "mouse cable 0:hidraw0 1:hidraw1; mouse receiver 0:hidraw2 1:hidraw3");
}

TEST_F(SimNodeTree, UnplugHangsUpEveryClientAndRemovesTheEntries) {
    plug("cable");
    const fs::path node = cableNode();
    const fs::path usbDir =
        fs::canonical(root.path() / "sys/class/hidraw/hidraw1/device").parent_path().parent_path();
    NodeClient first(node), second(node);
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(second.connected());
    ASSERT_EQ(sim.command("unplug mouse cable"), "ok");
    // Each open client must see the hang-up within 2000 ms.
    EXPECT_TRUE(first.hungUp(2000));
    EXPECT_TRUE(second.hungUp(2000));
    EXPECT_FALSE(fs::exists(node));
    // symlink_status checks the class link itself, so a dangling link would still count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.path() / "sys/class/hidraw/hidraw1")));
    EXPECT_FALSE(fs::exists(usbDir));
    EXPECT_FALSE(first.send(makeRequest(0x01, 0, 0, {}, false)));
    // A second unplug of the same path is an error, not a no-op.
    EXPECT_EQ(sim.command("unplug mouse cable"), "error: mouse cable is not plugged");
}

TEST_F(SimNodeTree, EveryClientReceivesEveryInputReport) {
    plug("cable");
    NodeClient first(cableNode()), second(cableNode());
    ASSERT_EQ(sim.command("event mouse cable 0x0482"), "ok");
    for (NodeClient* client : {&first, &second}) {
        const auto report = client->read(2000);
        ASSERT_TRUE(report);
        // Report id 3 comes first, then the event code little-endian: 0x0482 becomes 0x82, 0x04.
        EXPECT_EQ(*report, (Bytes{0x03, 0x82, 0x04}));
    }
    // A reply goes to every open client too, as hidraw does.
    ASSERT_TRUE(first.send(makeRequest(0x01, 0, 0, {}, false)));
    EXPECT_TRUE(first.readReply());
    // The reply to one client's request reaches the other client as well.
    EXPECT_TRUE(second.readReply());
}

TEST_F(SimNodeTree, EventsNeedAPluggedAndLinkedPath) {
    // Without a plugged path the event is refused, and with the link off the receiver refuses it
    // too.
    EXPECT_EQ(sim.command("event mouse cable 0x0401"), "error: mouse cable is not plugged");
    plug("receiver");
    NodeClient client(receiverNode());
    ASSERT_EQ(sim.command("link mouse off"), "ok");
    EXPECT_EQ(sim.command("event mouse receiver 0x0401"),
              "error: mouse is not linked to the receiver");
    ASSERT_EQ(sim.command("link mouse on"), "ok");
    // The code can also be given in decimal: 1027 is 0x0403.
    ASSERT_EQ(sim.command("event mouse receiver 1027"), "ok");
    const auto report = client.read(2000);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (Bytes{0x03, 0x03, 0x04}));
}

// --- Listed ids, stand-ins and the simulator's device ids file ----------------------------

TEST_F(SimNodeTree, TheRootListsTheIdsTheCatalogueLacks) {
    // The file is compared as exact text, so its indentation, order and trailing newline are all
    // fixed.
    EXPECT_EQ(readText(root.path() / "DeviceIds.json"),
              "{\n"
              "   \"devices\": [\n"
              "      {\"device\": \"mouse-pad\", \"id\": \"320f:2230\", "
              "\"name\": \"KAVRO P60 Mouse Pad\"},\n"
              "      {\"device\": \"keyboard\", \"id\": \"320f:2231\", "
              "\"name\": \"KAVRO KB\"},\n"
              "      {\"device\": \"keyboard-receiver\", \"id\": \"320f:2262\", "
              "\"name\": \"KAVRO KB 2.4G Receiver\"},\n"
              "      {\"device\": \"headset\", \"id\": \"1209:0004\", "
              "\"name\": \"Simulated headset\"}\n"
              "   ]\n"
              "}\n");
}

TEST_F(SimNodeTree, ListedDevicesPresentTheirIdsAndTheFamilysInterfaces) {
    struct Case {
        const char* plug;
        const char* vid;
        const char* pid;
        int interfaceNumber;
        const std::vector<std::uint8_t>* descriptor;
    };
    const Case cases[] = {
        {"keyboard cable", "320f", "2231", 1, &tivrel::sim::keyboardConfigDescriptor()},
        {"keyboard cable", "320f", "2231", 0, &tivrel::sim::bootKeyboardDescriptor()},
        {"keyboard receiver", "320f", "2262", 1, &tivrel::sim::keyboardConfigDescriptor()},
        {"headset cable", "1209", "0004", 3, &tivrel::sim::headsetControlDescriptor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plug);
        const std::string reply = sim.command(std::string("plug ") + c.plug);
        ASSERT_TRUE(reply == "ok" || reply.find("already plugged") != std::string::npos) << reply;
        // Nodes are looked up by product id and interface number, not by a fixed hidraw number.
        const fs::path node = findNode(root.path(), c.pid, c.interfaceNumber);
        ASSERT_FALSE(node.empty());
        const fs::path hidDir =
            fs::canonical(root.path() / "sys/class/hidraw" / node.filename() / "device");
        EXPECT_EQ(readText(hidDir.parent_path().parent_path() / "idVendor"),
                  std::string(c.vid) + "\n");
        EXPECT_EQ(readText(hidDir / "report_descriptor"),
                  std::string(c.descriptor->begin(), c.descriptor->end()));
        EXPECT_TRUE(isSocket(node));
    }
    // The keyboard cable took hidraw0 and 1, the receiver 2 and 3, and the headset's single
    // interface 3 took hidraw4.
    EXPECT_EQ(sim.command("list"), "headset cable 3:hidraw4; keyboard cable 0:hidraw0 1:hidraw1; "
                                   "keyboard receiver 0:hidraw2 1:hidraw3");
}

TEST_F(SimNodeTree, TheHeadsetAnswersWithThePadsFirmware) {
    // The headset was a stand-in that answered nothing; it carries the pad's firmware now.
    ASSERT_EQ(sim.command("plug headset cable"), "ok");
    NodeClient client(findNode(root.path(), "0004", 3));
    ASSERT_TRUE(client.connected());
    // A 34-byte information read must get an answer within 2000 ms.
    EXPECT_TRUE(client.exchange(makeRequest(0x03, 34, 0, {}, false), 2000));
    ASSERT_EQ(sim.command("unplug headset cable"), "ok");
    EXPECT_TRUE(client.hungUp(2000));
}

TEST_F(SimNodeTree, StopRemovesTheTreeAndRestartWorks) {
    plug("cable");
    NodeClient client(cableNode());
    // stop hangs up open clients and removes every tree the simulator made under the root.
    sim.stop();
    EXPECT_TRUE(client.hungUp(2000));
    EXPECT_FALSE(fs::exists(root.path() / "sys"));
    EXPECT_FALSE(fs::exists(root.path() / "dev"));
    EXPECT_FALSE(fs::exists(root.path() / "control"));
    EXPECT_FALSE(fs::exists(root.path() / "DeviceIds.json"));
    EXPECT_EQ(sim.command("list"), "error: simulator is not running");
    ASSERT_TRUE(sim.start(root.path()));
    plug("cable");
    // After a restart, numbering starts again from hidraw0, so the cable's interface 1 is hidraw1.
    EXPECT_EQ(cableNode().filename(), "hidraw1");
}

TEST(SimNodeTreeStart, RefusesTheRealRootAndClearsLeftovers) {
    tivrel::sim::Simulator sim;
    std::string error;
    // Starting on "/" must fail and fill the error string.
    EXPECT_FALSE(sim.start("/", &error));
    EXPECT_FALSE(error.empty());

    TempRoot root;
    // What a crashed run leaves: a stale class link and a node file.
    fs::create_directories(root.path() / "sys/class/hidraw");
    // The stale link points nowhere, as a crashed run might leave it.
    fs::create_symlink("../../devices/nowhere", root.path() / "sys/class/hidraw/hidraw0");
    ASSERT_TRUE(sim.start(root.path(), &error)) << error;
    EXPECT_EQ(sim.command("plug mouse cable"), "ok");
    // The cable's interface 0 takes hidraw0, which is only possible if start removed the stale
    // link.
    EXPECT_EQ(findNode(root.path(), "222e", 1).filename(), "hidraw1");
}

} // namespace
