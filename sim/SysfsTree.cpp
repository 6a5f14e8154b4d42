#include "SysfsTree.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace tivrel::sim {

namespace fs = std::filesystem;

namespace {

// Where the root hub of the simulated bus sits, as on a common xHCI machine.
constexpr const char* kBusPath = "sys/devices/pci0000:00/0000:00:14.0/usb1";
constexpr const char* kPciName = "0000:00:14.0";
constexpr int kHidrawMajor = 243;
constexpr int kMaxHidraw = 256;
constexpr int kMaxPorts = 15;

std::string hex(unsigned value, int digits, bool upper) {
    char text[16];
    std::snprintf(text, sizeof text, upper ? "%0*X" : "%0*x", digits, value);
    return text;
}

bool writeText(const fs::path& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::string hidDirName(const UsbIdentity& identity, int hidDeviceNumber) {
    return "0003:" + hex(identity.vendorId, 4, true) + ":" + hex(identity.productId, 4, true) +
           "." + hex(static_cast<unsigned>(hidDeviceNumber), 4, true);
}

std::string hidName(const UsbIdentity& identity) {
    // The kernel joins manufacturer and product unless the product already
    // starts with the manufacturer.
    if (identity.product.rfind(identity.manufacturer, 0) == 0)
        return identity.product;
    return identity.manufacturer + " " + identity.product;
}

} // namespace

SysfsTree::SysfsTree(fs::path root) : m_root(std::move(root)) {}

fs::path SysfsTree::busDir() const {
    return m_root / kBusPath;
}

fs::path SysfsTree::classDir() const {
    return m_root / "sys/class/hidraw";
}

fs::path SysfsTree::nodePath(int hidrawNumber) const {
    return m_root / "dev" / ("hidraw" + std::to_string(hidrawNumber));
}

fs::path SysfsTree::usbDeviceDir(int port) const {
    return busDir() / ("1-" + std::to_string(port));
}

bool SysfsTree::prepare(std::string* error) {
    std::error_code ec;
    if (fs::weakly_canonical(m_root, ec) == fs::path("/")) {
        if (error)
            *error = "refusing to use / as the simulated root";
        return false;
    }
    fs::create_directories(m_root, ec);
    // Leftovers of a run that did not end cleanly.
    fs::remove_all(busDir(), ec);
    for (int n = 0; n < kMaxHidraw; ++n) {
        const auto link = classDir() / ("hidraw" + std::to_string(n));
        if (fs::is_symlink(link, ec))
            fs::remove(link, ec);
        if (fs::is_socket(nodePath(n), ec))
            fs::remove(nodePath(n), ec);
    }
    fs::create_directories(classDir(), ec);
    fs::create_directories(busDir(), ec);
    fs::create_directories(m_root / "dev", ec);
    if (!fs::is_directory(busDir()) || !fs::is_directory(classDir()) ||
        !fs::is_directory(m_root / "dev")) {
        if (error)
            *error = "cannot create the device tree under " + m_root.string();
        return false;
    }
    return true;
}

void SysfsTree::cleanup() {
    std::error_code ec;
    fs::remove_all(busDir(), ec);
    // Only folders that are empty again go; anything else under the root stays.
    for (const char* dir : {"sys/devices/pci0000:00/0000:00:14.0", "sys/devices/pci0000:00",
                            "sys/devices", "sys/class/hidraw", "sys/class", "sys", "dev"})
        fs::remove(m_root / dir, ec);
}

int SysfsTree::lowestFreeHidraw() const {
    std::error_code ec;
    for (int n = 0; n < kMaxHidraw; ++n) {
        if (!fs::exists(fs::symlink_status(nodePath(n), ec)) &&
            !fs::exists(fs::symlink_status(classDir() / ("hidraw" + std::to_string(n)), ec)))
            return n;
    }
    return -1;
}

int SysfsTree::lowestFreePort() const {
    std::error_code ec;
    for (int port = 1; port <= kMaxPorts; ++port) {
        if (!fs::exists(usbDeviceDir(port), ec))
            return port;
    }
    return -1;
}

bool SysfsTree::addUsbDevice(int port, const UsbIdentity& identity, int interfaceCount,
                             std::string* error) {
    const fs::path dir = usbDeviceDir(port);
    std::error_code ec;
    fs::create_directories(dir, ec);
    return writeText(dir / "idVendor", hex(identity.vendorId, 4, false) + "\n", error) &&
           writeText(dir / "idProduct", hex(identity.productId, 4, false) + "\n", error) &&
           writeText(dir / "bcdDevice", hex(identity.release, 4, false) + "\n", error) &&
           writeText(dir / "manufacturer", identity.manufacturer + "\n", error) &&
           writeText(dir / "product", identity.product + "\n", error) &&
           writeText(dir / "busnum", "1\n", error) &&
           writeText(dir / "devnum", std::to_string(port + 1) + "\n", error) &&
           writeText(dir / "bNumInterfaces", " " + std::to_string(interfaceCount) + "\n", error);
}

bool SysfsTree::addHidInterface(int port, const UsbIdentity& identity, const HidInterfaceInfo& info,
                                int hidDeviceNumber, int hidrawNumber, std::string* error) {
    const std::string usbName = "1-" + std::to_string(port);
    const std::string ifName = usbName + ":1." + std::to_string(info.number);
    const std::string m_hidName = hidDirName(identity, hidDeviceNumber);
    const std::string hidrawName = "hidraw" + std::to_string(hidrawNumber);
    const fs::path ifDir = usbDeviceDir(port) / ifName;
    const fs::path hidDir = ifDir / m_hidName;
    const fs::path hidrawDir = hidDir / "hidraw" / hidrawName;
    std::error_code ec;
    fs::create_directories(hidrawDir, ec);

    const std::string vid8 = hex(identity.vendorId, 8, true);
    const std::string pid8 = hex(identity.productId, 8, true);
    const std::string uevent = "DRIVER=hid-generic\nHID_ID=0003:" + vid8 + ":" + pid8 +
                               "\nHID_NAME=" + hidName(identity) + "\nHID_PHYS=usb-" + kPciName +
                               "-" + std::to_string(port) + "/input" + std::to_string(info.number) +
                               "\nHID_UNIQ=\nMODALIAS=hid:b0003g0001v" + vid8 + "p" + pid8 + "\n";
    const bool written =
        writeText(ifDir / "bInterfaceNumber",
                  hex(static_cast<unsigned>(info.number), 2, false) + "\n", error) &&
        writeText(ifDir / "bInterfaceClass",
                  hex(static_cast<unsigned>(info.interfaceClass), 2, false) + "\n", error) &&
        writeText(ifDir / "bInterfaceSubClass",
                  hex(static_cast<unsigned>(info.subClass), 2, false) + "\n", error) &&
        writeText(ifDir / "bInterfaceProtocol",
                  hex(static_cast<unsigned>(info.protocol), 2, false) + "\n", error) &&
        writeText(hidDir / "uevent", uevent, error) &&
        writeBytes(hidDir / "report_descriptor", info.reportDescriptor, error) &&
        writeText(hidrawDir / "dev",
                  std::to_string(kHidrawMajor) + ":" + std::to_string(hidrawNumber) + "\n",
                  error) &&
        writeText(hidrawDir / "uevent",
                  "MAJOR=" + std::to_string(kHidrawMajor) +
                      "\nMINOR=" + std::to_string(hidrawNumber) + "\nDEVNAME=" + hidrawName + "\n",
                  error);
    if (!written)
        return false;
    fs::create_symlink("../../../" + m_hidName, hidrawDir / "device", ec);
    if (!ec) {
        const fs::path target = fs::path("../../devices/pci0000:00") / kPciName / "usb1" / usbName /
                                ifName / m_hidName / "hidraw" / hidrawName;
        fs::create_symlink(target, classDir() / hidrawName, ec);
    }
    if (ec) {
        if (error)
            *error = "cannot link " + hidrawName + ": " + ec.message();
        return false;
    }
    return true;
}

void SysfsTree::removeHidraw(int hidrawNumber) {
    std::error_code ec;
    fs::remove(classDir() / ("hidraw" + std::to_string(hidrawNumber)), ec);
}

void SysfsTree::removeUsbDevice(int port) {
    std::error_code ec;
    fs::remove_all(usbDeviceDir(port), ec);
}

} // namespace tivrel::sim
