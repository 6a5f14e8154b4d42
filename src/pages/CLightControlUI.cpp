/*
 * Decides, for each device kind and light mode, which light panel control groups are enabled or
 * shown, and moves light and music settings between records and those controls. Each kind has a
 * rule table. ApplyModeRules first restores the kind's baseline and then applies the row found for
 * the mode, so nothing set by an earlier mode lingers. The show methods write a record into
 * combos, sliders, edits and palettes, and the read and take methods collect the values back,
 * pulling typed colour values into 0..255. Controls are looked up by name on each call, and every
 * access tolerates a missing one.
 */
#include "pages/CLightControlUI.h"

#include "platform/DebugLog.h"
#include "uikit/CColorPaletteUI.h"
#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CSliderUI.h"
#include "uikit/CTabLayoutUI.h"

#include <algorithm>
#include <utility>

namespace {

// --- Mode rules ------------------------------------------------------------------------------

constexpr unsigned kAll = kLightAllGroups;
// These masks are tested bit by bit against kGroupNames in ApplyModeRules, so a set bit enables
// the group named at that position.
constexpr unsigned kNoDirection = kAll & ~kLightDirection;
constexpr unsigned kPlain = kLightEffect | kLightBrightness | kLightSpeed;
constexpr unsigned kStill = kLightEffect | kLightColour | kLightPalette | kLightBrightness;
constexpr unsigned kMusic = kAll & ~kLightSpeed;

// Keyboards.
constexpr int kK1[] = {1, 2};
constexpr int kK3[] = {3, 24};
constexpr int kK4[] = {4};
constexpr int kK5[] = {5, 23};
constexpr int kK6[] = {6};
constexpr int kK7[] = {7, 8, 9, 10, 13, 14, 15, 22, 25};
constexpr int kK11[] = {11, 26};
constexpr int kK12[] = {12};
constexpr int kK16[] = {16};
constexpr int kK17[] = {17};
constexpr int kK18[] = {18};
constexpr int kK20[] = {20};
constexpr int kK21[] = {21};
constexpr int kK27[] = {27};
constexpr int kK28[] = {28};
constexpr int kK29[] = {29};
constexpr int kK30[] = {30};
// A row applies to every mode in its array. Modes listed nowhere, such as 0 and 19 here, reach the
// final empty row, which LightRuleOfMode matches for any mode, so that row must stay last.
const LightModeRule kKeyboardRows[] = {
    {.modes = kK1, .enabled = kAll},
    {.modes = kK3,
     .enabled = kAll,
     .directionFirst = "light_set_clockwise_text",
     .directionSecond = "light_set_anticlockwise_text"},
    {.modes = kK4, .enabled = kPlain, .colourAreaOff = true, .sync = true},
    {.modes = kK5, .enabled = kNoDirection, .sync = true},
    {.modes = kK6, .enabled = kNoDirection & ~kLightSpeed, .sync = true},
    {.modes = kK7, .enabled = kNoDirection},
    {.modes = kK11, .enabled = kPlain, .colourAreaOff = true},
    {.modes = kK12,
     .enabled = kPlain | kLightDirection,
     .directionFirst = "light_set_down_to_up_text",
     .directionSecond = "light_set_up_to_down_text"},
    {.modes = kK16, .enabled = kNoDirection & ~kLightSpeed},
    {.modes = kK17,
     .enabled = kPlain,
     .speedHidden = true,
     .colourAreaOff = true,
     .alternateShown = true},
    {.modes = kK18,
     .enabled = kLightEffect | kLightBrightness | kLightDirection,
     .colourAreaOff = true,
     .directionFirst = "light_set_outside_to_inside_text",
     .directionSecond = "light_set_inside_to_outside_text"},
    {.modes = kK20, .enabled = kStill, .speedHidden = true, .customShown = true},
    {.modes = kK21,
     .enabled = kAll,
     .directionFirst = "light_set_up_to_down_text",
     .directionSecond = "light_set_down_to_up_text"},
    {.modes = kK27, .enabled = kPlain},
    {.modes = kK28, .enabled = kLightEffect, .sync = true},
    {.modes = kK29, .enabled = kMusic, .speedHidden = true, .musicShown = true, .colourTab = 1},
    {.modes = kK30, .enabled = kLightEffect | kLightBrightness, .colourAreaOff = true},
    {},
};

// Mice.
constexpr int kM0[] = {0, 5};
constexpr int kM1[] = {1, 7, 8};
constexpr int kM2[] = {2, 4, 6};
constexpr int kM3[] = {3};
constexpr int kM10[] = {10};
constexpr int kM11[] = {11};
// Mode 9, listed in no array, falls to the empty row.
const LightModeRule kMouseRows[] = {
    {.modes = kM0, .enabled = kAll},
    {.modes = kM1, .enabled = kPlain},
    {.modes = kM2, .enabled = kNoDirection},
    {.modes = kM3, .enabled = kStill},
    {.modes = kM10, .enabled = kLightEffect},
    {.modes = kM11, .enabled = kMusic, .speedHidden = true, .musicShown = true, .colourTab = 1},
    {},
};

// Mouse pads and headsets.
constexpr int kP0[] = {0};
constexpr int kP1[] = {1};
constexpr int kP2[] = {2, 4};
constexpr int kP3[] = {3};
constexpr int kP8[] = {8};
// Every pad row except the first allows the sync option; the empty row again catches all other
// modes.
const LightModeRule kPadRows[] = {
    {.modes = kP0, .enabled = kAll},
    {.modes = kP1, .enabled = kPlain, .sync = true},
    {.modes = kP2, .enabled = kNoDirection, .sync = true},
    {.modes = kP3, .enabled = kStill, .sync = true},
    {.modes = kP8, .enabled = kLightEffect, .sync = true},
    {},
};

constexpr DeviceKind kKeyboardKinds[] = {DEVICE_KIND_KEYBOARD};
constexpr DeviceKind kMouseKinds[] = {DEVICE_KIND_MOUSE};
// Mouse pads and headsets share one rule table.
constexpr DeviceKind kPadKinds[] = {DEVICE_KIND_MOUSE_PAD, DEVICE_KIND_HEADSET};

// Each prepare flag undoes a row flag that the kind's rows can set. Only keyboard rows show the
// custom and alternate groups or turn the colour area off; mouse rows only hide speed and show
// music; pad rows set none of these.
const LightKindRules kKindRules[] = {
    {.kinds = kKeyboardKinds,
     .rows = kKeyboardRows,
     .prepareKeyboardGroups = true,
     .prepareMusicHidden = true,
     .prepareSpeedShown = true,
     .prepareColourAreaOn = true,
     .directionFirst = "light_set_right_to_left_text",
     .directionSecond = "light_set_left_to_right_text"},
    {.kinds = kMouseKinds,
     .rows = kMouseRows,
     .prepareMusicHidden = true,
     .prepareSpeedShown = true,
     .directionFirst = "light_set_down_to_up_text",
     .directionSecond = "light_set_up_to_down_text"},
    {.kinds = kPadKinds, .rows = kPadRows},
};

// The group controls, in LightGroup bit order.
constexpr const char* kGroupNames[] = {
    "lighteffect_layout", "deng_7color_check", "deng_color_layout", "colorpallet_layout",
    "deng_light_layout",  "deng_speed_layout", "deng_fx_layout",
};

// The channel order is red, green, blue. The channel number indexes these arrays, so callers keep
// it within 0..2.
constexpr const char* kColourEdits[] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
constexpr const char* kAudioEdits[] = {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};
constexpr BYTE kChannelMax = 255;

// The edit's number limited to 255; the edit shows what was taken when it differed.
BYTE TakeChannel(CEditUI* edit) {
    if (!edit)
        return 0;
    const QString text = edit->GetText().trimmed();
    bool ok = false;
    const qlonglong typed = text.toLongLong(&ok);
    // A readable number is clamped, so "300" gives 255 and "-5" gives 0; text that is not a number
    // gives 0.
    int value = ok ? static_cast<int>(std::clamp<qlonglong>(typed, 0, kChannelMax)) : 0;
    // Text with digits beyond the range ("99999999999999999999") is too large, not zero.
    if (!ok && !text.isEmpty() && text.front().isDigit())
        value = kChannelMax;
    // The text is rewritten only when it differs from the number taken, so " 12" becomes "12" and
    // "300" becomes "255".
    if (edit->GetText() != QString::number(value))
        edit->SetText(QString::number(value));
    return static_cast<BYTE>(value);
}

} // namespace

