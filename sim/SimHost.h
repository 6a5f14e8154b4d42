// Owns the simulated device tree under a root folder: plugs and unplugs
// devices, gives each HID interface a node and carries reports between the
// nodes' clients and the device firmware. Runs on the event loop's thread.
#pragma once

#include "EventLoop.h"
#include "HidrawNode.h"
#include "SimDevice.h"
#include "SysfsTree.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tivrel::sim {

class SimHost {
public:
    using DeviceId = std::uint64_t;

    explicit SimHost(EventLoop& loop);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    bool open(const std::filesystem::path& root, std::string* error);
    // Unplugs everything and removes the tree.
    void close();
    bool isOpen() const { return m_tree.has_value(); }
    std::filesystem::path root() const;

    // 0 and a reason on failure.
    DeviceId plug(std::unique_ptr<SimDevice> device, std::string* error);
    bool unplug(DeviceId id);
    bool isPlugged(DeviceId id) const { return m_devices.count(id) != 0; }

    // Client connections of a node (for tests and the "list" command).
    std::size_t clientCount(DeviceId id, int interfaceNumber) const;
    std::string nodeName(DeviceId id, int interfaceNumber) const;

private:
    class Port;
    struct Node {
        int interfaceNumber = 0;
        int hidrawNumber = -1;
        std::unique_ptr<HidrawNode> socket;
    };
    struct Plugged {
        std::unique_ptr<SimDevice> device;
        std::unique_ptr<Port> port;
        int usbPort = 0;
        std::vector<Node> nodes;
    };

    void deliver(DeviceId id, int interfaceNumber, const std::vector<std::uint8_t>& report);
    void removeNodes(Plugged& plugged);

    EventLoop& m_loop;
    std::optional<SysfsTree> m_tree;
    DeviceId m_nextId = 1;
    std::map<DeviceId, Plugged> m_devices;
};

} // namespace tivrel::sim
