#include "device/RuntimeCatalog.h"

#include <algorithm>

namespace tivrel {

namespace {

DeviceCatalogData freeRows(DeviceCatalogData data) {
    for (DeviceCatalogEntry& row : data.rows) {
        row.present = 0;
        row.devicePath.clear();
    }
    return data;
}

} // namespace

RuntimeCatalog::RuntimeCatalog() : RuntimeCatalog(BuiltInCatalogData()) {}

RuntimeCatalog::RuntimeCatalog(const DeviceCatalogTable& rows)
    : RuntimeCatalog(DeviceCatalogData{rows, kDeviceListPresets}) {}

RuntimeCatalog::RuntimeCatalog(const DeviceCatalogData& data)
    : m_data(freeRows(data)), m_rows(m_data.rows) {}

DeviceCatalogEntry RuntimeCatalog::row(int index) const {
    if (!inRange(index))
        return {};
    const std::lock_guard lock(m_mutex);
    return m_rows[static_cast<std::size_t>(index)];
}

DeviceCatalogTable RuntimeCatalog::snapshot() const {
    const std::lock_guard lock(m_mutex);
    return m_rows;
}

bool RuntimeCatalog::isPresent(int index) const {
    if (!inRange(index))
        return false;
    const std::lock_guard lock(m_mutex);
    return m_rows[static_cast<std::size_t>(index)].present != 0;
}

QString RuntimeCatalog::devicePath(int index) const {
    if (!inRange(index))
        return {};
    const std::lock_guard lock(m_mutex);
    return m_rows[static_cast<std::size_t>(index)].devicePath;
}

bool RuntimeCatalog::anyFree() const {
    const std::lock_guard lock(m_mutex);
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const DeviceCatalogEntry& row) { return row.isFree(); });
}

bool RuntimeCatalog::hasFreeRow(WORD vendorId, WORD productId, WORD interfaceNumber,
                                WORD collection) const {
    const std::lock_guard lock(m_mutex);
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const DeviceCatalogEntry& row) {
        return row.isFree() && row.vendorId == vendorId && row.productId == productId &&
               row.interfaceNumber == interfaceNumber && row.collection == collection;
    });
}

bool RuntimeCatalog::holdsPath(const QString& path) const {
    const std::lock_guard lock(m_mutex);
    return holdsPathLocked(path);
}

bool RuntimeCatalog::holdsPathLocked(const QString& path) const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [&](const DeviceCatalogEntry& row) { return row.devicePath == path; });
}

std::vector<std::pair<int, QString>> RuntimeCatalog::presentRows() const {
    std::vector<std::pair<int, QString>> rows;
    const std::lock_guard lock(m_mutex);
    for (int i = 0; i < kDeviceCatalogRowCount; ++i) {
        const DeviceCatalogEntry& row = m_rows[static_cast<std::size_t>(i)];
        if (row.present != 0)
            rows.emplace_back(i, row.devicePath);
    }
    return rows;
}

int RuntimeCatalog::claim(const DeviceCatalogEntry& key, const QString& path) {
    if (path.isEmpty())
        return -1;
    const std::lock_guard lock(m_mutex);
    // One interface is one device: rows that differ only in kind must not both take it.
    if (holdsPathLocked(path))
        return -1;
    for (int i = 0; i < kDeviceCatalogRowCount; ++i) {
        DeviceCatalogEntry& row = m_rows[static_cast<std::size_t>(i)];
        if (row.isFree() && CatalogRowsEqual(row, key)) {
            row.present = 1;
            row.devicePath = path;
            return i;
        }
    }
    return -1;
}

bool RuntimeCatalog::release(int index) {
    if (!inRange(index))
        return false;
    const std::lock_guard lock(m_mutex);
    DeviceCatalogEntry& row = m_rows[static_cast<std::size_t>(index)];
    if (row.isFree())
        return false;
    row.present = 0;
    row.devicePath.clear();
    return true;
}

} // namespace tivrel