const LightKindRules* LightRulesOfKind(DeviceKind kind) {
    // The first table that lists the kind wins. An unlisted kind gets null, and ApplyModeRules
    // then changes nothing.
    for (const LightKindRules& rules : kKindRules) {
        if (std::find(rules.kinds.begin(), rules.kinds.end(), kind) != rules.kinds.end())
            return &rules;
    }
    return nullptr;
}

const LightModeRule& LightRuleOfMode(const LightKindRules& rules, int mode) {
    for (const LightModeRule& row : rules.rows) {
        // A row with no modes matches anything, so table order decides: keyboard mode 7 meets the
        // kK7 row before the empty one.
        if (row.modes.empty() ||
            std::find(row.modes.begin(), row.modes.end(), mode) != row.modes.end())
            return row;
    }
    // Reached only for a table that has no empty row and no matching row; this rule is
    // value-initialized.
    static const LightModeRule kEffectOnly{};
    return kEffectOnly;
}

CLightControlUI::CLightControlUI(QWidget* parent) : CVerticalLayoutUI(parent) {}

template <class T> T* CLightControlUI::Find(const char* name) const {
    return dynamic_cast<T*>(FindSubControl(QString::fromLatin1(name)));
}

void CLightControlUI::SetGroupEnabled(const char* name, bool enabled) {
    // Only a control whose state differs is touched, so a repeated ApplyModeRules leaves settled
    // controls alone.
    if (auto* control = Find<CControlUI>(name); control && control->IsEnabled() != enabled)
        control->SetEnabled(enabled);
}

