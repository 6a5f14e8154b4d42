/*
 * Exposes a voice panel with equaliser presets, band sliders, a combo of user preset names with a
 * name edit, and mic and monitor switches and levels. Controls are looked up by name on every call
 * and none are cached, so a missing control makes a setter do nothing. Getters then give -1 for
 * levels and bands, -1 or 0 for the combo, false for switches and empty text for names. Selection
 * changes pass false for their extra flags. m_preset records the chosen preset, which is 0 when
 * none is chosen.
 */
#include "headset/CVoice6533ControlUI.h"

#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/CListUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CSliderUI.h"

namespace {
const QString kPresetPrefix = QStringLiteral("6533_eq_option_");
const QString kBandPrefix = QStringLiteral("6533_eq_hz_slider_");
const QString kUserLayout = QStringLiteral("custom_eq_option_layout");
const QString kCombo = QStringLiteral("custom_eq_name_combo");
const QString kNameEdit = QStringLiteral("custom_eq_name_edit");
const QString kMicOption = QStringLiteral("6533_MicIn_option");
const QString kMicSlider = QStringLiteral("6533_MicIn_slider");
const QString kMonitorOption = QStringLiteral("6533_MicMoniter_option");
const QString kMonitorSlider = QStringLiteral("6533_MicMoniter_slider");
const QString kEqualiserArea = QStringLiteral("6533_eq_layout");
const QString kMonitorArea = QStringLiteral("6533_moniter_layout");
const QString kMicArea = QStringLiteral("6533_mic_layout");
const QString kLacksText = QStringLiteral("6533_lacks_text");
constexpr int kComboItemHeight = 30;
} // namespace

CControlUI* CVoice6533ControlUI::Sub(const QString& name) const {
    return FindSubControl(name);
}

COptionUI* CVoice6533ControlUI::PresetOption(int preset) const {
    // Preset 3 gives the name "6533_eq_option_3".
    return SubAs<COptionUI>(kPresetPrefix + QString::number(preset));
}

CSliderUI* CVoice6533ControlUI::BandSlider(int band) const {
    // Band 2 gives the name "6533_eq_hz_slider_2".
    return SubAs<CSliderUI>(kBandPrefix + QString::number(band));
}

CComboUI* CVoice6533ControlUI::Combo() const {
    return SubAs<CComboUI>(kCombo);
}

void CVoice6533ControlUI::ChoosePreset(int preset) {
    // Every preset is cleared first. Values outside 1 to kPresetCount, 0 included, leave none
    // selected and record 0.
    for (int n = 1; n <= kPresetCount; ++n) {
        if (COptionUI* option = PresetOption(n))
            option->Selected(false, false);
    }
    if (preset < 1 || preset > kPresetCount) {
        m_preset = 0;
        return;
    }
    m_preset = preset;
    if (COptionUI* option = PresetOption(preset))
        option->Selected(true, false);
}

void CVoice6533ControlUI::SetBand(int band, int value) {
    if (CSliderUI* slider = BandSlider(band))
        slider->SetValue(value);
}

int CVoice6533ControlUI::GetBand(int band) const {
    const CSliderUI* slider = BandSlider(band);
    // Gives -1 when the slider is absent.
    return slider ? slider->GetValue() : -1;
}

void CVoice6533ControlUI::SetMicOn(bool on) {
    if (COptionUI* option = SubAs<COptionUI>(kMicOption))
        option->Selected(on, false);
}

void CVoice6533ControlUI::SetMonitorOn(bool on) {
    if (COptionUI* option = SubAs<COptionUI>(kMonitorOption))
        option->Selected(on, false);
}

bool CVoice6533ControlUI::IsMicOn() const {
    const COptionUI* option = SubAs<COptionUI>(kMicOption);
    return option && option->IsSelected();
}

bool CVoice6533ControlUI::IsMonitorOn() const {
    const COptionUI* option = SubAs<COptionUI>(kMonitorOption);
    return option && option->IsSelected();
}

