#include "SimHost.h"

namespace tivrel::sim {

class SimHost::Port : public SimPort {
public:
    Port(SimHost& host, DeviceId id) : host_(host), id_(id) {}

    void sendInput(int interfaceNumber, std::vector<std::uint8_t> report,
                   std::chrono::milliseconds delay) override {
        if (delay.count() <= 0) {
            host_.deliver(id_, interfaceNumber, report);
            return;
        }
        SimHost* host = &host_;
        const DeviceId id = id_;
        host_.loop_.after(delay, [host, id, interfaceNumber, report = std::move(report)] {
            host->deliver(id, interfaceNumber, report);
        });
    }

    void unplugLater(std::chrono::milliseconds delay) override {
        SimHost* host = &host_;
        const DeviceId id = id_;
        // Never synchronous: the firmware calls this from inside its own handler.
        host_.loop_.after(delay, [host, id] { host->unplug(id); });
    }

    std::string nodeName(int interfaceNumber) const override {
        return host_.nodeName(id_, interfaceNumber);
    }

private:
    SimHost& host_;
    DeviceId id_;
};

SimHost::SimHost(EventLoop& loop) : loop_(loop) {}

SimHost::~SimHost() {
    close();
}

bool SimHost::open(const std::filesystem::path& root, std::string* error) {
    close();
    SysfsTree tree(std::filesystem::absolute(root));
    if (!tree.prepare(error))
        return false;
    tree_.emplace(std::move(tree));
    return true;
}

void SimHost::close() {
    while (!devices_.empty())
        unplug(devices_.begin()->first);
    if (tree_)
        tree_->cleanup();
    tree_.reset();
}

std::filesystem::path SimHost::root() const {
    return tree_ ? tree_->root() : std::filesystem::path();
}

SimHost::DeviceId SimHost::plug(std::unique_ptr<SimDevice> device, std::string* error) {
    if (!tree_ || !device) {
        if (error)
            *error = tree_ ? "no device" : "no device tree";
        return 0;
    }
    const UsbIdentity identity = device->identity();
    const auto interfaces = device->interfaces();
    const int usbPort = tree_->lowestFreePort();
    if (usbPort < 0) {
        if (error)
            *error = "no free USB port";
        return 0;
    }
    const DeviceId id = nextId_++;
    Plugged plugged;
    plugged.usbPort = usbPort;
    bool ok = tree_->addUsbDevice(usbPort, identity, static_cast<int>(interfaces.size()), error);
    for (const auto& info : interfaces) {
        if (!ok)
            break;
        Node node;
        node.interfaceNumber = info.number;
        node.hidrawNumber = tree_->lowestFreeHidraw();
        // The class entry appears first, as the kernel registers the device
        // before udev makes its node.
        ok = node.hidrawNumber >= 0 &&
             tree_->addHidInterface(usbPort, identity, info, tree_->nextHidDeviceNumber(),
                                    node.hidrawNumber, error);
        if (ok) {
            const int number = info.number;
            node.socket = std::make_unique<HidrawNode>(
                loop_, tree_->nodePath(node.hidrawNumber).string(),
                [this, id, number](std::span<const std::uint8_t> report) {
                    auto it = devices_.find(id);
                    if (it != devices_.end())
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
    auto& entry = devices_.emplace(id, std::move(plugged)).first->second;
    entry.device->onAttach(*entry.port);
    return id;
}

bool SimHost::unplug(DeviceId id) {
    auto it = devices_.find(id);
    if (it == devices_.end())
        return false;
    Plugged plugged = std::move(it->second);
    devices_.erase(it);
    removeNodes(plugged);
    if (plugged.device)
        plugged.device->onDetach();
    return true;
}

void SimHost::removeNodes(Plugged& plugged) {
    // As in the kernel, the entries are gone by the time the clients are woken
    // with the hang-up.
    for (auto& node : plugged.nodes) {
        if (node.hidrawNumber >= 0 && tree_)
            tree_->removeHidraw(node.hidrawNumber);
    }
    if (tree_)
        tree_->removeUsbDevice(plugged.usbPort);
    for (auto& node : plugged.nodes) {
        if (node.socket)
            node.socket->close();
    }
    plugged.nodes.clear();
}

void SimHost::deliver(DeviceId id, int interfaceNumber, const std::vector<std::uint8_t>& report) {
    auto it = devices_.find(id);
    if (it == devices_.end())
        return;
    for (auto& node : it->second.nodes) {
        if (node.interfaceNumber == interfaceNumber && node.socket)
            node.socket->broadcast(report);
    }
}

std::size_t SimHost::clientCount(DeviceId id, int interfaceNumber) const {
    auto it = devices_.find(id);
    if (it == devices_.end())
        return 0;
    for (const auto& node : it->second.nodes) {
        if (node.interfaceNumber == interfaceNumber && node.socket)
            return node.socket->clientCount();
    }
    return 0;
}

std::string SimHost::nodeName(DeviceId id, int interfaceNumber) const {
    auto it = devices_.find(id);
    if (it == devices_.end())
        return {};
    for (const auto& node : it->second.nodes) {
        if (node.interfaceNumber == interfaceNumber)
            return "hidraw" + std::to_string(node.hidrawNumber);
    }
    return {};
}

} // namespace tivrel::sim
