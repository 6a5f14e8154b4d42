/*
 * Parses a HID report descriptor byte stream into one HidPreparsedData per top-level collection.
 * Each record holds button and value capability records in the HIDP_* layouts, each paired with a
 * bit layout of its fields, and per-report lengths. run() decodes short items and dispatches them.
 * Global items persist and can be pushed and popped, while local items collect usages and are
 * cleared after every main item. Input, Output and Feature items turn the current state into
 * capability records. The closing End Collection of a top-level collection totals lengths and
 * counts into its HIDP_CAPS. parse() wraps the Parser and discards all output on any error.
 */
#include "device/ReportDescriptorParser.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

// These values are bits 2-3 of an item's prefix byte; the value 3 is reserved.
enum ItemType { kMain = 0, kGlobal = 1, kLocal = 2 };

// These values are bits 4-7 of the prefix byte of a main item.
enum MainTag {
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kFeature = 0xB,
    kEndCollection = 0xC
};

enum GlobalTag {
    kUsagePage = 0x0,
    kLogicalMin = 0x1,
    kLogicalMax = 0x2,
    kPhysicalMin = 0x3,
    kPhysicalMax = 0x4,
    kUnitExponent = 0x5,
    kUnit = 0x6,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};

enum LocalTag {
    kUsage = 0x0,
    kUsageMin = 0x1,
    kUsageMax = 0x2,
    kDesignatorIndex = 0x3,
    kDesignatorMin = 0x4,
    kDesignatorMax = 0x5,
    kStringIndex = 0x7,
    kStringMin = 0x8,
    kStringMax = 0x9,
    kDelimiter = 0xA,
};

// These are bits of an Input, Output or Feature item's data. A clear constant bit means data, a
// clear variable bit means array, and a clear relative bit means absolute.
constexpr DWORD kFlagConstant = 0x01;
constexpr DWORD kFlagVariable = 0x02;
constexpr DWORD kFlagRelative = 0x04;
constexpr DWORD kFlagNullState = 0x40;
constexpr BYTE kLongItemPrefix = 0xFE;

// Item data as written; signed or unsigned reading depends on context.
struct ItemData {
    // Data bytes are assembled little-endian, so the bytes 0x34 0x12 give 0x1234, with size 2.
    DWORD raw = 0;
    int size = 0;

    // The value is sign-extended from its written size, so raw 0xFF of size 1 gives -1. A size of
    // 0 has raw 0 and gives 0.
    std::int32_t asSigned() const {
        switch (size) {
        case 1:
            return static_cast<std::int8_t>(raw);
        case 2:
            return static_cast<std::int16_t>(raw);
        default:
            return static_cast<std::int32_t>(raw);
        }
    }
    // One- and two-byte data stays positive, so raw 0xFF gives 255.
    std::int32_t asUnsigned() const { return static_cast<std::int32_t>(raw); }
};

// Global state lasts across main items until it is changed again or restored by Pop.
struct Globals {
    USAGE usagePage = 0;
    ItemData logicalMin;
    ItemData logicalMax;
    ItemData physicalMin;
    ItemData physicalMax;
    DWORD unitExponent = 0;
    DWORD unit = 0;
    DWORD reportSize = 0;
    DWORD reportCount = 0;
    BYTE reportId = 0;
};

struct UsageEntry {
    USAGE page = 0;
    USAGE min = 0;
    USAGE max = 0;
    bool isRange = false;

    // The bounds are inclusive, so min 1 and max 8 give 8. A single usage has min equal to max and
    // gives 1.
    DWORD count() const { return static_cast<DWORD>(max - min) + 1; }
};

// Local state covers only the next main item, which clears it.
struct Locals {
    std::vector<UsageEntry> usages;
    std::optional<DWORD> usageMin; // waiting for its Usage Maximum
    WORD stringIndex = 0;
    WORD stringMin = 0;
    WORD stringMax = 0;
    bool stringRange = false;
    WORD designatorIndex = 0;
    WORD designatorMin = 0;
    WORD designatorMax = 0;
    bool designatorRange = false;
    bool inDelimiter = false;
    bool delimiterUsageTaken = false;
};

