/*
 * Checks ReportDescriptorParser and the HidP_ extraction functions against fixed descriptors.
 * Parameterized cases compare each collection's HIDP_CAPS with expected report lengths and cap
 * counts. Other tests look at single button and value caps, malformed input, and how
 * HidP_GetUsages, HidP_GetUsageValue, HidP_GetScaledUsageValue and HidDevice::UnpackReport read
 * fields from report bytes. HidDevice::ParsePath is checked on path strings. A seeded random test
 * mutates a real descriptor thousands of times to show that parsing and extraction stay within
 * bounds.
 */
#include "device/HidDevice.h"
#include "device/ReportDescriptorParser.h"

#include "FakeHidDescriptors.h"

#include <gtest/gtest.h>

namespace {

// Fields are in the order the kCases rows list them: usage, three report lengths, button and value
// cap counts per report type, then link collection nodes.
struct ExpectedCollection {
    USAGE usagePage, usage;
    WORD inputLength, outputLength, featureLength;
    WORD inputButtons, inputValues, outputButtons, outputValues, featureButtons, featureValues;
    WORD linkNodes;
};

struct DescriptorCase {
    const char* name;
    std::vector<BYTE> descriptor;
    bool usesReportIds;
    std::vector<ExpectedCollection> collections;
};

// Push and pop: the 16-bit size pushed before the 4-bit detour applies again after pop.
std::vector<BYTE> pushPop() {
    // The input length of 4 is two 4-bit fields (1 byte), one 16-bit field (2 bytes) and the zero
    // id byte added when no report ids are used.
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, // Vendor FF00, Application
            0x15, 0x00, 0x26, 0xFF, 0x0F, 0x75, 0x10, // Logical 0..4095, Size 16
            0x95, 0x01, 0xA4,                         // Count 1, Push
            0x75, 0x04, 0x95, 0x02, 0x09, 0x02, 0x81, // Size 4, Count 2, Usage 2, Input
            0x02, 0xB4,                               // Pop
            0x09, 0x03, 0x81, 0x02,                   // Usage 3, Input: 16 bits again
            0xC0};
}

// Features with report ids 5 and 6 in one collection: lengths follow the longer.
std::vector<BYTE> twoFeatures() {
    // Report 5 needs 2 data bytes and report 6 needs 7; with the id byte these are 3 and 8, and
    // the feature length is the larger, 8.
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, // Vendor FF00, Application
            0x85, 0x05, 0x09, 0x10, 0x75, 0x08, 0x95, // Report 5, Usage 10, Size 8,
            0x02, 0xB1, 0x02,                         // Count 2, Feature
            0x85, 0x06, 0x09, 0x11, 0x95, 0x07, 0xB1, // Report 6, Usage 11, Count 7,
            0x02,                                     // Feature
            0xC0};
}

// PlainMouse has two link nodes: the application collection and the physical one inside it that
// holds its buttons.
const DescriptorCase kCases[] = {
    {"MouseInterface1",
     fakehid::mouseInterface1(),
     true,
     {
         {0x0001, 0x06, 8, 0, 0, 2, 0, 0, 0, 0, 0, 1},
         {0x0001, 0x80, 2, 0, 0, 1, 0, 0, 0, 0, 0, 1},
         {0x000C, 0x01, 3, 0, 0, 1, 0, 0, 0, 0, 0, 1},
         {0xFF1C, 0x92, 64, 64, 0, 0, 1, 0, 1, 0, 0, 1},
     }},
    {"PlainMouse", fakehid::plainMouse(), false, {{0x0001, 0x02, 5, 0, 0, 1, 3, 0, 0, 0, 0, 2}}},
    {"ValueRange", fakehid::valueRange(), false, {{0xFF00, 0x01, 5, 9, 0, 0, 1, 0, 1, 0, 0, 1}}},
    {"PushPop", pushPop(), false, {{0xFF00, 0x01, 4, 0, 0, 0, 2, 0, 0, 0, 0, 1}}},
    {"TwoFeatures", twoFeatures(), true, {{0xFF00, 0x01, 0, 0, 8, 0, 0, 0, 0, 0, 2, 1}}},
};

