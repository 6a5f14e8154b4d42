// A simulated USB device as the host tree shows it: its identity, its HID
// interfaces with their report descriptors, and the firmware that answers the
// output reports written to them. New device families only add subclasses.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tivrel::sim {

struct UsbIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t release = 0; // bcdDevice
    std::string manufacturer;
    std::string product;
};

struct HidInterfaceInfo {
    int number = 0;
    int interfaceClass = 3;
    int subClass = 0; // 1 = boot interface
    int protocol = 0; // 1 keyboard, 2 mouse
    std::vector<std::uint8_t> reportDescriptor;
};

// What a plugged device may do towards the host: send input reports and leave.
class SimPort {
public:
    virtual ~SimPort() = default;
    // Every client of the interface's node receives the report; sent, when given, runs
    // right after it went out.
    virtual void sendInput(int interfaceNumber, std::vector<std::uint8_t> report,
                           std::chrono::milliseconds delay = std::chrono::milliseconds{0},
                           std::function<void()> sent = {}) = 0;
    // Unplugs the device once everything scheduled up to `delay` has been sent.
    virtual void unplugLater(std::chrono::milliseconds delay) = 0;
    // Node name of an interface, e.g. "hidraw3" (empty when absent).
    virtual std::string nodeName(int interfaceNumber) const = 0;
};

class SimDevice {
public:
    virtual ~SimDevice() = default;
    virtual UsbIdentity identity() const = 0;
    virtual std::vector<HidInterfaceInfo> interfaces() const = 0;

    // Called once the nodes exist and before the first report; the port stays
    // valid until onDetach.
    virtual void onAttach(SimPort& port) = 0;
    virtual void onDetach() = 0;

    // One report as written to the node (byte 0 is the report id).
    virtual void onOutputReport(int interfaceNumber, std::span<const std::uint8_t> report) = 0;
};

} // namespace tivrel::sim