struct LinkNode {
    USAGE usagePage = 0;
    USAGE usage = 0;
};

// Resolves the "logical maximum 0xFF in one byte" habit: with a non-negative
// minimum the maximum is read unsigned.
std::int32_t rangeMax(const ItemData& min, const ItemData& max) {
    // A minimum of 0 with a one-byte maximum of 0xFF gives 255. A minimum of 0x81, which is -127,
    // with a maximum of 0x7F gives 127.
    return min.asSigned() < 0 ? max.asSigned() : max.asUnsigned();
}

// m_current points into m_out, which grows only when a top-level collection opens. At that moment
// the previous pointer is no longer used, so a reallocation cannot leave it dangling.
class Parser {
public:
    explicit Parser(std::vector<HidPreparsedData>& out) : m_out(out) {}

    bool run(const BYTE* data, std::size_t size);
    bool usesReportIds() const { return m_usesReportIds; }
    const QString& error() const { return m_error; }

private:
    bool fail(const QString& text) {
        m_error = text;
        return false;
    }
    bool item(int type, int tag, const ItemData& d);
    bool mainItem(int tag, const ItemData& d);
    bool globalItem(int tag, const ItemData& d);
    void localItem(int tag, const ItemData& d);
    void addUsage(const UsageEntry& e);
    USAGE pageOf(const ItemData& d) const {
        // A four-byte usage carries its own page in the high 16 bits, so 0x000C00E9 is page
        // 0x000C, usage 0x00E9. Shorter usages take the current Usage Page.
        return d.size == 4 ? static_cast<USAGE>(d.raw >> 16) : m_globals.usagePage;
    }
    bool openCollection();
    bool closeCollection();
    bool dataItem(HIDP_REPORT_TYPE type, DWORD flags);
    void addButtonCaps(HIDP_REPORT_TYPE type, const UsageEntry& e, const HidFieldLayout& layout,
                       DWORD flags);
    void addValueCaps(HIDP_REPORT_TYPE type, const UsageEntry& e, const HidFieldLayout& layout,
                      DWORD flags);
    template <typename Caps> void fillCommon(Caps& c, const UsageEntry& e, DWORD flags) const;
    void finishCollection();

    std::vector<HidPreparsedData>& m_out;
    Globals m_globals;
    std::vector<Globals> m_globalStack;
    Locals m_locals;
    int m_depth = 0;
    HidPreparsedData* m_current = nullptr;
    std::vector<LinkNode> m_links; // link collections of the current top-level one
    std::vector<WORD> m_linkStack; // open link collections, innermost last
    // This holds the next free data index for each report type, and it restarts at 0 for each
    // top-level collection.
    std::array<WORD, kHidReportTypeCount> m_dataIndex{};
    // Keyed by report type and id, these bit totals span the whole descriptor and are never reset
    // per collection.
    std::map<std::pair<int, BYTE>, DWORD> m_reportBits; // bits after the id byte
    bool m_usesReportIds = false;
    QString m_error;
};

bool Parser::run(const BYTE* data, std::size_t size) {
    std::size_t pos = 0;
    while (pos < size) {
        const BYTE prefix = data[pos];
        if (prefix == kLongItemPrefix) {
            if (pos + 1 >= size)
                return fail(QStringLiteral("truncated long item at byte %1").arg(pos));
            // A long item is its prefix, a data-size byte and a tag byte followed by that many
            // data bytes, so it is skipped in full.
            pos += 3 + data[pos + 1]; // no long items are defined; skip them
            if (pos > size)
                return fail(QStringLiteral("truncated long item"));
            continue;
        }
        const int sizeCode = prefix & 0x03;
        // Size code 3 means four data bytes, so the prefix 0x27 carries 4 bytes and 0x26 carries
        // 2.
        const int dataSize = sizeCode == 3 ? 4 : sizeCode;
        if (pos + 1 + static_cast<std::size_t>(dataSize) > size)
            return fail(QStringLiteral("truncated item at byte %1").arg(pos));
        ItemData d;
        d.size = dataSize;
        for (int i = 0; i < dataSize; ++i)
            d.raw |= static_cast<DWORD>(data[pos + 1 + static_cast<std::size_t>(i)]) << (8 * i);
        // For example, prefix 0x75 is size 1, type 1 (global) and tag 7, which is Report Size.
        if (!item((prefix >> 2) & 0x03, prefix >> 4, d))
            return false;
        pos += 1 + static_cast<std::size_t>(dataSize);
    }
    if (m_depth != 0)
        return fail(QStringLiteral("collection not closed at the end of the descriptor"));
    return true;
}