class DescriptorCases : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorCases, CollectionsMatch) {
    const DescriptorCase& c = GetParam();
    ReportDescriptorParser parser;
    ASSERT_TRUE(parser.parse(c.descriptor)) << parser.errorText().toStdString();
    EXPECT_EQ(parser.usesReportIds(), c.usesReportIds);
    ASSERT_EQ(parser.collections().size(), c.collections.size());
    for (std::size_t i = 0; i < c.collections.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const HIDP_CAPS& caps = parser.collections()[i].caps;
        const ExpectedCollection& e = c.collections[i];
        EXPECT_EQ(caps.UsagePage, e.usagePage);
        EXPECT_EQ(caps.Usage, e.usage);
        EXPECT_EQ(caps.InputReportByteLength, e.inputLength);
        EXPECT_EQ(caps.OutputReportByteLength, e.outputLength);
        EXPECT_EQ(caps.FeatureReportByteLength, e.featureLength);
        EXPECT_EQ(caps.NumberInputButtonCaps, e.inputButtons);
        EXPECT_EQ(caps.NumberInputValueCaps, e.inputValues);
        EXPECT_EQ(caps.NumberOutputButtonCaps, e.outputButtons);
        EXPECT_EQ(caps.NumberOutputValueCaps, e.outputValues);
        EXPECT_EQ(caps.NumberFeatureButtonCaps, e.featureButtons);
        EXPECT_EQ(caps.NumberFeatureValueCaps, e.featureValues);
        EXPECT_EQ(caps.NumberLinkCollectionNodes, e.linkNodes);
    }
}

INSTANTIATE_TEST_SUITE_P(ReportDescriptorParser, DescriptorCases, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A failed parse must leave no collections behind, so callers never see a half-parsed result. An
// empty descriptor is not an error and gives zero collections.
TEST(ReportDescriptorParser, RejectsMalformedDescriptors) {
    struct Bad {
        const char* name;
        std::vector<BYTE> bytes;
    };
    const Bad cases[] = {
        {"truncated item", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x26, 0xFF}},
        {"pop without push", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xB4, 0xC0}},
        {"end without collection", {0x05, 0x01, 0xC0}},
        {"open collection", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01}},
        {"report id 0", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x00, 0xC0}},
        {"report too long",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x01, 0x75, 0x08, 0x96, 0x00, 0x20, 0x81,
          0x02, 0xC0}},
    };
    for (const Bad& b : cases) {
        ReportDescriptorParser parser;
        EXPECT_FALSE(parser.parse(b.bytes)) << b.name;
        EXPECT_FALSE(parser.errorText().isEmpty()) << b.name;
        EXPECT_TRUE(parser.collections().empty()) << b.name;
    }
    ReportDescriptorParser empty;
    EXPECT_TRUE(empty.parse(std::vector<BYTE>{}));
    EXPECT_TRUE(empty.collections().empty());
}

TEST(ReportDescriptorParser, CapabilitiesDescribeUsagesRangesAndLimits) {
    ReportDescriptorParser parser;
    ASSERT_TRUE(parser.parse(fakehid::plainMouse()));
    const HidPreparsedData& pd = parser.collections().front();
    ASSERT_EQ(pd.buttonCaps[HidP_Input].size(), 1u);
    const HIDP_BUTTON_CAPS& buttons = pd.buttonCaps[HidP_Input][0];
    EXPECT_EQ(buttons.UsagePage, 0x09);
    EXPECT_TRUE(buttons.IsRange);
    EXPECT_EQ(buttons.Range.UsageMin, 1);
    EXPECT_EQ(buttons.Range.UsageMax, 3);
    EXPECT_EQ(buttons.LinkCollection, 1); // inside the physical collection
    EXPECT_EQ(buttons.LinkUsage, 0x01);
    // X, Y and wheel are separate non-range caps, each a signed 8-bit relative field from -127 to
    // 127.
    ASSERT_EQ(pd.valueCaps[HidP_Input].size(), 3u);
    const USAGE expected[] = {0x30, 0x31, 0x38};
    for (std::size_t i = 0; i < 3; ++i) {
        const HIDP_VALUE_CAPS& v = pd.valueCaps[HidP_Input][i];
        EXPECT_FALSE(v.IsRange);
        EXPECT_EQ(v.NotRange.Usage, expected[i]);
        EXPECT_EQ(v.LogicalMin, -127);
        EXPECT_EQ(v.LogicalMax, 127);
        EXPECT_EQ(v.BitSize, 8);
        EXPECT_EQ(v.ReportCount, 1);
        EXPECT_FALSE(v.IsAbsolute);
    }

    ReportDescriptorParser ranged;
    ASSERT_TRUE(ranged.parse(fakehid::valueRange()));
    const HIDP_VALUE_CAPS& range = ranged.collections().front().valueCaps[HidP_Input].front();
    EXPECT_TRUE(range.IsRange);
    EXPECT_EQ(range.Range.UsageMin, 0x30);
    EXPECT_EQ(range.Range.UsageMax, 0x33);
    EXPECT_EQ(range.LogicalMax, 255); // two-byte maximum read unsigned
    EXPECT_EQ(ranged.collections().front().caps.NumberInputDataIndices, 4);
}

