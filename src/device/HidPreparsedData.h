#pragma once

// What the report descriptor says about one top-level collection, and the report
// helpers that read items out of its reports (the HidP_ calls a HID stack offers).

#include "device/HidTypes.h"

#include <array>
#include <utility>
#include <vector>

// Where the fields of one capability sit in a report buffer whose byte 0 is the
// report id (0 when the device uses no report ids).
struct HidFieldLayout {
    DWORD bitOffset = 0;
    WORD bitSize = 0;
    WORD fieldCount = 0;
    bool isArray = false;
    // Array items hold indices into the main item's usage list; this capability
    // owns the indices arrayIndexBase .. arrayIndexBase + usage count - 1.
    WORD arrayIndexBase = 0;
    std::int32_t logicalMin = 0;
    std::int32_t logicalMax = 0;
};

struct HidPreparsedData {
    HIDP_CAPS caps;
    bool usesReportIds = false;
    std::array<std::vector<HIDP_BUTTON_CAPS>, kHidReportTypeCount> buttonCaps;
    std::array<std::vector<HidFieldLayout>, kHidReportTypeCount> buttonLayouts;
    std::array<std::vector<HIDP_VALUE_CAPS>, kHidReportTypeCount> valueCaps;
    std::array<std::vector<HidFieldLayout>, kHidReportTypeCount> valueLayouts;
    // Report id -> byte length (with the id byte) of each report of this collection.
    std::array<std::vector<std::pair<BYTE, WORD>>, kHidReportTypeCount> reports;

    bool hasReport(HIDP_REPORT_TYPE type, BYTE reportId) const;
    // 0 when the collection has no such report.
    WORD reportByteLength(HIDP_REPORT_TYPE type, BYTE reportId) const;
};

using PHIDP_PREPARSED_DATA = const HidPreparsedData*;

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed, HIDP_CAPS* caps);

// Most usages HidP_GetUsages can return for a page (0 = every page).
DWORD HidP_MaxUsageListLength(HIDP_REPORT_TYPE type, USAGE usagePage,
                              PHIDP_PREPARSED_DATA preparsed);

// The buttons of usagePage that are on in the report. *usageLength holds the list's
// capacity on entry and the number found on return.
NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE type, USAGE usagePage, WORD linkCollection,
                        USAGE* usageList, DWORD* usageLength, PHIDP_PREPARSED_DATA preparsed,
                        const BYTE* report, DWORD reportLength);

// The raw (unsigned) value of a usage.
NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE type, USAGE usagePage, WORD linkCollection,
                            USAGE usage, DWORD* value, PHIDP_PREPARSED_DATA preparsed,
                            const BYTE* report, DWORD reportLength);

// The value of a usage in physical units (logical value when no physical range is given).
NTSTATUS HidP_GetScaledUsageValue(HIDP_REPORT_TYPE type, USAGE usagePage, WORD linkCollection,
                                  USAGE usage, std::int32_t* value, PHIDP_PREPARSED_DATA preparsed,
                                  const BYTE* report, DWORD reportLength);
