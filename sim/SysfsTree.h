// The part of a Linux sysfs and /dev that the program's HID layer reads, laid
// out under a private root exactly as the kernel lays it out:
//   sys/class/hidraw/hidrawN -> ../../devices/<bus>/<usbdev>/<usbdev>:1.<if>/
//                               0003:VVVV:PPPP.NNNN/hidraw/hidrawN
//   dev/hidrawN (the node socket, created by HidrawNode)
#pragma once

#include "SimDevice.h"

#include <filesystem>
#include <string>

namespace tivrel::sim {

class SysfsTree {
public:
    explicit SysfsTree(std::filesystem::path root);

    // Creates the skeleton and clears what a crashed earlier run left behind.
    bool prepare(std::string* error);
    // Removes the skeleton folders that are empty again.
    void cleanup();

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path nodePath(int hidrawNumber) const;

    // The lowest hidraw number with neither a node nor a class entry.
    int lowestFreeHidraw() const;
    // The lowest free root-hub port (1-based).
    int lowestFreePort() const;
    // HID device numbers grow for the whole run, as in the kernel.
    int nextHidDeviceNumber() { return ++m_lastHidDevice; }

    std::filesystem::path usbDeviceDir(int port) const;
    bool addUsbDevice(int port, const UsbIdentity& identity, int interfaceCount,
                      std::string* error);
    bool addHidInterface(int port, const UsbIdentity& identity, const HidInterfaceInfo& info,
                         int hidDeviceNumber, int hidrawNumber, std::string* error);
    void removeHidraw(int hidrawNumber);
    void removeUsbDevice(int port);

private:
    std::filesystem::path busDir() const;
    std::filesystem::path classDir() const;

    std::filesystem::path m_root;
    int m_lastHidDevice = 0;
};

} // namespace tivrel::sim