TEST(ReportDescriptorParser, OneByteMaximumIsUnsignedWhenMinimumIsNotNegative) {
    // Logical Maximum written as the single byte 0xFF next to a minimum of 0.
    const std::vector<BYTE> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x01, 0x15,
                                 0x00, 0x25, 0xFF, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0};
    ReportDescriptorParser parser;
    ASSERT_TRUE(parser.parse(d));
    // Read as signed, 0xFF would be -1 and the range 0..-1 would be empty; next to a non-negative
    // minimum it is taken as 255.
    EXPECT_EQ(parser.collections().front().valueCaps[HidP_Input].front().LogicalMax, 255);
}

// Report extraction over parsed fields.
class ReportExtraction : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mouseInterface.parse(fakehid::mouseInterface1()));
        ASSERT_TRUE(plain.parse(fakehid::plainMouse()));
    }
    // Takes the 1-based collection number used in paths, so col01 is 1, and indexes the 0-based
    // list.
    const HidPreparsedData& collection(int n) const {
        return mouseInterface.collections()[static_cast<std::size_t>(n - 1)];
    }
    ReportDescriptorParser mouseInterface;
    ReportDescriptorParser plain;
};

TEST_F(ReportExtraction, ButtonsOfVariableAndArrayItems) {
    // Keyboard report: left shift + right alt, keys 0x04 and 0x05.
    const BYTE keys[8] = {0x01, 0x42, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00};
    const HidPreparsedData& keyboard = collection(1);
    // 14 is the longest usage list this page can yield in one report, used as the list capacity.
    EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0x07, &keyboard), 14u);
    USAGE list[14] = {};
    DWORD n = 14;
    // Modifier byte 0x42 has bits 1 and 6 set, giving 0xE1 and 0xE6 ahead of array keys 0x04 and
    // 0x05; zero array entries are not listed.
    ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x07, 0, list, &n, &keyboard, keys, 8),
              HIDP_STATUS_SUCCESS);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(list[0], 0xE1);
    EXPECT_EQ(list[1], 0xE6);
    EXPECT_EQ(list[2], 0x04);
    EXPECT_EQ(list[3], 0x05);

    // With room for 2 entries, the call fails and sets n to the 4 it needs.
    n = 2;
    EXPECT_EQ(HidP_GetUsages(HidP_Input, 0x07, 0, list, &n, &keyboard, keys, 8),
              HIDP_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 4u);

    // Consumer event: the 16-bit array field is the usage itself.
    const BYTE event[3] = {0x03, 0x81, 0x04};
    n = 1;
    // The bytes 0x81 and 0x04 read little-endian give usage 0x0481; an all-zero field below means
    // no event, so n is 0.
    ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x0C, 0, list, &n, &collection(3), event, 3),
              HIDP_STATUS_SUCCESS);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(list[0], 0x0481);
    const BYTE none[3] = {0x03, 0x00, 0x00};
    n = 1;
    EXPECT_EQ(HidP_GetUsages(HidP_Input, 0x0C, 0, list, &n, &collection(3), none, 3),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(n, 0u);
}

