#pragma once

// One HID top-level collection: lists the collections present, opens one by path,
// describes its reports and moves reports in and out with a timeout that Close
// (from any thread) cuts short.
//
// Paths look like "/dev/hidraw3#vid_320f&pid_222e&mi_01&col04": the device node
// (below the device root), then the USB ids, the interface number and, when the
// interface has several top-level collections, the collection number (from 1).
// "vid_"/"pid_" are left out for nodes without ids.

#include "device/HidPreparsedData.h"
#include "device/HidTypes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

// One entry of a report's item table: one per button capability, and one per
// usage of each value capability.
struct HidDataItem {
    BYTE isButton = 0;
    BYTE reserved = 0;
    USAGE usagePage = 0;
    NTSTATUS status = HIDP_STATUS_SUCCESS; // last report helper result for this item
    DWORD reportId = 0;
    BYTE isSet = 0;
    // Button item: usages lowest..highest; the list holds the usages that are on,
    // packed at the front and ended by 0 when shorter than its capacity.
    USAGE usageMin = 0;
    USAGE usageMax = 0;
    DWORD usageCapacity = 0;
    std::vector<USAGE> usages;
    // Value item.
    USAGE usage = 0;
    DWORD value = 0;
    std::int32_t scaledValue = 0;
};

// The numbers a path carries (0 where a part is absent).
struct HidPathInfo {
    WORD vendorId = 0;
    WORD productId = 0;
    DWORD interfaceNumber = 0;
    DWORD collectionNumber = 0;
};

class HidDevice {
public:
    HidDevice();
    ~HidDevice(); // aborts a waiting read or write and waits for it to leave
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    // Folder that holds dev/ and sys/: set in code, else $TIVREL_DEVICE_ROOT, else "/".
    static QString DeviceRoot();
    static void SetDeviceRoot(const QString& root); // empty = back to the default

    // Path list: Enumerate replaces it (stable order) and rewinds the cursor.
    bool Enumerate();
    QString NextPath(); // empty when the list is exhausted or absent
    void FreePaths();
    int PathCount() const;
    QStringList Paths() const;

    bool Open(const QString& path, bool readAccess, bool writeAccess, bool overlapped,
              bool exclusive);
    bool Reopen();
    void Close();
    bool IsOpen() const;

    // One report; result 1 or 0; *bytesTransferred (if given) is always written.
    // timeoutMs may be INFINITE. Close from another thread ends the wait at once.
    // Read returns only input reports of this collection; the report id is byte 0.
    int Read(BYTE* buffer, DWORD length, DWORD* bytesTransferred, DWORD timeoutMs);
    // Every input report of an interface reaches each of its collections. A reader
    // that waits long for rare reports (events) beside a busy one (command replies)
    // can take the others in batches: after draining reports not its own, it looks
    // again only after this pause (0, the default: at once). Kept across opens.
    void SetForeignReportPause(DWORD ms);
    int Write(const BYTE* buffer, DWORD length, DWORD* bytesTransferred, DWORD timeoutMs);
    // Drops the input reports waiting to be read, without blocking.
    bool FlushQueue();
    // Sends one output report (byte 0 = report id); true when it went out.
    bool SetOutputReport(const BYTE* report, DWORD length);

    // The item tables an open builds from a collection's capabilities: one item per
    // button capability, one per usage of each value capability, by report type.
    static std::array<std::vector<HidDataItem>, kHidReportTypeCount>
    BuildItemTables(const HidPreparsedData& preparsed);
    // Fills the items of the report's report id from the report; false when a value
    // item cannot be read (items before it keep their new values).
    static bool UnpackReport(const BYTE* report, DWORD length, HIDP_REPORT_TYPE type,
                             HidDataItem* items, DWORD itemCount, PHIDP_PREPARSED_DATA preparsed);
    // The same into this object's own item table of that report type.
    bool UnpackReport(const BYTE* report, DWORD length, HIDP_REPORT_TYPE type);

    // Valid from a successful open to the next open or close.
    const QString& DevicePath() const; // the path given to the last open
    const HIDP_CAPS& Caps() const;
    const HIDD_ATTRIBUTES& Attributes() const;
    DWORD InterfaceNumber() const;
    DWORD CollectionNumber() const;
    PHIDP_PREPARSED_DATA PreparsedData() const;
    std::vector<HidDataItem>& DataItems(HIDP_REPORT_TYPE type);
    const std::vector<HIDP_BUTTON_CAPS>& ButtonCaps(HIDP_REPORT_TYPE type) const;
    const std::vector<HIDP_VALUE_CAPS>& ValueCaps(HIDP_REPORT_TYPE type) const;
    std::vector<BYTE>& ReportBuffer(HIDP_REPORT_TYPE type); // report byte length, zeroed

    bool IsReading() const;
    bool IsWriting() const;
    // Plain words about the last failure of Enumerate, Open, Read or Write.
    QString LastError() const;

    static HidPathInfo ParsePath(const QString& path);
    static DWORD ParseInterfaceNumber(const QString& path);
    static DWORD ParseCollectionNumber(const QString& path);
    // Whether the device node behind a path still exists.
    static bool PathPresent(const QString& path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