bool Parser::item(int type, int tag, const ItemData& d) {
    switch (type) {
    case kMain:
        return mainItem(tag, d);
    case kGlobal:
        return globalItem(tag, d);
    case kLocal:
        localItem(tag, d);
        return true;
    default:
        return true; // reserved item types carry nothing we use
    }
}

// Tags other than the listed main tags are ignored, but they still end the local state below.
bool Parser::mainItem(int tag, const ItemData& d) {
    bool ok = true;
    switch (tag) {
    case kInput:
        ok = dataItem(HidP_Input, d.raw);
        break;
    case kOutput:
        ok = dataItem(HidP_Output, d.raw);
        break;
    case kFeature:
        ok = dataItem(HidP_Feature, d.raw);
        break;
    case kCollection:
        ok = openCollection();
        break;
    case kEndCollection:
        ok = closeCollection();
        break;
    default:
        break;
    }
    // Locals are cleared even when the item failed or its tag was unknown.
    m_locals = Locals{}; // local items end with every main item
    return ok;
}

bool Parser::globalItem(int tag, const ItemData& d) {
    switch (tag) {
    case kUsagePage:
        m_globals.usagePage = static_cast<USAGE>(d.raw);
        break;
    case kLogicalMin:
        m_globals.logicalMin = d;
        break;
    case kLogicalMax:
        m_globals.logicalMax = d;
        break;
    case kPhysicalMin:
        m_globals.physicalMin = d;
        break;
    case kPhysicalMax:
        m_globals.physicalMax = d;
        break;
    case kUnitExponent:
        m_globals.unitExponent = d.raw;
        break;
    case kUnit:
        m_globals.unit = d.raw;
        break;
    case kReportSize:
        m_globals.reportSize = d.raw;
        break;
    case kReportCount:
        m_globals.reportCount = d.raw;
        break;
    case kReportId:
        // Report ids must fit in one byte and cannot be 0. After the first valid id, every report
        // in the descriptor is treated as id-prefixed.
        if (d.raw == 0 || d.raw > 0xFF)
            return fail(QStringLiteral("invalid report id %1").arg(d.raw));
        m_globals.reportId = static_cast<BYTE>(d.raw);
        m_usesReportIds = true;
        break;
    case kPush:
        // Push saves a full copy of the globals, and Pop restores the most recent copy.
        m_globalStack.push_back(m_globals);
        break;
    case kPop:
        if (m_globalStack.empty())
            return fail(QStringLiteral("pop without push"));
        m_globals = m_globalStack.back();
        m_globalStack.pop_back();
        break;
    default:
        break;
    }
    return true;
}

void Parser::addUsage(const UsageEntry& e) {
    // Within a delimiter set the first usage stands for the set; the others are aliases.
    if (m_locals.inDelimiter) {
        if (m_locals.delimiterUsageTaken)
            return;
        m_locals.delimiterUsageTaken = true;
    }
    m_locals.usages.push_back(e);
}

