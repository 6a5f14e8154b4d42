#pragma once

// The run-time copy of the supported-interface table. The scanner thread marks
// rows present and records their paths; the UI thread reads them while it
// handles the scanner's messages. Every access takes the lock; readers get copies.
// The tables it was made from (with the ids of the device ids files) stay as
// they were: every look-up of a row or preset by key runs on data().

#include "device/DeviceCatalog.h"

#include <QString>

#include <mutex>
#include <utility>
#include <vector>

namespace tivrel {

class RuntimeCatalog {
public:
    RuntimeCatalog(); // the compiled-in tables, every row free
    explicit RuntimeCatalog(const DeviceCatalogTable& rows); // with the compiled-in presets
    explicit RuntimeCatalog(const DeviceCatalogData& data);
    RuntimeCatalog(const RuntimeCatalog&) = delete;
    RuntimeCatalog& operator=(const RuntimeCatalog&) = delete;

    static constexpr int rowCount() { return kDeviceCatalogRowCount; }

    // The rows (every one free) and list presets this catalogue was made from;
    // fixed for its life, so read without the lock.
    const DeviceCatalogData& data() const { return m_data; }

    // A copy of one row; an empty row when index is out of range.
    DeviceCatalogEntry row(int index) const;
    // A copy of the whole table, for the look-ups of DeviceCatalog.h.
    DeviceCatalogTable snapshot() const;
    bool isPresent(int index) const;
    QString devicePath(int index) const;

    bool anyFree() const;
    // Whether some free row has these ids, interface and collection.
    bool hasFreeRow(WORD vendorId, WORD productId, WORD interfaceNumber, WORD collection) const;
    // Whether some row has this path recorded.
    bool holdsPath(const QString& path) const;
    // Present rows with their paths, in row order.
    std::vector<std::pair<int, QString>> presentRows() const;

    // The first free row equal to key (CatalogRowsEqual) becomes present with
    // path; its index, or -1 when there is none or another row holds the path.
    int claim(const DeviceCatalogEntry& key, const QString& path);
    // The row becomes free (present 0, path empty); false when it already was.
    bool release(int index);

private:
    static bool inRange(int index) { return index >= 0 && index < kDeviceCatalogRowCount; }
    bool holdsPathLocked(const QString& path) const;

    const DeviceCatalogData m_data;
    mutable std::mutex m_mutex;
    DeviceCatalogTable m_rows;
};

} // namespace tivrel
