#pragma once

// What sysfs tells about hidraw nodes: ids, release number, USB interface and
// report descriptor, read the same way for real and simulated devices.

#include "platform/WinTypes.h"

#include <QString>

#include <vector>

struct HidrawNodeInfo {
    QString name; // "hidraw3"
    int number = -1;
    WORD vendorId = 0;
    WORD productId = 0;
    WORD versionNumber = 0;
    DWORD interfaceNumber = 0;
    std::vector<BYTE> reportDescriptor;
    bool haveDescriptor = false;
};

namespace HidrawSysfs {

// hidraw node names under <root>/sys/class/hidraw, ordered by their number.
// False (with *error) when the folder exists but cannot be read; a missing
// folder means no nodes.
bool ListNodes(const QString& root, std::vector<QString>* names, QString* error);

// Reads one node's facts; false when its sysfs entry is missing.
bool ReadNode(const QString& root, const QString& name, HidrawNodeInfo* info);

// Names one connection of a node: the HID device folder (the kernel numbers it
// anew on every plug) and its descriptor's change time. Empty when unreadable.
QString NodeKey(const QString& root, const QString& name);

// "<root>/dev/<name>"
QString NodePath(const QString& root, const QString& name);

} // namespace HidrawSysfs
