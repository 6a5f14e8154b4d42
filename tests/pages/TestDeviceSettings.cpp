// The key and value checks of the settings other programs reach: numbered keys,
// the D-Bus types a value may arrive in, colours. A key or value that slips through
// here would reach a family's setter.

#include "pages/DeviceSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Getter shared by every row of the table; it ignores the page and index and returns an invalid
// QVariant.
QVariant None(DevicePage&, int) {
    return {};
}
// Setter shared by every row; it accepts any value by returning SettingResult::Done(), so the rows
// differ only in key, count and type.
SettingResult Nothing(DevicePage&, int, const QVariant&) {
    return SettingResult::Done();
}

// The two patterned rows use N for a number from 1 to 7, so count 7 gives keys dpi.stage.1 to
// dpi.stage.7 at indexes 0 to 6. The two plain rows have count 0, which means one key with no
// number.
const DeviceSetting kRows[] = {
    {"dpi.stage.N", 7, SettingType::Integer, &None, &Nothing},
    {"dpi.stage.N.enabled", 7, SettingType::Boolean, &None, &Nothing},
    {"dpi.active", 0, SettingType::Integer, &None, &Nothing},
    {"report-rate", 0, SettingType::Integer, &None, &Nothing},
};
const DeviceSettingTable kTable{kRows};

