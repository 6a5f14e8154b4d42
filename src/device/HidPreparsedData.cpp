/*
 * Reads items out of a report buffer using the capabilities and field layouts held in a
 * HidPreparsedData, and answers with HID status codes. Each report helper first checks the
 * preparsed data, the report type and the buffer. It then keeps the capabilities of that type
 * whose usage page and link collection match and whose report id equals byte 0 of the report.
 * readBits pulls each field from the bit position its HidFieldLayout gives. Button helpers collect
 * the usages that are on; value helpers locate one capability through findValue and read its raw
 * field, which HidP_GetScaledUsageValue then maps onto the physical range.
 */
#include "device/HidPreparsedData.h"

#include <algorithm>
#include <set>

namespace {

// Input, Output and Feature are 0..2, so this check also keeps indexing of the per-type arrays
// within kHidReportTypeCount.
bool validType(HIDP_REPORT_TYPE type) {
    return type >= HidP_Input && type <= HidP_Feature;
}

// Up to 32 bits starting at bitOffset, little-endian as HID packs them.
bool readBits(const BYTE* report, DWORD length, DWORD bitOffset, WORD bitSize, DWORD* out) {
    // Fields wider than 32 bits are cut to their low 32 bits. The length check rounds the last bit
    // up to a whole byte (offset 12, size 8 needs (12+8+7)/8 = 3 bytes), and 64-bit arithmetic
    // keeps a large offset from wrapping.
    const WORD bits = std::min<WORD>(bitSize, 32);
    if (bits == 0 || (std::uint64_t{bitOffset} + bits + 7) / 8 > length)
        return false;
    std::uint64_t value = 0;
    // Bit i of the result is bit bitOffset+i, counted from the least significant bit of each byte:
    // offset 4, size 4 over byte 0xA5 gives 0xA.
    for (WORD i = 0; i < bits; ++i) {
        const DWORD bit = bitOffset + i;
        if (report[bit / 8] & (1u << (bit % 8)))
            value |= std::uint64_t{1} << i;
    }
    *out = static_cast<DWORD>(value);
    return true;
}

// A wanted link collection of 0 accepts every collection.
bool linkMatches(WORD wanted, WORD link) {
    return wanted == 0 || wanted == link;
}

bool usageInCaps(const HIDP_VALUE_CAPS& c, USAGE usage) {
    return c.IsRange ? (usage >= c.Range.UsageMin && usage <= c.Range.UsageMax)
                     : usage == c.NotRange.Usage;
}

// The value capability holding a usage of the report's id, or the status that
// says why there is none.
NTSTATUS findValue(HIDP_REPORT_TYPE type, USAGE usagePage, WORD linkCollection, USAGE usage,
                   PHIDP_PREPARSED_DATA pd, const BYTE* report, DWORD reportLength,
                   std::size_t* index) {
    if (!pd)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (!validType(type))
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (!report || reportLength == 0)
        return HIDP_STATUS_INVALID_REPORT_LENGTH;
    // Set when the usage exists only under other report ids, so the caller gets
    // INCOMPATIBLE_REPORT_ID rather than USAGE_NOT_FOUND.
    bool otherId = false;
    const auto& caps = pd->valueCaps[type];
    for (std::size_t i = 0; i < caps.size(); ++i) {
        const HIDP_VALUE_CAPS& c = caps[i];
        if (c.UsagePage != usagePage || !linkMatches(linkCollection, c.LinkCollection) ||
            !usageInCaps(c, usage))
            continue;
        if (c.ReportID != report[0]) {
            otherId = true;
            continue;
        }
        *index = i;
        return HIDP_STATUS_SUCCESS;
    }
    return otherId ? HIDP_STATUS_INCOMPATIBLE_REPORT_ID : HIDP_STATUS_USAGE_NOT_FOUND;
}

// Expects an index that findValue returned for the same type, since pd, type and index are not
// checked here.
NTSTATUS rawValue(HIDP_REPORT_TYPE type, USAGE usage, PHIDP_PREPARSED_DATA pd, std::size_t index,
                  const BYTE* report, DWORD reportLength, DWORD* value) {
    const HIDP_VALUE_CAPS& c = pd->valueCaps[type][index];
    const HidFieldLayout& layout = pd->valueLayouts[type][index];
    // The usages of a range capability have consecutive fields: usage UsageMin+2 sits at bitOffset
    // + 2*bitSize, while a single usage uses field 0.
    const DWORD field = c.IsRange ? DWORD{usage} - c.Range.UsageMin : 0;
    if (!readBits(report, reportLength, layout.bitOffset + field * layout.bitSize, layout.bitSize,
                  value))
        return HIDP_STATUS_INVALID_REPORT_LENGTH;
    return HIDP_STATUS_SUCCESS;
}

} // namespace