void CLightControlUI::SetGroupVisible(const char* name, bool visible) {
    if (auto* control = Find<CControlUI>(name); control && control->IsVisible() != visible)
        control->SetVisible(visible);
}

void CLightControlUI::SetDirectionTexts(const char* first, const char* second) {
    // Both keys are needed. A null one, as from a row that names no texts, leaves the current
    // labels.
    if (!first || !second)
        return;
    const std::pair<const char*, const char*> options[] = {{"deng_FXL_check", first},
                                                           {"deng_FXR_check", second}};
    for (const auto& [name, key] : options) {
        if (auto* option = Find<COptionUI>(name)) {
            // The key is set as resource text, so the option shows its resolved text the way the
            // mode combo items do.
            option->SetResourceText(true);
            option->SetText(QString::fromLatin1(key));
        }
    }
}

// --- Modes --------------------------------------------------------------------------------------

void CLightControlUI::FillModes(const QStringList& names, const QList<bool>& visible,
                                int maxBrightness, int maxSpeed) {
    if (auto* combo = Find<CComboUI>("light_combo_modeSelect")) {
        // After the rebuild, the previous selection is restored if the new list still has that
        // index; otherwise nothing is selected.
        const int selected = combo->GetCurSel();
        combo->RemoveAll();
        for (int i = 0; i < names.size(); ++i) {
            // The name is a language key: the item shows its text.
            CControlUI* item = combo->AddString(names[i], names[i], true);
            item->SetFixedHeight(kModeItemHeight);
            // When the visible list is shorter than the names, the remaining items are shown.
            combo->SetItemShown(i, i >= visible.size() || visible[i]);
        }
        if (selected >= 0 && selected < combo->GetCount())
            combo->SelectItem(selected);
    }
    if (auto* slider = Find<CSliderUI>("deng_light_slider"))
        slider->SetMaxValue(maxBrightness);
    if (auto* slider = Find<CSliderUI>("deng_speed_slider"))
        slider->SetMaxValue(maxSpeed);
}

void CLightControlUI::SetSyncAllowed(bool allowed) {
    // The rules are reapplied at once, so the sync option's visibility follows the new flag for
    // the current mode.
    m_syncAllowed = allowed;
    ApplyModeRules(SelectedMode());
}

void CLightControlUI::SelectMode(int index) {
    if (auto* combo = Find<CComboUI>("light_combo_modeSelect"))
        combo->SelectItem(index);
    // The mode number is the combo index, and the rules are applied with it even when the combo is
    // missing.
    ApplyModeRules(index);
}