void Parser::localItem(int tag, const ItemData& d) {
    const auto word = static_cast<WORD>(d.raw);
    switch (tag) {
    case kUsage:
        addUsage({pageOf(d), word, word, false});
        break;
    case kUsageMin:
        // The minimum is stored with its page in the high half. With page 0x09 and a minimum of 1,
        // the stored value is 0x00090001, so a later page change cannot alter the range.
        m_locals.usageMin = d.size == 4 ? d.raw : (DWORD{m_globals.usagePage} << 16) | word;
        break;
    case kUsageMax:
        // The range takes its page from the minimum, and only the low 16 bits of the maximum are
        // used. A maximum with no pending minimum is ignored, and a maximum below the minimum
        // drops the whole range.
        if (m_locals.usageMin) {
            const auto page = static_cast<USAGE>(*m_locals.usageMin >> 16);
            const auto min = static_cast<USAGE>(*m_locals.usageMin);
            if (word >= min)
                addUsage({page, min, word, true});
            m_locals.usageMin.reset();
        }
        break;
    case kStringIndex:
        m_locals.stringIndex = word;
        break;
    case kStringMin:
        m_locals.stringMin = word;
        m_locals.stringRange = true;
        break;
    case kStringMax:
        m_locals.stringMax = word;
        m_locals.stringRange = true;
        break;
    case kDesignatorIndex:
        m_locals.designatorIndex = word;
        break;
    case kDesignatorMin:
        m_locals.designatorMin = word;
        m_locals.designatorRange = true;
        break;
    case kDesignatorMax:
        m_locals.designatorMax = word;
        m_locals.designatorRange = true;
        break;
    case kDelimiter:
        // Data 1 opens a delimiter set and any other value closes it. Either way the next usage is
        // eligible to be taken again.
        m_locals.inDelimiter = d.raw == 1;
        m_locals.delimiterUsageTaken = false;
        break;
    default:
        break;
    }
}

// The collection's usage is its first local usage; without one, only the current page is recorded.
// Link nodes are numbered in opening order within a top-level collection, so the top-level
// collection itself is node 0.
bool Parser::openCollection() {
    LinkNode node;
    if (!m_locals.usages.empty()) {
        node.usagePage = m_locals.usages.front().page;
        node.usage = m_locals.usages.front().min;
    } else {
        node.usagePage = m_globals.usagePage;
    }
    if (m_depth == 0) {
        m_out.emplace_back();
        m_current = &m_out.back();
        m_current->caps.UsagePage = node.usagePage;
        m_current->caps.Usage = node.usage;
        m_links.clear();
        m_linkStack.clear();
        m_dataIndex = {};
    }
    m_links.push_back(node);
    m_linkStack.push_back(static_cast<WORD>(m_links.size() - 1));
    ++m_depth;
    return true;
}

bool Parser::closeCollection() {
    if (m_depth == 0)
        return fail(QStringLiteral("end collection without a collection"));
    --m_depth;
    // Popping only the stack keeps the closed node in m_links, where fields recorded earlier still
    // refer to it.
    m_linkStack.pop_back();
    if (m_depth == 0)
        finishCollection();
    return true;
}

// m_linkStack must not be empty, which dataItem guarantees by skipping items outside collections.
// Without a string or designator range, the single index fills both the minimum and the maximum.
template <typename Caps> void Parser::fillCommon(Caps& c, const UsageEntry& e, DWORD flags) const {
    const WORD link = m_linkStack.back();
    c.UsagePage = e.page;
    c.ReportID = m_globals.reportId;
    c.BitField = static_cast<WORD>(flags);
    c.LinkCollection = link;
    c.LinkUsage = m_links[link].usage;
    c.LinkUsagePage = m_links[link].usagePage;
    c.IsRange = e.isRange ? 1 : 0;
    c.IsAbsolute = (flags & kFlagRelative) ? 0 : 1;
    c.IsStringRange = m_locals.stringRange ? 1 : 0;
    c.IsDesignatorRange = m_locals.designatorRange ? 1 : 0;
    c.Range.UsageMin = e.min;
    c.Range.UsageMax = e.max;
    c.NotRange.Usage = e.min;
    c.Range.StringMin = m_locals.stringRange ? m_locals.stringMin : m_locals.stringIndex;
    c.Range.StringMax = m_locals.stringRange ? m_locals.stringMax : m_locals.stringIndex;
    c.NotRange.StringIndex = c.Range.StringMin;
    c.Range.DesignatorMin =
        m_locals.designatorRange ? m_locals.designatorMin : m_locals.designatorIndex;
    c.Range.DesignatorMax =
        m_locals.designatorRange ? m_locals.designatorMax : m_locals.designatorIndex;
    c.NotRange.DesignatorIndex = c.Range.DesignatorMin;
}

