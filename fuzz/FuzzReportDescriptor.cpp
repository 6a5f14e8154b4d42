// A node's report descriptor parsed as HidDevice opens it, and what the program takes
// from each top-level collection: the caps, the report lengths and the item tables
// with which the reports the device sends are unpacked.
// Input: 2 bytes of descriptor length (little-endian), the descriptor, then one
// report that is unpacked as each report type of each collection.

#include "FuzzSupport.h"

#include "device/HidDevice.h"
#include "device/ReportDescriptorParser.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t length = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const BYTE* descriptor = data + 2;
    std::vector<BYTE> report(descriptor + length, data + size);

    ReportDescriptorParser parser;
    if (!parser.parse(descriptor, length))
        return 0;
    for (const HidPreparsedData& pd : parser.collections()) {
        HIDP_CAPS caps;
        if (HidP_GetCaps(&pd, &caps) != HIDP_STATUS_SUCCESS)
            std::abort();
        const WORD lengths[kHidReportTypeCount] = {
            caps.InputReportByteLength, caps.OutputReportByteLength, caps.FeatureReportByteLength};
        auto tables = HidDevice::BuildItemTables(pd);
        for (int t = 0; t < kHidReportTypeCount; ++t) {
            const auto type = static_cast<HIDP_REPORT_TYPE>(t);
            // A report of the stated length, as the device's reads deliver it.
            std::vector<BYTE> buffer = report;
            if (lengths[t] != 0)
                buffer.resize(lengths[t], 0);
            if (buffer.empty())
                continue;
            pd.hasReport(type, buffer[0]);
            pd.reportByteLength(type, buffer[0]);
            auto& items = tables[static_cast<std::size_t>(t)];
            HidDevice::UnpackReport(buffer.data(), static_cast<DWORD>(buffer.size()), type,
                                    items.data(), static_cast<DWORD>(items.size()), &pd);
            // A button item keeps only the usages of its own range, packed at the front.
            for (const HidDataItem& item : items) {
                if (!item.isButton)
                    continue;
                for (const USAGE u : item.usages) {
                    if (u == 0)
                        break;
                    if (u < item.usageMin || u > item.usageMax)
                        std::abort();
                }
            }
        }
    }
    return 0;
}
