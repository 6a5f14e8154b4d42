#pragma once

// Reads a HID report descriptor into one HidPreparsedData per top-level
// collection: usage page and usage, report byte lengths per report type, and the
// button and value capabilities with the bit layout of their fields.

#include "device/HidPreparsedData.h"

#include <QString>

#include <cstddef>
#include <vector>

class ReportDescriptorParser {
public:
    // Largest report we accept, id byte included (what hidraw can move at once).
    static constexpr DWORD kMaxReportBytes = 4096;

    // False for a malformed descriptor; errorText() says what is wrong.
    bool parse(const BYTE* data, std::size_t size);
    bool parse(const std::vector<BYTE>& data) { return parse(data.data(), data.size()); }

    const std::vector<HidPreparsedData>& collections() const { return m_collections; }
    bool usesReportIds() const { return m_usesReportIds; }
    const QString& errorText() const { return m_error; }

private:
    std::vector<HidPreparsedData> m_collections;
    bool m_usesReportIds = false;
    QString m_error;
};