void Parser::addButtonCaps(HIDP_REPORT_TYPE type, const UsageEntry& e, const HidFieldLayout& layout,
                           DWORD flags) {
    HIDP_BUTTON_CAPS c;
    fillCommon(c, e, flags);
    c.ReportCount = layout.fieldCount;
    WORD& index = m_dataIndex[static_cast<std::size_t>(type)];
    // Data indices run consecutively per report type across both button and value caps. If the
    // next index is 3 and the usage is a range of 8, this cap gets 3..10 and the next one starts
    // at 11.
    c.Range.DataIndexMin = index;
    c.Range.DataIndexMax = static_cast<WORD>(index + e.count() - 1);
    c.NotRange.DataIndex = index;
    index = static_cast<WORD>(index + e.count());
    m_current->buttonCaps[type].push_back(c);
    m_current->buttonLayouts[type].push_back(layout);
}

void Parser::addValueCaps(HIDP_REPORT_TYPE type, const UsageEntry& e, const HidFieldLayout& layout,
                          DWORD flags) {
    HIDP_VALUE_CAPS c;
    fillCommon(c, e, flags);
    c.HasNull = (flags & kFlagNullState) ? 1 : 0;
    c.BitSize = layout.bitSize;
    c.ReportCount = layout.fieldCount;
    c.UnitsExp = m_globals.unitExponent;
    c.Units = m_globals.unit;
    c.LogicalMin = layout.logicalMin;
    c.LogicalMax = layout.logicalMax;
    // Physical limits come straight from the globals, while logical limits come from the layout
    // computed in dataItem.
    c.PhysicalMin = m_globals.physicalMin.asSigned();
    c.PhysicalMax = rangeMax(m_globals.physicalMin, m_globals.physicalMax);
    WORD& index = m_dataIndex[static_cast<std::size_t>(type)];
    c.Range.DataIndexMin = index;
    c.Range.DataIndexMax = static_cast<WORD>(index + e.count() - 1);
    c.NotRange.DataIndex = index;
    index = static_cast<WORD>(index + e.count());
    m_current->valueCaps[type].push_back(c);
    m_current->valueLayouts[type].push_back(layout);
}

bool Parser::dataItem(HIDP_REPORT_TYPE type, DWORD flags) {
    const std::uint64_t bits =
        std::uint64_t{m_globals.reportSize} * std::uint64_t{m_globals.reportCount};
    DWORD& used = m_reportBits[{type, m_globals.reportId}];
    // One byte is kept for the report id, so the fields may use at most kMaxReportBytes - 1 bytes.
    // The bits are counted even outside collections and for padding, so the offsets of later
    // fields stay correct.
    if (used + bits > std::uint64_t{ReportDescriptorParser::kMaxReportBytes - 1} * 8)
        return fail(QStringLiteral("report %1 is longer than %2 bytes")
                        .arg(m_globals.reportId)
                        .arg(ReportDescriptorParser::kMaxReportBytes));
    // Offsets always leave byte 0 free, even without report ids. For example, a first item of 8
    // bits times 2 starts at bit 8 and raises used to 16, so the next item for that id starts at
    // bit 24.
    const DWORD start = used + 8; // fields follow the report id byte
    used += static_cast<DWORD>(bits);
    if (m_depth == 0 || bits == 0)
        return true; // fields outside any collection belong to no one
    auto& reports = m_current->reports[type];
    if (std::none_of(reports.begin(), reports.end(),
                     [&](const auto& r) { return r.first == m_globals.reportId; }))
        reports.emplace_back(m_globals.reportId, WORD{0});

    std::vector<UsageEntry> usages = m_locals.usages;
    if (usages.empty()) {
        if (flags & kFlagConstant)
            return true; // padding
        // A data item with no usages gets a single usage 0 on the current page.
        usages.push_back({m_globals.usagePage, 0, 0, false});
    }
    HidFieldLayout layout;
    layout.bitSize = static_cast<WORD>(std::min<DWORD>(m_globals.reportSize, 0xFFFF));
    layout.logicalMin = m_globals.logicalMin.asSigned();
    layout.logicalMax = rangeMax(m_globals.logicalMin, m_globals.logicalMax);
    const bool isArray = !(flags & kFlagVariable);
    const auto count = static_cast<WORD>(std::min<DWORD>(m_globals.reportCount, 0xFFFF));

    // In an array item, each usage entry becomes one button cap over the same fields.
    // arrayIndexBase counts the usages before it, so a range 1..8 followed by one single usage
    // gives bases 0 and 8.
    if (isArray) {
        // Every usage shares the same fields; a field's value picks one usage.
        layout.isArray = true;
        layout.bitOffset = start;
        layout.fieldCount = count;
        DWORD indexBase = 0;
        for (const UsageEntry& e : usages) {
            layout.arrayIndexBase = static_cast<WORD>(std::min<DWORD>(indexBase, 0xFFFF));
            addButtonCaps(type, e, layout, flags);
            indexBase += e.count();
        }
        return true;
    }
    // Variable fields take the usages in order; the last usage covers what is left.
    const bool isButton = m_globals.reportSize == 1;
    DWORD field = 0;
    for (std::size_t i = 0; i < usages.size() && field < count; ++i) {
        UsageEntry e = usages[i];
        const DWORD left = count - field;
        // A range takes as many fields as remain, up to its size, so the range 1..8 with 3 fields
        // left is trimmed to 1..3. A single usage takes one field, except the last one, which
        // takes all remaining fields. Usages beyond the field count are dropped.
        DWORD n = e.isRange ? std::min(e.count(), left) : 1;
        if (i + 1 == usages.size() && !e.isRange)
            n = left;
        if (e.isRange)
            e.max = static_cast<USAGE>(e.min + n - 1);
        layout.bitOffset = start + field * m_globals.reportSize;
        layout.fieldCount = static_cast<WORD>(n);
        if (isButton)
            addButtonCaps(type, e, layout, flags);
        else
            addValueCaps(type, e, layout, flags);
        field += n;
    }
    return true;
}