bool HidPreparsedData::hasReport(HIDP_REPORT_TYPE type, BYTE reportId) const {
    return reportByteLength(type, reportId) != 0;
}

WORD HidPreparsedData::reportByteLength(HIDP_REPORT_TYPE type, BYTE reportId) const {
    if (!validType(type))
        return 0;
    // The first entry with the id wins; a length of 0 means absent, which hasReport relies on.
    for (const auto& [id, length] : reports[type])
        if (id == reportId)
            return length;
    return 0;
}

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed, HIDP_CAPS* caps) {
    if (!preparsed)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    *caps = preparsed->caps;
    return HIDP_STATUS_SUCCESS;
}

DWORD HidP_MaxUsageListLength(HIDP_REPORT_TYPE type, USAGE usagePage,
                              PHIDP_PREPARSED_DATA preparsed) {
    if (!preparsed || !validType(type))
        return 0;
    DWORD total = 0;
    // Capabilities that split one array item's usages share its bitOffset, so their fields are
    // counted once: two capabilities at offset 8 with 6 fields each add 6, not 12.
    std::set<DWORD> arraysCounted; // the usages of one array item share its fields
    const auto& caps = preparsed->buttonCaps[type];
    const auto& layouts = preparsed->buttonLayouts[type];
    for (std::size_t i = 0; i < caps.size(); ++i) {
        if (usagePage != 0 && caps[i].UsagePage != usagePage)
            continue;
        if (layouts[i].isArray && !arraysCounted.insert(layouts[i].bitOffset).second)
            continue;
        total += layouts[i].fieldCount;
    }
    return total;
}

NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE type, USAGE usagePage, WORD linkCollection,
                        USAGE* usageList, DWORD* usageLength, PHIDP_PREPARSED_DATA preparsed,
                        const BYTE* report, DWORD reportLength) {
    if (!preparsed)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (!validType(type))
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (!report || reportLength == 0 || !usageLength)
        return HIDP_STATUS_INVALID_REPORT_LENGTH;
    // Usages from every matching capability are gathered before any truncation, so the full count
    // can be returned.
    std::vector<USAGE> found;
    bool matched = false;
    bool otherId = false;
    const auto& caps = preparsed->buttonCaps[type];
    const auto& layouts = preparsed->buttonLayouts[type];
    for (std::size_t i = 0; i < caps.size(); ++i) {
        const HIDP_BUTTON_CAPS& c = caps[i];
        const HidFieldLayout& layout = layouts[i];
        if (c.UsagePage != usagePage || !linkMatches(linkCollection, c.LinkCollection))
            continue;
        if (c.ReportID != report[0]) {
            otherId = true;
            continue;
        }
        matched = true;
        for (WORD f = 0; f < layout.fieldCount; ++f) {
            DWORD v = 0;
            if (!readBits(report, reportLength, layout.bitOffset + DWORD{f} * layout.bitSize,
                          layout.bitSize, &v))
                return HIDP_STATUS_INVALID_REPORT_LENGTH;
            // In a variable item each field stands for usage UsageMin+f (or the single usage), and
            // any nonzero field means on.
            if (!layout.isArray) {
                if (v != 0)
                    found.push_back(c.IsRange ? static_cast<USAGE>(c.Range.UsageMin + f)
                                              : c.NotRange.Usage);
                continue;
            }
            // The field is read as a signed 32-bit number only when the logical minimum is
            // negative.
            const std::int64_t value = layout.logicalMin < 0
                                           ? static_cast<std::int64_t>(static_cast<std::int32_t>(v))
                                           : static_cast<std::int64_t>(v);
            if (value < layout.logicalMin || value > layout.logicalMax)
                continue; // out of range: the field holds no usage
            // With logicalMin 1 and arrayIndexBase 0, a field value of 3 gives index 2, so usage
            // UsageMin+2; a capability with base 4 on the same field maps value 6 to index 1.
            const std::int64_t index = value - layout.logicalMin - layout.arrayIndexBase;
            const std::int64_t span = std::int64_t{c.Range.UsageMax} - c.Range.UsageMin;
            if (index < 0 || index > span)
                continue; // belongs to another usage of the same item
            const auto usage = static_cast<USAGE>(c.Range.UsageMin + index);
            if (usage != 0)
                found.push_back(usage);
        }
    }
    // No capability of the report's id matched: the count is zeroed and the status tells another
    // id from no such usage.
    if (!matched) {
        *usageLength = 0;
        return otherId ? HIDP_STATUS_INCOMPATIBLE_REPORT_ID : HIDP_STATUS_USAGE_NOT_FOUND;
    }
    // At most capacity usages are copied, but *usageLength gets the full count with
    // BUFFER_TOO_SMALL, so the caller can retry with a longer list; a null list only reports the
    // count.
    const DWORD capacity = *usageLength;
    const DWORD n = std::min<DWORD>(capacity, static_cast<DWORD>(found.size()));
    if (usageList)
        std::copy_n(found.begin(), n, usageList);
    *usageLength = static_cast<DWORD>(found.size());
    return found.size() > capacity ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE type, USAGE usagePage, WORD linkCollection,
                            USAGE usage, DWORD* value, PHIDP_PREPARSED_DATA preparsed,
                            const BYTE* report, DWORD reportLength) {
    std::size_t index = 0;
    const NTSTATUS status =
        findValue(type, usagePage, linkCollection, usage, preparsed, report, reportLength, &index);
    if (status != HIDP_STATUS_SUCCESS)
        return status;
    return rawValue(type, usage, preparsed, index, report, reportLength, value);
}