void CLightControlUI::ApplyModeRules(int mode) {
    const LightKindRules* rules = LightRulesOfKind(m_kind);
    if (!rules)
        return;
    // What every mode of the kind starts from.
    SetGroupVisible("deng_same_mode", false);
    SetGroupEnabled("deng_fx_layout", true);
    // The row flags are undone first. After keyboard mode 17 hides speed and turns the colour area
    // off, switching to mode 1 shows speed and enables the area again here.
    if (rules->prepareKeyboardGroups) {
        SetGroupVisible("lightcustom_layout", false);
        SetGroupVisible("light_combo_ZZCCmodeSelectLayout", false);
    }
    if (rules->prepareMusicHidden) {
        SetGroupVisible("light_combo_AudiomodeSelectLayout", false);
        if (auto* tabs = Find<CTabLayoutUI>("light_color_tablayout"))
            tabs->SelectItem(0);
    }
    if (rules->prepareSpeedShown)
        SetGroupVisible("deng_speed_layout", true);
    if (rules->prepareColourAreaOn)
        SetGroupEnabled("light_color_layout", true);
    // The kind's direction labels come first; a row that names its own, like keyboard mode 3's
    // clockwise pair, replaces them below.
    SetDirectionTexts(rules->directionFirst, rules->directionSecond);

    const LightModeRule& row = LightRuleOfMode(*rules, mode);
    // Every group named in kGroupNames is set on each call, enabled exactly when its bit is in
    // row.enabled, so no group keeps a state from an earlier mode.
    for (unsigned bit = 0; bit < std::size(kGroupNames); ++bit)
        SetGroupEnabled(kGroupNames[bit], (row.enabled & (1u << bit)) != 0);
    if (row.speedHidden)
        SetGroupVisible("deng_speed_layout", false);
    if (row.colourAreaOff)
        SetGroupEnabled("light_color_layout", false);
    if (row.alternateShown)
        SetGroupVisible("light_combo_ZZCCmodeSelectLayout", true);
    if (row.customShown)
        SetGroupVisible("lightcustom_layout", true);
    if (row.musicShown)
        SetGroupVisible("light_combo_AudiomodeSelectLayout", true);
    if (row.colourTab != 0) {
        if (auto* tabs = Find<CTabLayoutUI>("light_color_tablayout"))
            tabs->SelectItem(row.colourTab);
    }
    SetDirectionTexts(row.directionFirst, row.directionSecond);
    // The sync option needs both the row's permission and SetSyncAllowed's, so keyboard mode 4
    // shows it only while sync is allowed.
    SetGroupVisible("deng_same_mode", row.sync && m_syncAllowed);
}

// --- Light settings -----------------------------------------------------------------------------

void CLightControlUI::ShowLightSettings(const std::array<DWORD, 4>& words) {
    // The words decode into one LightInfo. The mode is selected first, and its rules are applied
    // again at the end, after brightness, speed, colour, multi-colour, alternate mode and
    // direction are filled in.
    const LightInfo info = LightInfo::FromWords(words);
    SelectMode(info.mode);
    SetBrightness(info.brightness);
    SetSpeed(info.speed);
    SetColourEditText(0, QString::number(info.red));
    SetColourEditText(1, QString::number(info.green));
    SetColourEditText(2, QString::number(info.blue));
    // The palette gets the colour built from the same three channels, and SetPaletteColour also
    // sets the display button's colour.
    SetPaletteColour(ColourOf(info.red, info.green, info.blue));
    SetMultiColour(info.colourful != 0);
    if (auto* combo = Find<CComboUI>("light_combo_ZZCCmodeSelect"))
        combo->SelectItem(info.zzccLedMode);
    SetDirection(info.direction);
    ApplyModeRules(info.mode);
}

// These getters answer -1, or 0 for the sliders, when their control is missing.
int CLightControlUI::SelectedMode() const {
    const auto* combo = Find<CComboUI>("light_combo_modeSelect");
    return combo ? combo->GetCurSel() : -1;
}

int CLightControlUI::SelectedCustomGroup() const {
    const auto* combo = Find<CComboUI>("light_combo_custommodeSelect");
    return combo ? combo->GetCurSel() : -1;
}

int CLightControlUI::SelectedAlternateMode() const {
    const auto* combo = Find<CComboUI>("light_combo_ZZCCmodeSelect");
    return combo ? combo->GetCurSel() : -1;
}

int CLightControlUI::Brightness() const {
    const auto* slider = Find<CSliderUI>("deng_light_slider");
    return slider ? slider->GetValue() : 0;
}

void CLightControlUI::SetBrightness(int value) {
    if (auto* slider = Find<CSliderUI>("deng_light_slider"))
        slider->SetValue(value);
}

int CLightControlUI::Speed() const {
    const auto* slider = Find<CSliderUI>("deng_speed_slider");
    return slider ? slider->GetValue() : 0;
}

void CLightControlUI::SetSpeed(int value) {
    if (auto* slider = Find<CSliderUI>("deng_speed_slider"))
        slider->SetValue(value);
}