TEST(DeviceSettings, KeysFindTheirRowAndNumber) {
    const struct {
        const char* key;
        const char* row; // nullptr: refused
        int index;
    } cases[] = {
        {"dpi.stage.1", "dpi.stage.N", 0},
        {"dpi.stage.7", "dpi.stage.N", 6},
        {"dpi.stage.3.enabled", "dpi.stage.N.enabled", 2},
        {"dpi.active", "dpi.active", 0},
        {"report-rate", "report-rate", 0},
        {"dpi.stage.0", nullptr, 0},
        {"dpi.stage.8", nullptr, 0},
        {"dpi.stage.02", nullptr, 0},
        {"dpi.stage.+2", nullptr, 0},
        {"dpi.stage.-1", nullptr, 0},
        {"dpi.stage. 2", nullptr, 0},
        {"dpi.stage.99999999999", nullptr, 0},
        {"dpi.stage.N", nullptr, 0}, // the pattern itself is no key
        {"dpi.stage", nullptr, 0},
        {"dpi.stage.2.enabled.x", nullptr, 0},
        {"DPI.ACTIVE", nullptr, 0},
        {"dpi.active.1", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a match which never writes the index cannot pass the index check by
        // chance; refused cases leave it unchecked.
        int index = -1;
        const DeviceSetting* row = FindSetting(kTable, QString::fromLatin1(c.key), &index);
        if (!c.row) {
            EXPECT_EQ(row, nullptr) << c.key;
            continue;
        }
        // ASSERT rather than EXPECT: a missing row ends the test before row->key is read through a
        // null pointer.
        ASSERT_NE(row, nullptr) << c.key;
        // Compared by text, so the match must be the pattern row itself: dpi.stage.3.enabled maps
        // to dpi.stage.N.enabled at index 2, not to dpi.stage.N.
        EXPECT_STREQ(row->key, c.row) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
    }
}

TEST(DeviceSettings, EveryListedKeyIsFoundAgain) {
    for (const DeviceSetting& row : kTable.settings) {
        // std::max gives each plain row (count 0) one pass at index 0, while each patterned row
        // gets one pass per number.
        for (int i = 0; i < std::max(row.count, 1); ++i) {
            int index = -1;
            const QString key = SettingKey(row, i);
            // Compared by address: the key SettingKey builds must lead back to this same row of
            // kTable, and index must equal i, so i 6 of dpi.stage.N must find index 6 again.
            EXPECT_EQ(FindSetting(kTable, key, &index), &row) << key.toStdString();
            EXPECT_EQ(index, i) << key.toStdString();
        }
    }
}

TEST(DeviceSettings, ValuesMustHaveTheSettingsType) {
    // Largest unsigned 64-bit value, which no int-typed setting can hold.
    const qulonglong huge = std::numeric_limits<qulonglong>::max();
    // Integer cases accept any whole-number type whose value fits an int (uint 1650, uchar 7,
    // short -3, qlonglong -5). They refuse 2^40, the 64-bit maximum and 4294967295u, as well as
    // strings, doubles and bools.
    const struct {
        SettingType type;
        QVariant value;
        bool taken;
        QVariant converted;
    } cases[] = {
        {SettingType::Integer, QVariant(1650), true, QVariant(1650)},
        {SettingType::Integer, QVariant(1650u), true, QVariant(1650)},
        {SettingType::Integer, QVariant::fromValue<uchar>(7), true, QVariant(7)},
        {SettingType::Integer, QVariant::fromValue<short>(-3), true, QVariant(-3)},
        {SettingType::Integer, QVariant(qlonglong{-5}), true, QVariant(-5)},
        {SettingType::Integer, QVariant(qlonglong{1} << 40), false, {}},
        {SettingType::Integer, QVariant(huge), false, {}},
        {SettingType::Integer, QVariant(4294967295u), false, {}},
        {SettingType::Integer, QVariant(QStringLiteral("1650")), false, {}},
        {SettingType::Integer, QVariant(1650.0), false, {}},
        {SettingType::Integer, QVariant(true), false, {}},
        {SettingType::Boolean, QVariant(true), true, QVariant(true)},
        {SettingType::Boolean, QVariant(1), false, {}},
        {SettingType::Boolean, QVariant(QStringLiteral("true")), false, {}},
        {SettingType::Text, QVariant(QStringLiteral("#ff0000")), true,
         QVariant(QStringLiteral("#ff0000"))},
        {SettingType::Text, QVariant(7), false, {}},
        {SettingType::Text, QVariant(QByteArray("x")), false, {}},
    };
    for (const auto& c : cases) {
        QVariant converted;
        QString why;
        const bool taken = ValueOfType(c.type, c.value, &converted, &why);
        EXPECT_EQ(taken, c.taken) << c.value.toString().toStdString();
        if (c.taken) {
            EXPECT_EQ(converted, c.converted) << c.value.toString().toStdString();
            // QVariant equality can hold between different numeric types, so the type is checked
            // as well: uint 1650 has to come back as an int.
            EXPECT_EQ(converted.metaType(), c.converted.metaType());
        } else {
            // Every refusal must come with a non-empty reason.
            EXPECT_FALSE(why.isEmpty());
        }
    }
}

TEST(DeviceSettings, ColoursAreHashAndSixHexDigits) {
    const struct {
        const char* text;
        bool ok;
        int r, g, b;
    } cases[] = {
        {"#ff8000", true, 255, 128, 0}, {"#FF8000", true, 255, 128, 0},
        {"#000000", true, 0, 0, 0},     {"ff8000", false, 0, 0, 0},
        {"#ff800", false, 0, 0, 0},     {"#ff80000", false, 0, 0, 0},
        {"#-f8000", false, 0, 0, 0},    {"# f8000", false, 0, 0, 0},
        {"#gg8000", false, 0, 0, 0},    {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int r = -1, g = -1, b = -1;
        // Only # followed by exactly six hex digits passes; a missing #, five or seven digits, a
        // sign, a space or a non-hex letter fails.
        EXPECT_EQ(ParseHexColour(QString::fromLatin1(c.text), &r, &g, &b), c.ok) << c.text;
        if (c.ok) {
            // HexColour writes lowercase digits, so the parsed #FF8000 must round-trip to #ff8000.
            EXPECT_EQ(HexColour(r, g, b), QString::fromLatin1(c.text).toLower()) << c.text;
        }
    }
}

} // namespace