void Parser::finishCollection() {
    HidPreparsedData& pd = *m_current;
    HIDP_CAPS& caps = pd.caps;
    caps.NumberLinkCollectionNodes = static_cast<WORD>(m_links.size());
    for (int t = 0; t < kHidReportTypeCount; ++t) {
        WORD longest = 0;
        for (auto& [id, length] : pd.reports[static_cast<std::size_t>(t)]) {
            // The length is the bits rounded up to bytes plus the id byte, so 20 bits give 3 + 1 =
            // 4 bytes. The bit total includes fields that other collections declared under the
            // same type and id.
            length = static_cast<WORD>((m_reportBits[{t, id}] + 7) / 8 + 1);
            longest = std::max(longest, length);
        }
        const auto buttons = static_cast<WORD>(pd.buttonCaps[static_cast<std::size_t>(t)].size());
        const auto values = static_cast<WORD>(pd.valueCaps[static_cast<std::size_t>(t)].size());
        const WORD indices = m_dataIndex[static_cast<std::size_t>(t)];
        switch (t) {
        case HidP_Input:
            caps.InputReportByteLength = longest;
            caps.NumberInputButtonCaps = buttons;
            caps.NumberInputValueCaps = values;
            caps.NumberInputDataIndices = indices;
            break;
        case HidP_Output:
            caps.OutputReportByteLength = longest;
            caps.NumberOutputButtonCaps = buttons;
            caps.NumberOutputValueCaps = values;
            caps.NumberOutputDataIndices = indices;
            break;
        default:
            caps.FeatureReportByteLength = longest;
            caps.NumberFeatureButtonCaps = buttons;
            caps.NumberFeatureValueCaps = values;
            caps.NumberFeatureDataIndices = indices;
            break;
        }
    }
    m_current = nullptr;
}

} // namespace

// The report-id flag is copied into every collection, because it describes the whole descriptor.
// On failure the collections are cleared so that no partial result survives, and m_error holds the
// reason.
bool ReportDescriptorParser::parse(const BYTE* data, std::size_t size) {
    m_collections.clear();
    m_error.clear();
    Parser parser(m_collections);
    const bool ok = parser.run(data, size);
    m_usesReportIds = parser.usesReportIds();
    for (HidPreparsedData& pd : m_collections)
        pd.usesReportIds = m_usesReportIds;
    if (!ok) {
        m_error = parser.error();
        m_collections.clear();
    }
    return ok;
}