void CVoice6533ControlUI::SetMicLevel(int level) {
    if (CSliderUI* slider = SubAs<CSliderUI>(kMicSlider))
        slider->SetValue(level);
}

int CVoice6533ControlUI::GetMicLevel() const {
    const CSliderUI* slider = SubAs<CSliderUI>(kMicSlider);
    return slider ? slider->GetValue() : -1;
}

void CVoice6533ControlUI::SetMonitorLevel(int level) {
    if (CSliderUI* slider = SubAs<CSliderUI>(kMonitorSlider))
        slider->SetValue(level);
}

int CVoice6533ControlUI::GetMonitorLevel() const {
    const CSliderUI* slider = SubAs<CSliderUI>(kMonitorSlider);
    return slider ? slider->GetValue() : -1;
}

QString CVoice6533ControlUI::NameEditText() const {
    const CEditUI* edit = SubAs<CEditUI>(kNameEdit);
    return edit ? edit->GetText() : QString();
}

void CVoice6533ControlUI::SetNameEditText(const QString& text) {
    if (CEditUI* edit = SubAs<CEditUI>(kNameEdit))
        edit->SetText(text);
}

void CVoice6533ControlUI::AddPresetName(const QString& name) {
    CComboUI* combo = Combo();
    if (!combo)
        return;
    // AddString may give no item, and then no height is set. Items are 30 pixels high.
    if (CListLabelElementUI* item = combo->AddString(name, name))
        item->SetFixedHeight(kComboItemHeight);
}

int CVoice6533ControlUI::SelectedPresetName() const {
    const CComboUI* combo = Combo();
    // Gives -1 when the combo is absent.
    return combo ? combo->GetCurSel() : -1;
}

int CVoice6533ControlUI::PresetNameCount() const {
    const CComboUI* combo = Combo();
    return combo ? combo->GetCount() : 0;
}

void CVoice6533ControlUI::SelectPresetName(int index) {
    // The name edit is emptied even when there is no combo.
    if (CComboUI* combo = Combo())
        combo->SelectItem(index, false, false);
    SetNameEditText(QString());
}

void CVoice6533ControlUI::RemovePresetName(int index) {
    CComboUI* combo = Combo();
    // An index outside the list is ignored.
    if (combo && index >= 0 && index < combo->GetCount())
        combo->RemoveAt(index);
}

void CVoice6533ControlUI::RemoveAllPresetNames() {
    if (CComboUI* combo = Combo())
        combo->RemoveAll();
}

QString CVoice6533ControlUI::PresetNameAt(int index) const {
    const CComboUI* combo = Combo();
    // Gives empty text for an index outside the list or for a missing item.
    if (!combo || index < 0 || index >= combo->GetCount())
        return {};
    const CControlUI* item = combo->GetItemAt(index);
    return item ? item->GetText() : QString();
}

void CVoice6533ControlUI::EnableUserPresets(bool enable) {
    if (CControlUI* layout = Sub(kUserLayout))
        layout->SetEnabled(enable);
}

void CVoice6533ControlUI::ShowAvailability(bool equaliser, bool monitor, const QString& textKey) {
    if (CControlUI* area = Sub(kEqualiserArea))
        area->SetEnabled(equaliser);
    if (CControlUI* area = Sub(kMonitorArea))
        area->SetEnabled(monitor);
    // The mic area stays enabled when either feature is there or no text key is given. With both
    // features false and key "x" it is disabled, but with an empty key it is enabled.
    if (CControlUI* area = Sub(kMicArea))
        area->SetEnabled(equaliser || monitor || textKey.isEmpty());
    if (auto* text = SubAs<CLabelUI>(kLacksText)) {
        // An empty key hides the text and leaves its old text in place.
        text->SetVisible(!textKey.isEmpty());
        if (!textKey.isEmpty()) {
            text->SetResourceText(true);
            text->SetText(textKey);
        }
    }
}
