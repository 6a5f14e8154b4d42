#include "mouse/MouseSettings.h"

#include "mouse/MousePage.h"
#include "pages/LightingChange.h"

#include <QColor>

namespace {

using Result = SettingResult;

MousePerformancePanel& Panel(DevicePage& page) {
    // The family's table is only ever used with the family's pages.
    return static_cast<MousePage&>(page).Performance();
}

Result Refused(bool done, const QString& why) {
    return done ? Result::Done() : Result::Invalid(why);
}

// --- DPI stages and report rate ------------------------------------------------------------

QVariant GetStageDpi(DevicePage& page, int n) {
    return Panel(page).StageDpi(n);
}
Result SetStageDpi(DevicePage& page, int n, const QVariant& value) {
    QString why;
    return Refused(Panel(page).ApplyStageDpi(n, value.toInt(), &why), why);
}

QVariant GetStageEnabled(DevicePage& page, int n) {
    return Panel(page).StageEnabled(n);
}
Result SetStageEnabled(DevicePage& page, int n, const QVariant& value) {
    QString why;
    return Refused(Panel(page).ApplyStageEnabled(n, value.toBool(), &why), why);
}

QVariant GetStageColour(DevicePage& page, int n) {
    const QColor c = Panel(page).StageColour(n);
    return HexColour(c.red(), c.green(), c.blue());
}
Result SetStageColour(DevicePage& page, int n, const QVariant& value) {
    int r = 0, g = 0, b = 0;
    if (!ParseHexColour(value.toString(), &r, &g, &b))
        return Result::Invalid(QStringLiteral("a colour is written #rrggbb"));
    Panel(page).ApplyStageColour(n, QColor(r, g, b));
    return Result::Done();
}

QVariant GetActiveStage(DevicePage& page, int) {
    return static_cast<MousePage&>(page).Profile().GetActiveStage() + 1;
}
Result SetActiveStage(DevicePage& page, int, const QVariant& value) {
    const int stage = value.toInt();
    if (stage < 1 || stage > MousePerformancePanel::kStageCount)
        return Result::Invalid(
            QStringLiteral("stages are 1-%1").arg(MousePerformancePanel::kStageCount));
    QString why;
    return Refused(Panel(page).ApplyActiveStage(stage - 1, &why), why);
}

QVariant GetReportRate(DevicePage& page, int) {
    return Panel(page).ReportRateHz();
}
Result SetReportRate(DevicePage& page, int, const QVariant& value) {
    QString why;
    return Refused(Panel(page).ApplyReportRate(value.toInt(), &why), why);
}

// --- Lighting --------------------------------------------------------------------------------

LightInfo LightingOf(DevicePage& page) {
    return LightInfo::FromWords(page.GetLightParams());
}

// The modes the lighting panel offers, by name from the lighting table.
QString ModeName(MousePage& page, int mode) {
    const QStringList names = page.BuiltInEffectNames();
    if (mode >= 0 && mode < names.size())
        return names[mode];
    const QStringList custom = page.CustomEffectNames();
    const qsizetype k = mode - names.size();
    return k >= 0 && k < custom.size() ? custom[k] : QString();
}

QVariant GetMode(DevicePage& page, int) {
    return ModeName(static_cast<MousePage&>(page), LightingOf(page).mode);
}
Result SetMode(DevicePage& page, int, const QVariant& value) {
    auto& mouse = static_cast<MousePage&>(page);
    const QStringList names = mouse.BuiltInEffectNames();
    const QList<bool> visible = mouse.BuiltInEffectVisible();
    QStringList offered;
    int mode = -1;
    for (int i = 0; i < names.size(); ++i) {
        if (i < visible.size() && !visible[i])
            continue;
        offered.append(names[i]);
        if (names[i] == value.toString())
            mode = i;
    }
    if (mode < 0)
        return Result::Invalid(QStringLiteral("no lighting mode %1 (%2)")
                                   .arg(value.toString(), offered.join(QStringLiteral(", "))));
    LightInfo info = LightingOf(page);
    info.mode = static_cast<BYTE>(mode);
    ChangeLighting(page, info);
    return Result::Done();
}

Result LevelRange(int level) {
    if (level < 0 || level > MousePage::kMaxLightLevel)
        return Result::Invalid(QStringLiteral("levels are 0-%1").arg(MousePage::kMaxLightLevel));
    return Result::Done();
}

QVariant GetBrightness(DevicePage& page, int) {
    return static_cast<int>(LightingOf(page).brightness);
}
Result SetBrightness(DevicePage& page, int, const QVariant& value) {
    const Result range = LevelRange(value.toInt());
    if (!range.ok())
        return range;
    LightInfo info = LightingOf(page);
    info.brightness = static_cast<BYTE>(value.toInt());
    ChangeLighting(page, info);
    return Result::Done();
}

QVariant GetSpeed(DevicePage& page, int) {
    return static_cast<int>(LightingOf(page).speed);
}
Result SetSpeed(DevicePage& page, int, const QVariant& value) {
    const Result range = LevelRange(value.toInt());
    if (!range.ok())
        return range;
    LightInfo info = LightingOf(page);
    info.speed = static_cast<BYTE>(value.toInt());
    ChangeLighting(page, info);
    return Result::Done();
}

QVariant GetLightColour(DevicePage& page, int) {
    const LightInfo info = LightingOf(page);
    return HexColour(info.red, info.green, info.blue);
}
Result SetLightColour(DevicePage& page, int, const QVariant& value) {
    int r = 0, g = 0, b = 0;
    if (!ParseHexColour(value.toString(), &r, &g, &b))
        return Result::Invalid(QStringLiteral("a colour is written #rrggbb"));
    // As the panel's colour controls: a chosen colour ends the colour cycling.
    LightInfo info = LightingOf(page);
    info.red = static_cast<BYTE>(r);
    info.green = static_cast<BYTE>(g);
    info.blue = static_cast<BYTE>(b);
    info.colourful = 0;
    ChangeLighting(page, info);
    return Result::Done();
}

bool PerformanceWriteFailed(DevicePage& page) {
    return static_cast<MousePage&>(page).Protocol().OutOfStep();
}

constexpr int kStages = MousePerformancePanel::kStageCount;
constexpr auto kInt = SettingType::Integer;
constexpr auto kBool = SettingType::Boolean;
constexpr auto kText = SettingType::Text;

const DeviceSetting kSettings[] = {
    {"dpi.stage.N", kStages, kInt, &GetStageDpi, &SetStageDpi},
    {"dpi.stage.N.enabled", kStages, kBool, &GetStageEnabled, &SetStageEnabled},
    {"dpi.stage.N.colour", kStages, kText, &GetStageColour, &SetStageColour},
    {"dpi.active", 0, kInt, &GetActiveStage, &SetActiveStage},
    {"report-rate", 0, kInt, &GetReportRate, &SetReportRate},
    {"lighting.mode", 0, kText, &GetMode, &SetMode},
    {"lighting.brightness", 0, kInt, &GetBrightness, &SetBrightness},
    {"lighting.speed", 0, kInt, &GetSpeed, &SetSpeed},
    {"lighting.colour", 0, kText, &GetLightColour, &SetLightColour},
};

const DeviceSettingTable kTable{kSettings, &PerformanceWriteFailed};

} // namespace

const DeviceSettingTable& MouseSettings() {
    return kTable;
}
