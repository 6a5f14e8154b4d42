// Stored DPI stage values and the sensors that read them, and the 600-7200 DPI grid
// of the page's sliders and boxes.

#include "mouse/DpiStageConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace dpistage;

constexpr DpiSensor kDpiValued{DpiSensor::kDpiValued, 50, 50};
constexpr DpiSensor kCoarse{DpiSensor::kFineAndCoarse, 100, 100};
constexpr DpiSensor kOther{0x3360, 50, 100};
constexpr DpiSensor kNoStep{0x3360, 0, 100};

TEST(DpiStageConversion, ValuesAreLimitedAndRaisedToTheGrid) {
    struct Case {
        long long value;
        int dpi;
    };
    for (const Case c : {Case{600, 600}, Case{599, 600}, Case{0, 600}, Case{-5, 600},
                         Case{601, 800}, Case{650, 800}, Case{800, 800}, Case{1650, 1800},
                         Case{7001, 7200}, Case{7150, 7200}, Case{7200, 7200}, Case{10000, 7200}})
        EXPECT_EQ(RoundDpi(c.value), c.dpi) << c.value;
}

TEST(DpiStageConversion, TypedTextBecomesAGridValue) {
    struct Case {
        const char* text;
        int dpi;
    };
    for (const Case c :
         {Case{"", 600}, Case{"  ", 600}, Case{"650", 800}, Case{"10000", 7200},
          Case{" 3000 ", 3000}, Case{"99999999999999999999999", 7200}, Case{"abc", 600}})
        EXPECT_EQ(DpiFromText(QString::fromLatin1(c.text)), c.dpi) << c.text;
}

TEST(DpiStageConversion, ShownDpiFollowsTheSensor) {
    struct Case {
        DpiSensor sensor;
        WORD stored;
        int dpi;
    };
    const std::vector<Case> cases = {
        {kDpiValued, 1600, 1600}, {kDpiValued, 7200, 7200}, {kDpiValued, 9000, 9000},
        {kCoarse, 10, 1100},      {kCoarse, 48, 4900},      {kCoarse, 49, 5100},
        {kCoarse, 60, 7300},      {kOther, 10, 600},        {kOther, 0, 100},
        {kNoStep, 1600, 1600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownDpi(c.stored, c.sensor), c.dpi)
            << std::hex << c.sensor.id << std::dec << " " << c.stored;
}

TEST(DpiStageConversion, StoredValueFollowsTheSensor) {
    struct Case {
        DpiSensor sensor;
        int dpi;
        WORD stored;
    };
    const std::vector<Case> cases = {
        {kDpiValued, 1800, 1800}, {kDpiValued, 9000, 7200}, // the DPI itself, at most 7200
        {kCoarse, 5000, 49},      {kCoarse, 5200, 48},      {kCoarse, 7200, 58},
        {kCoarse, 1100, 10},      {kCoarse, 1150, 10},                       // integer division
        {kOther, 600, 10},        {kOther, 625, 10},        {kOther, 50, 0}, // never negative
        {kNoStep, 2400, 2400}, // a sensor without a step cannot take codes
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredValue(c.dpi, c.sensor), c.stored)
            << std::hex << c.sensor.id << std::dec << " " << c.dpi;
}

TEST(DpiStageConversion, SensorComesFromTheInformationBlock) {
    std::array<BYTE, 34> info{};
    info[9] = 0x25;
    info[10] = 0x33;
    info[11] = 100;
    info[14] = 0x2C;
    info[15] = 0x01;
    const DpiSensor sensor = DpiSensor::FromInfoBlock(info);
    EXPECT_EQ(sensor.id, DpiSensor::kFineAndCoarse);
    EXPECT_EQ(sensor.step, 100);
    EXPECT_EQ(sensor.base, 300);
    EXPECT_FALSE(sensor.StoresDpi());

    // A block too short to say which sensor: the value is the DPI itself.
    const std::array<BYTE, 10> shortBlock{};
    EXPECT_TRUE(DpiSensor::FromInfoBlock(shortBlock).StoresDpi());
}

} // namespace
