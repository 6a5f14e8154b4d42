#pragma once

// The HID vocabulary the device code shares: capability records, attributes and
// status codes with the shapes and values callers of a HID class driver expect.

#include "platform/WinTypes.h"

#include <cstdint>

using USAGE = WORD;
using NTSTATUS = std::int32_t;

enum HIDP_REPORT_TYPE { HidP_Input = 0, HidP_Output = 1, HidP_Feature = 2 };
inline constexpr int kHidReportTypeCount = 3;

// Status codes of the report helpers (HidP_GetUsages and friends).
inline constexpr NTSTATUS HidStatus(std::uint32_t code) {
    return static_cast<NTSTATUS>(code);
}
inline constexpr NTSTATUS HIDP_STATUS_SUCCESS = HidStatus(0x00110000u);
inline constexpr NTSTATUS HIDP_STATUS_NULL = HidStatus(0x80110001u);
inline constexpr NTSTATUS HIDP_STATUS_INVALID_PREPARSED_DATA = HidStatus(0xC0110001u);
inline constexpr NTSTATUS HIDP_STATUS_INVALID_REPORT_TYPE = HidStatus(0xC0110002u);
inline constexpr NTSTATUS HIDP_STATUS_INVALID_REPORT_LENGTH = HidStatus(0xC0110003u);
inline constexpr NTSTATUS HIDP_STATUS_USAGE_NOT_FOUND = HidStatus(0xC0110004u);
inline constexpr NTSTATUS HIDP_STATUS_VALUE_OUT_OF_RANGE = HidStatus(0xC0110005u);
inline constexpr NTSTATUS HIDP_STATUS_BAD_LOG_PHY_VALUES = HidStatus(0xC0110006u);
inline constexpr NTSTATUS HIDP_STATUS_BUFFER_TOO_SMALL = HidStatus(0xC0110007u);
inline constexpr NTSTATUS HIDP_STATUS_INCOMPATIBLE_REPORT_ID = HidStatus(0xC011000Au);

struct HIDD_ATTRIBUTES {
    DWORD Size = sizeof(HIDD_ATTRIBUTES);
    WORD VendorID = 0;
    WORD ProductID = 0;
    WORD VersionNumber = 0;
};

struct HIDP_CAPS {
    USAGE Usage = 0;
    USAGE UsagePage = 0;
    // Byte lengths count the leading report id byte (0 when the device uses no ids).
    WORD InputReportByteLength = 0;
    WORD OutputReportByteLength = 0;
    WORD FeatureReportByteLength = 0;
    WORD Reserved[17] = {};
    WORD NumberLinkCollectionNodes = 0;
    WORD NumberInputButtonCaps = 0;
    WORD NumberInputValueCaps = 0;
    WORD NumberInputDataIndices = 0;
    WORD NumberOutputButtonCaps = 0;
    WORD NumberOutputValueCaps = 0;
    WORD NumberOutputDataIndices = 0;
    WORD NumberFeatureButtonCaps = 0;
    WORD NumberFeatureValueCaps = 0;
    WORD NumberFeatureDataIndices = 0;
};

// Range and NotRange are both filled (a single usage is the range usage..usage),
// so either view can be read.
struct HidpCapsRange {
    USAGE UsageMin = 0;
    USAGE UsageMax = 0;
    WORD StringMin = 0;
    WORD StringMax = 0;
    WORD DesignatorMin = 0;
    WORD DesignatorMax = 0;
    WORD DataIndexMin = 0;
    WORD DataIndexMax = 0;
};

struct HidpCapsNotRange {
    USAGE Usage = 0;
    WORD StringIndex = 0;
    WORD DesignatorIndex = 0;
    WORD DataIndex = 0;
};

struct HIDP_BUTTON_CAPS {
    USAGE UsagePage = 0;
    BYTE ReportID = 0;
    BYTE IsAlias = 0;
    WORD BitField = 0;
    WORD LinkCollection = 0;
    USAGE LinkUsage = 0;
    USAGE LinkUsagePage = 0;
    BYTE IsRange = 0;
    BYTE IsStringRange = 0;
    BYTE IsDesignatorRange = 0;
    BYTE IsAbsolute = 0;
    WORD ReportCount = 0;
    HidpCapsRange Range;
    HidpCapsNotRange NotRange;
};

struct HIDP_VALUE_CAPS {
    USAGE UsagePage = 0;
    BYTE ReportID = 0;
    BYTE IsAlias = 0;
    WORD BitField = 0;
    WORD LinkCollection = 0;
    USAGE LinkUsage = 0;
    USAGE LinkUsagePage = 0;
    BYTE IsRange = 0;
    BYTE IsStringRange = 0;
    BYTE IsDesignatorRange = 0;
    BYTE IsAbsolute = 0;
    BYTE HasNull = 0;
    WORD BitSize = 0;
    WORD ReportCount = 0;
    DWORD UnitsExp = 0;
    DWORD Units = 0;
    std::int32_t LogicalMin = 0;
    std::int32_t LogicalMax = 0;
    std::int32_t PhysicalMin = 0;
    std::int32_t PhysicalMax = 0;
    HidpCapsRange Range;
    HidpCapsNotRange NotRange;
};