NTSTATUS HidP_GetScaledUsageValue(HIDP_REPORT_TYPE type, USAGE usagePage, WORD linkCollection,
                                  USAGE usage, std::int32_t* value, PHIDP_PREPARSED_DATA preparsed,
                                  const BYTE* report, DWORD reportLength) {
    std::size_t index = 0;
    NTSTATUS status =
        findValue(type, usagePage, linkCollection, usage, preparsed, report, reportLength, &index);
    // The status of findValue and then of rawValue falls through to one check, so raw is used only
    // after both succeed.
    DWORD raw = 0;
    if (status == HIDP_STATUS_SUCCESS)
        status = rawValue(type, usage, preparsed, index, report, reportLength, &raw);
    if (status != HIDP_STATUS_SUCCESS)
        return status;
    const HIDP_VALUE_CAPS& c = preparsed->valueCaps[type][index];
    std::int64_t v = raw;
    // With a negative LogicalMin and BitSize 8, raw 0xFE has its top bit set, giving 254 - 256 =
    // -2; 32-bit fields are reinterpreted as int32 instead.
    if (c.LogicalMin < 0 && c.BitSize > 0 && c.BitSize < 32 && (raw >> (c.BitSize - 1)) & 1u)
        v -= std::int64_t{1} << c.BitSize; // sign-extend
    else if (c.LogicalMin < 0)
        v = static_cast<std::int32_t>(raw);
    const std::int64_t logMin = c.LogicalMin;
    const std::int64_t logMax = c.LogicalMax;
    // An empty or inverted range would give no valid scale, and equal ends would divide by zero
    // below.
    if (logMin >= logMax)
        return HIDP_STATUS_BAD_LOG_PHY_VALUES;
    // A value outside the logical range is the null state for capabilities with HasNull, else an
    // error.
    if (v < logMin || v > logMax)
        return c.HasNull ? HIDP_STATUS_NULL : HIDP_STATUS_VALUE_OUT_OF_RANGE;
    // Without a physical range the logical range is the physical one.
    const bool noPhysical = c.PhysicalMin == 0 && c.PhysicalMax == 0;
    const std::int64_t phyMin = noPhysical ? logMin : c.PhysicalMin;
    const std::int64_t phyMax = noPhysical ? logMax : c.PhysicalMax;
    if (phyMin >= phyMax)
        return HIDP_STATUS_BAD_LOG_PHY_VALUES;
    *value =
        static_cast<std::int32_t>(phyMin + (v - logMin) * (phyMax - phyMin) / (logMax - logMin));
    return HIDP_STATUS_SUCCESS;
}