TEST_F(ReportExtraction, StatusesForForeignReportsAndMissingUsages) {
    const BYTE command[64] = {0x04, 0xAA};
    USAGE list[4] = {};
    DWORD n = 4;
    // Id 0x04 is not a report of collection 3, so a usage that exists there gives
    // INCOMPATIBLE_REPORT_ID.
    EXPECT_EQ(HidP_GetUsages(HidP_Input, 0x0C, 0, list, &n, &collection(3), command, 64),
              HIDP_STATUS_INCOMPATIBLE_REPORT_ID);
    n = 4;
    // Page 0x09 has no usages in collection 3, which is reported as USAGE_NOT_FOUND even though
    // the report id is also wrong.
    EXPECT_EQ(HidP_GetUsages(HidP_Input, 0x09, 0, list, &n, &collection(3), command, 64),
              HIDP_STATUS_USAGE_NOT_FOUND);
    DWORD value = 0;
    // Collection 4 accepts id 0x04; the value array starts at byte 1, so its first element is
    // 0xAA.
    EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 0xFF1C, 0, 0x01, &value, &collection(4), command, 64),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(value, 0xAAu); // first element of the value array
    EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 0xFF1C, 0, 0x01, &value, &collection(4), command, 1),
              HIDP_STATUS_INVALID_REPORT_LENGTH);
    EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 0xFF1C, 0, 0x02, &value, &collection(4), command, 64),
              HIDP_STATUS_USAGE_NOT_FOUND);
    EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 0xFF1C, 0, 0x01, &value, nullptr, command, 64),
              HIDP_STATUS_INVALID_PREPARSED_DATA);
}

TEST_F(ReportExtraction, ScaledValuesAreSigned) {
    const HidPreparsedData& pd = plain.collections().front();
    // No report ids: byte 0 is 0, then buttons, X = -5, Y = 100, wheel = -1.
    const BYTE report[5] = {0x00, 0x05, 0xFB, 0x64, 0xFF};
    DWORD raw = 0;
    std::int32_t scaled = 0;
    // The raw call returns the byte 0xFB unchanged; the scaled call reads it against the signed
    // range, giving -5.
    ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0x01, 0, 0x30, &raw, &pd, report, 5),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(raw, 0xFBu);
    ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x30, &scaled, &pd, report, 5),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(scaled, -5);
    ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x38, &scaled, &pd, report, 5),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(scaled, -1);
    const BYTE outOfRange[5] = {0x00, 0x00, 0x80, 0x00, 0x00}; // -128 below -127
    // 0x80 is -128, one below the logical minimum, so scaling fails instead of returning it.
    EXPECT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x30, &scaled, &pd, outOfRange, 5),
              HIDP_STATUS_VALUE_OUT_OF_RANGE);
}

// Items are filled in order; items of another report id are skipped, and the call returns false at
// the first missing usage, leaving later items unset.
TEST_F(ReportExtraction, UnpackFillsItemsOfTheReportId) {
    const HidPreparsedData& pd = plain.collections().front();
    HidDataItem buttons;
    buttons.isButton = 1;
    buttons.usagePage = 0x09;
    buttons.usageMin = 2; // only buttons 2..3 belong to this item
    buttons.usageMax = 3;
    // The page's list length is 3, and every slot starts as 0xEE so the test can see which slots
    // are rewritten.
    buttons.usageCapacity = HidP_MaxUsageListLength(HidP_Input, 0x09, &pd);
    buttons.usages.assign(buttons.usageCapacity, 0xEE);
    HidDataItem x;
    x.usagePage = 0x01;
    x.usage = 0x30;
    HidDataItem missing;
    missing.usagePage = 0x01;
    missing.usage = 0x40;
    HidDataItem wheel;
    wheel.usagePage = 0x01;
    wheel.usage = 0x38;
    HidDataItem otherReport;
    otherReport.reportId = 7;
    std::vector<HidDataItem> items = {buttons, x, otherReport, missing, wheel};

    // Byte 1 (0x07) presses buttons 1 to 3, byte 2 gives X = 2, and byte 4 gives wheel = 1.
    const BYTE report[5] = {0x00, 0x07, 0x02, 0x00, 0x01};
    EXPECT_FALSE(HidDevice::UnpackReport(report, 5, HidP_Input, items.data(),
                                         static_cast<DWORD>(items.size()), &pd));
    ASSERT_EQ(items[0].usageCapacity, 3u);
    // Only buttons 2 and 3 fall inside the item's range, and the spare slot is zeroed rather than
    // left at 0xEE.
    EXPECT_EQ(items[0].usages, (std::vector<USAGE>{2, 3, 0}));
    EXPECT_TRUE(items[0].isSet);
    EXPECT_EQ(items[1].value, 2u);
    EXPECT_EQ(items[1].scaledValue, 2);
    EXPECT_TRUE(items[1].isSet);
    EXPECT_FALSE(items[2].isSet); // another report id
    EXPECT_EQ(items[3].status, HIDP_STATUS_USAGE_NOT_FOUND);
    EXPECT_FALSE(items[4].isSet); // unpacking stopped at the unreadable value

    items.erase(items.begin() + 3);
    EXPECT_TRUE(HidDevice::UnpackReport(report, 5, HidP_Input, items.data(),
                                        static_cast<DWORD>(items.size()), &pd));
    EXPECT_EQ(items[3].scaledValue, 1);
}

