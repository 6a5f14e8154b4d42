#include "SimHost.h"

namespace tivrel::sim {

class SimHost::Port : public SimPort {
public:
    Port(SimHost& host, DeviceId id) : m_host(host), m_id(id) {}

    void sendInput(int interfaceNumber, std::vector<std::uint8_t> report,
                   std::chrono::milliseconds delay, std::function<void()> sent) override {
        if (delay.count() <= 0) {
            m_host.deliver(m_id, interfaceNumber, report);
            if (sent)
                sent();
            return;
        }
        SimHost* host = &m_host;
        const DeviceId id = m_id;
        m_host.m_loop.after(
            delay, [host, id, interfaceNumber, report = std::move(report), sent = std::move(sent)] {
                host->deliver(id, interfaceNumber, report);
                if (sent)
                    sent();
            });
    }

    void unplugLater(std::chrono::milliseconds delay) override {
        SimHost* host = &m_host;
        const DeviceId id = m_id;
        // Never synchronous: the firmware calls this from inside its own handler.
        m_host.m_loop.after(delay, [host, id] { host->unplug(id); });
    }

    std::string nodeName(int interfaceNumber) const override {
        return m_host.nodeName(m_id, interfaceNumber);
    }

private:
    SimHost& m_host;
    DeviceId m_id;
};

SimHost::SimHost(EventLoop& loop) : m_loop(loop) {}

SimHost::~SimHost() {
    close();
}

bool SimHost::open(const std::filesystem::path& root, std::string* error) {
    close();
    SysfsTree tree(std::filesystem::absolute(root));
    if (!tree.prepare(error))
        return false;
    m_tree.emplace(std::move(tree));
    return true;
}

void SimHost::close() {
    while (!m_devices.empty())
        unplug(m_devices.begin()->first);
    if (m_tree)
        m_tree->cleanup();
    m_tree.reset();
}

std::filesystem::path SimHost::root() const {
    return m_tree ? m_tree->root() : std::filesystem::path();
}

SimHost::DeviceId SimHost::plug(std::unique_ptr<SimDevice> device, std::string* error) {
    if (!m_tree || !device) {
        if (error)
            *error = m_tree ? "no device" : "no device tree";
        return 0;
    }
    const UsbIdentity identity = device->identity();
    const auto interfaces = device->interfaces();
    const int usbPort = m_tree->lowestFreePort();
    if (usbPort < 0) {
        if (error)
            *error = "no free USB port";
        return 0;
    }
    const DeviceId id = m_nextId++;
    Plugged plugged;
    plugged.usbPort = usbPort;
    bool ok = m_tree->addUsbDevice(usbPort, identity, static_cast<int>(interfaces.size()), error);
    for (const auto& info : interfaces) {
        if (!ok)
            break;
        Node node;
        node.interfaceNumber = info.number;
        node.hidrawNumber = m_tree->lowestFreeHidraw();
        // The class entry appears first, as the kernel registers the device
        // before udev makes its node.
        ok = node.hidrawNumber >= 0 &&
             m_tree->addHidInterface(usbPort, identity, info, m_tree->nextHidDeviceNumber(),
                                     node.hidrawNumber, error);
        if (ok) {
            const int number = info.number;
            node.socket = std::make_unique<HidrawNode>(
                m_loop, m_tree->nodePath(node.hidrawNumber).string(),
                [this, id, number](std::span<const std::uint8_t> report) {
                    auto it = m_devices.find(id);
                    if (it != m_devices.end())
                        it->second.device->onOutputReport(number, report);
                });
            ok = node.socket->open(error);
        } else if (error && error->empty()) {
            *error = "no free hidraw number";
        }
        plugged.nodes.push_back(std::move(node));
    }
    if (!ok) {
        removeNodes(plugged);
        return 0;
    }
    plugged.device = std::move(device);
    plugged.port = std::make_unique<Port>(*this, id);
    auto& entry = m_devices.emplace(id, std::move(plugged)).first->second;
    entry.device->onAttach(*entry.port);
    return id;
}

bool SimHost::unplug(DeviceId id) {
    auto it = m_devices.find(id);
    if (it == m_devices.end())
        return false;
    Plugged plugged = std::move(it->second);
    m_devices.erase(it);
    removeNodes(plugged);
    if (plugged.device)
        plugged.device->onDetach();
    return true;
}

void SimHost::removeNodes(Plugged& plugged) {
    // As in the kernel, the entries are gone by the time the clients are woken
    // with the hang-up.
    for (auto& node : plugged.nodes) {
        if (node.hidrawNumber >= 0 && m_tree)
            m_tree->removeHidraw(node.hidrawNumber);
    }
    if (m_tree)
        m_tree->removeUsbDevice(plugged.usbPort);
    for (auto& node : plugged.nodes) {
        if (node.socket)
            node.socket->close();
    }
    plugged.nodes.clear();
}

void SimHost::deliver(DeviceId id, int interfaceNumber, const std::vector<std::uint8_t>& report) {
    auto it = m_devices.find(id);
    if (it == m_devices.end())
        return;
    for (auto& node : it->second.nodes) {
        if (node.interfaceNumber == interfaceNumber && node.socket)
            node.socket->broadcast(report);
    }
}

std::size_t SimHost::clientCount(DeviceId id, int interfaceNumber) const {
    auto it = m_devices.find(id);
    if (it == m_devices.end())
        return 0;
    for (const auto& node : it->second.nodes) {
        if (node.interfaceNumber == interfaceNumber && node.socket)
            return node.socket->clientCount();
    }
    return 0;
}

std::string SimHost::nodeName(DeviceId id, int interfaceNumber) const {
    auto it = m_devices.find(id);
    if (it == m_devices.end())
        return {};
    for (const auto& node : it->second.nodes) {
        if (node.interfaceNumber == interfaceNumber)
            return "hidraw" + std::to_string(node.hidrawNumber);
    }
    return {};
}

} // namespace tivrel::sim