QString CLightControlUI::ColourEditText(int channel) const {
    // A channel outside 0..2 gives an empty string instead of indexing kColourEdits.
    if (channel < 0 || channel > 2)
        return {};
    const auto* edit = Find<CEditUI>(kColourEdits[channel]);
    return edit ? edit->GetText() : QString();
}

void CLightControlUI::SetColourEditText(int channel, const QString& text) {
    if (channel < 0 || channel > 2)
        return;
    if (auto* edit = Find<CEditUI>(kColourEdits[channel]))
        edit->SetText(text);
}

// TakeChannel clamps and rewrites each edit, in red, green, blue order.
std::array<BYTE, 3> CLightControlUI::TakeColourEdits() {
    return {TakeChannel(Find<CEditUI>(kColourEdits[0])),
            TakeChannel(Find<CEditUI>(kColourEdits[1])),
            TakeChannel(Find<CEditUI>(kColourEdits[2]))};
}

DWORD CLightControlUI::PaletteColour() const {
    const auto* palette = Find<CColorPaletteUI>("deng_Color_Pallet");
    // Without a palette, the colour is kOpaque.
    return palette ? palette->GetSelectColor() : kOpaque;
}

void CLightControlUI::SetPaletteColour(DWORD colour) {
    if (auto* palette = Find<CColorPaletteUI>("deng_Color_Pallet"))
        palette->SetSelectColor(colour);
    SetColourDisplay(colour);
}

void CLightControlUI::SetColourDisplay(DWORD colour) {
    if (auto* display = Find<CControlUI>("deng_colordp_btn"))
        display->SetBkColor(colour);
}

DWORD CLightControlUI::SwatchColour(int n) const {
    const auto* swatch =
        dynamic_cast<CControlUI*>(FindSubControl(QStringLiteral("color_option_%1").arg(n)));
    // A missing swatch gives 0.
    return swatch ? swatch->GetBkColor() : 0;
}

bool CLightControlUI::MultiColour() const {
    const auto* check = Find<COptionUI>("deng_7color_check");
    return check && check->IsSelected();
}

void CLightControlUI::SetMultiColour(bool on) {
    if (auto* check = Find<COptionUI>("deng_7color_check"))
        check->Selected(on);
}

void CLightControlUI::SetDirection(int flag) {
    // Flag 1 selects the first direction option; every other value selects the second.
    if (auto* option = Find<COptionUI>(flag == 1 ? "deng_FXL_check" : "deng_FXR_check"))
        option->Selected(true);
}

void CLightControlUI::SetPanelColour(BYTE red, BYTE green, BYTE blue) {
    SetColourEditText(0, QString::number(red));
    SetColourEditText(1, QString::number(green));
    SetColourEditText(2, QString::number(blue));
    SetPaletteColour(ColourOf(red, green, blue));
}

std::array<BYTE, 3> CLightControlUI::PanelColour() const {
    // The colour is read from the palette, not from the edits, so edit text that was not taken
    // does not count.
    const DWORD c = PaletteColour();
    return {RedOf(c), GreenOf(c), BlueOf(c)};
}

// --- Music mode ---------------------------------------------------------------------------------

bool CLightControlUI::ShowAudioSettings(const AudioLightInfo& info) {
    auto* mode = Find<CComboUI>("light_combo_audiomodeSelect");
    auto* foreground = Find<COptionUI>("audio_FgColor_check");
    auto* background = Find<COptionUI>("audio_BkColor_check");
    auto* multi = Find<COptionUI>("deng_7audiocolor_check");
    if (!mode || !foreground || !background || !multi) {
        // Without the control the settings stay as they are; nothing is thrown.
        TIVREL_DEBUG(QStringLiteral(" SetAudioLightInfo control is NULL"));
        return false;
    }
    mode->SelectItem(info.audioMode);
    // colorTypeFlags 1 means the foreground colour is being edited, and any other value means
    // background. The multi-colour option is enabled, and its state updated, only in the
    // foreground case.
    const bool editingForeground = info.colorTypeFlags == 1;
    foreground->Selected(editingForeground);
    background->Selected(!editingForeground);
    multi->SetEnabled(editingForeground);
    if (editingForeground)
        multi->Selected(info.sevenColorFlags != 0);
    SetAudioColour(info);
    // Audio mode 3 disables both colour groups; any other mode enables them.
    const bool colourUsable = info.audioMode != 3;
    SetGroupEnabled("light_audiocolor_layout", colourUsable);
    SetGroupEnabled("audiocolorpallet_layout", colourUsable);
    return true;
}