// Keys match in either case, numbers are hex (COL0A is 10), and a missing key gives 0. Text before
// the '#' is not searched, so "covid_1&mi_09" in a folder name is ignored.
TEST(HidPathParsing, NumbersAfterTheirKeysOrZero) {
    struct Case {
        const char* path;
        WORD vid, pid;
        DWORD mi, col;
    };
    const Case cases[] = {
        {"/dev/hidraw3#vid_320f&pid_2261&mi_01&col04", 0x320F, 0x2261, 1, 4},
        {"/dev/hidraw3#VID_320F&PID_222E&MI_01&COL0A", 0x320F, 0x222E, 1, 10},
        {"/dev/hidraw5#vid_046d&pid_c52b&mi_02", 0x046D, 0xC52B, 2, 0},
        {"/dev/hidraw7#&mi_03", 0, 0, 3, 0},
        {"/dev/hidraw8", 0, 0, 0, 0},
        {"/tmp/covid_1&mi_09/dev/hidraw1#vid_0001&pid_0002&mi_00", 1, 2, 0, 0},
        {"\\\\?\\hid#vid_320f&pid_222e&mi_01&col03#7&1a2b&0&0002#{4d1e55b2}", 0x320F, 0x222E, 1, 3},
    };
    for (const Case& c : cases) {
        const HidPathInfo info = HidDevice::ParsePath(QString::fromLatin1(c.path));
        EXPECT_EQ(info.vendorId, c.vid) << c.path;
        EXPECT_EQ(info.productId, c.pid) << c.path;
        EXPECT_EQ(info.interfaceNumber, c.mi) << c.path;
        EXPECT_EQ(info.collectionNumber, c.col) << c.path;
    }
}

} // namespace

namespace {

// Descriptors come from devices: arbitrary bytes must parse or fail, never crash,
// and reports of any length must be read within their bounds.
TEST(ReportDescriptorParser, ArbitraryBytesAreHandledSafely) {
    // The fixed seed makes every run mutate the same way, so a failure reproduces. Only the top
    // byte of this linear congruential state is used, because its low bits repeat with short
    // periods.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<BYTE>(seed >> 24);
    };
    const std::vector<BYTE> base = fakehid::mouseInterface1();
    for (int round = 0; round < 3000; ++round) {
        std::vector<BYTE> d = base;
        // Overwrites 1 to 8 random bytes of the copy; every third round also truncates it to a
        // random shorter length, possibly zero.
        const int edits = 1 + next() % 8;
        for (int e = 0; e < edits; ++e)
            d[next() % d.size()] = next();
        if (round % 3 == 0)
            d.resize(next() % d.size());
        ReportDescriptorParser parser;
        // A rejected descriptor is acceptable; only accepted ones go on to extraction.
        if (!parser.parse(d))
            continue;
        for (const HidPreparsedData& pd : parser.collections()) {
            // Random reports of 1 to 80 bytes, so some are shorter than any field and some carry
            // ids the collection does not use.
            std::vector<BYTE> report(next() % 80 + 1);
            for (BYTE& b : report)
                b = next();
            for (int t = 0; t < kHidReportTypeCount; ++t) {
                const auto type = static_cast<HIDP_REPORT_TYPE>(t);
                for (const HIDP_BUTTON_CAPS& c : pd.buttonCaps[type]) {
                    // Statuses are ignored, since the test only requires that every call stays
                    // within the buffers it is given.
                    std::vector<USAGE> list(HidP_MaxUsageListLength(type, c.UsagePage, &pd) + 1);
                    DWORD n = static_cast<DWORD>(list.size());
                    HidP_GetUsages(type, c.UsagePage, 0, list.data(), &n, &pd, report.data(),
                                   static_cast<DWORD>(report.size()));
                }
                for (const HIDP_VALUE_CAPS& c : pd.valueCaps[type]) {
                    std::int32_t scaled = 0;
                    HidP_GetScaledUsageValue(type, c.UsagePage, 0, c.Range.UsageMax, &scaled, &pd,
                                             report.data(), static_cast<DWORD>(report.size()));
                }
            }
        }
    }
}

} // namespace
