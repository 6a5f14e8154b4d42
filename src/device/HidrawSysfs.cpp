/*
 * Reads hidraw node facts from a sysfs tree and builds device file paths, with every path placed
 * under a caller-given root. ListNodes finds node names, and ReadNode resolves each node's device
 * link to its HID device folder. When that folder's parent holds a USB interface number, ReadNode
 * climbs one more level for the ids; otherwise it falls back to the HID uevent. NodeKey and
 * NodePath only derive strings. No state is kept, so every call reads the files again.
 */
#include "device/HidrawSysfs.h"

#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& s) {
    return fs::path(s.toStdString());
}

fs::path classDir(const QString& root) {
    return toPath(root) / "sys" / "class" / "hidraw";
}

// -1 unless name is "hidraw" followed by digits only.
int nodeNumber(const QString& name) {
    static const QString prefix = QStringLiteral("hidraw");
    if (!name.startsWith(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 6)
        return -1;
    bool ok = false;
    const int n = name.mid(prefix.size()).toInt(&ok, 10);
    return ok && n >= 0 && name.at(prefix.size()).isDigit() ? n : -1;
}

bool readText(const fs::path& file, std::string* text) {
    std::ifstream in(file);
    if (!in)
        return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// On success the trimmed text is parsed as base 16, so a file holding "046d" and a newline yields
// 0x046D. On any failure *value is left as it was, which is why callers zero their variables
// first.
bool readHex(const fs::path& file, DWORD* value) {
    std::string text;
    if (!readText(file, &text))
        return false;
    bool ok = false;
    const DWORD v = QString::fromStdString(text).trimmed().toUInt(&ok, 16);
    if (ok)
        *value = v;
    return ok;
}

bool readBinary(const fs::path& file, std::vector<BYTE>* data) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// HID_ID=0003:0000320F:0000222E (bus, vendor, product) from a HID device's uevent.
void readHidId(const fs::path& hidDir, HidrawNodeInfo* info) {
    std::string text;
    if (!readText(hidDir / "uevent", &text))
        return;
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("HID_ID=")))
            continue;
        const QStringList parts = line.mid(7).split(QLatin1Char(':'));
        if (parts.size() == 3) {
            info->vendorId = static_cast<WORD>(parts[1].toUInt(nullptr, 16));
            info->productId = static_cast<WORD>(parts[2].toUInt(nullptr, 16));
        }
    }
}

} // namespace

namespace HidrawSysfs {

bool ListNodes(const QString& root, std::vector<QString>* names, QString* error) {
    names->clear();
    std::error_code ec;
    const fs::path dir = classDir(root);
    // This check also returns true when exists() itself fails, because an error there makes it
    // return false.
    if (!fs::exists(dir, ec))
        return true; // no hidraw support loaded: nothing attached
    std::vector<std::pair<int, QString>> found;
    // Iteration stops at the first error, and ec then reports that error below. Entries whose
    // names fail nodeNumber are skipped.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = QString::fromStdString(it->path().filename().string());
        const int n = nodeNumber(name);
        if (n >= 0)
            found.emplace_back(n, name);
    }
    if (ec) {
        *error =
            QStringLiteral("cannot list %1: %2")
                .arg(QString::fromStdString(dir.string()), QString::fromStdString(ec.message()));
        return false;
    }
    // Sorting is by the parsed number, so hidraw2 comes before hidraw10, whereas a plain string
    // sort would reverse them.
    std::sort(found.begin(), found.end());
    for (auto& entry : found)
        names->push_back(entry.second);
    return true;
}

bool ReadNode(const QString& root, const QString& name, HidrawNodeInfo* info) {
    *info = HidrawNodeInfo{};
    info->name = name;
    info->number = nodeNumber(name);
    if (info->number < 0)
        return false;
    std::error_code ec;
    // canonical() resolves the "device" link to the real HID device folder, so the parent paths
    // below are its real ancestors in the tree.
    const fs::path hidDir = fs::canonical(classDir(root) / toPath(name) / "device", ec);
    if (ec)
        return false;
    // A missing descriptor does not fail the read; haveDescriptor records whether it was found.
    info->haveDescriptor = readBinary(hidDir / "report_descriptor", &info->reportDescriptor);
    const fs::path interfaceDir = hidDir.parent_path();
    DWORD interfaceNumber = 0;
    // The presence of bInterfaceNumber marks the parent as a USB interface. Its parent, the USB
    // device folder, then supplies the ids, and any id file that cannot be read stays 0.
    if (readHex(interfaceDir / "bInterfaceNumber", &interfaceNumber)) {
        const fs::path usbDir = interfaceDir.parent_path();
        DWORD vid = 0, pid = 0, version = 0;
        readHex(usbDir / "idVendor", &vid);
        readHex(usbDir / "idProduct", &pid);
        readHex(usbDir / "bcdDevice", &version);
        info->interfaceNumber = interfaceNumber;
        info->vendorId = static_cast<WORD>(vid);
        info->productId = static_cast<WORD>(pid);
        info->versionNumber = static_cast<WORD>(version);
    } else {
        readHidId(hidDir, info); // not a USB device (Bluetooth, I2C, uhid)
    }
    return true;
}

QString NodeKey(const QString& root, const QString& name) {
    std::error_code ec;
    const fs::path hidDir = fs::canonical(classDir(root) / toPath(name) / "device", ec);
    if (ec)
        return {};
    // The key joins the name, the resolved device folder and the descriptor's change time, counted
    // in the file clock's units. If any of these cannot be read, the key is empty rather than
    // partial.
    const auto changed = fs::last_write_time(hidDir / "report_descriptor", ec);
    if (ec)
        return {};
    return name + QLatin1Char('|') + QString::fromStdString(hidDir.string()) + QLatin1Char('|') +
           QString::number(static_cast<qint64>(changed.time_since_epoch().count()));
}

QString NodePath(const QString& root, const QString& name) {
    QString base = root;
    // Trailing slashes are removed before joining, so "/tmp/sim//" with "hidraw0" gives
    // "/tmp/sim/dev/hidraw0". An empty name gives the folder "<root>/dev/", which is the path
    // HidrawWatch watches.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/dev/") + name;
}

} // namespace HidrawSysfs