void CLightControlUI::SetAudioColour(const AudioLightInfo& info) {
    // Which channel set is shown follows the same colorTypeFlags test as ShowAudioSettings.
    const bool foreground = info.colorTypeFlags == 1;
    const BYTE r = foreground ? info.fgRed : info.bkRed;
    const BYTE g = foreground ? info.fgGreen : info.bkGreen;
    const BYTE b = foreground ? info.fgBlue : info.bkBlue;
    const BYTE channels[] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        if (auto* edit = Find<CEditUI>(kAudioEdits[i]))
            edit->SetText(QString::number(channels[i]));
    }
    const DWORD colour = ColourOf(r, g, b);
    if (auto* palette = Find<CColorPaletteUI>("deng_audioColor_Pallet"))
        palette->SetSelectColor(colour);
    if (auto* display = Find<CControlUI>("deng_audiocolordp_btn"))
        display->SetBkColor(colour);
}

bool CLightControlUI::ReadAudioSettings(bool takeColour, AudioLightInfo* info) const {
    const auto* mode = Find<CComboUI>("light_combo_audiomodeSelect");
    const auto* foreground = Find<COptionUI>("audio_FgColor_check");
    const auto* background = Find<COptionUI>("audio_BkColor_check");
    const auto* multi = Find<COptionUI>("deng_7audiocolor_check");
    const auto* display = Find<CControlUI>("deng_audiocolordp_btn");
    // A null info or a missing control returns false before anything is written; the record is
    // copied and written back only at the end.
    if (!info || !mode || !foreground || !background || !multi || !display) {
        TIVREL_DEBUG(QStringLiteral("GetAudioLightInfo control is NULL"));
        return false;
    }
    AudioLightInfo read = *info;
    // No mode selected is stored as 0.
    read.audioMode = static_cast<BYTE>(std::max(mode->GetCurSel(), 0));
    read.sevenColorFlags = multi->IsSelected() ? 1 : 0;
    // The colour type flips only when the other option is selected. Flags 1 with background
    // selected gives 0, flags 0 with foreground selected gives 1, and flags 2 with foreground not
    // selected stays 2.
    if (read.colorTypeFlags == 1 && background->IsSelected())
        read.colorTypeFlags = 0;
    else if (read.colorTypeFlags != 1 && foreground->IsSelected())
        read.colorTypeFlags = 1;
    // The display button's colour goes into the foreground channels when the resulting type is 1,
    // and into the background ones otherwise.
    if (takeColour) {
        const DWORD c = display->GetBkColor();
        BYTE* channels[] = {&read.bkRed, &read.bkGreen, &read.bkBlue};
        if (read.colorTypeFlags == 1) {
            channels[0] = &read.fgRed;
            channels[1] = &read.fgGreen;
            channels[2] = &read.fgBlue;
        }
        *channels[0] = RedOf(c);
        *channels[1] = GreenOf(c);
        *channels[2] = BlueOf(c);
    }
    *info = read;
    return true;
}

DWORD CLightControlUI::AudioSwatchColour(int n) const {
    // The swatch name is logged on each call; a missing swatch gives 0.
    const QString name = QStringLiteral("audiocolor_option_%1").arg(n);
    TIVREL_DEBUG(name);
    TIVREL_DEBUG(QStringLiteral("GetLightAudioColor"));
    const CControlUI* swatch = FindSubControl(name);
    return swatch ? swatch->GetBkColor() : 0;
}

DWORD CLightControlUI::AudioPaletteColour() const {
    const auto* palette = Find<CColorPaletteUI>("deng_audioColor_Pallet");
    return palette ? palette->GetSelectColor() : kOpaque;
}

QString CLightControlUI::AudioColourEdit(int channel) const {
    if (channel < 0 || channel > 2)
        return {};
    const auto* edit = Find<CEditUI>(kAudioEdits[channel]);
    if (!edit) {
        TIVREL_DEBUG(QStringLiteral("GetLightAudioColor control is NULL"));
        return {};
    }
    return edit->GetText();
}

// The same clamping as TakeColourEdits, applied to the music colour edits.
std::array<BYTE, 3> CLightControlUI::TakeAudioColourEdits() {
    return {TakeChannel(Find<CEditUI>(kAudioEdits[0])), TakeChannel(Find<CEditUI>(kAudioEdits[1])),
            TakeChannel(Find<CEditUI>(kAudioEdits[2]))};
}
