/*
 * Drives the voice effect chooser: it finds the switch, the option layout and the four effect
 * options by name, keeps them in QPointer fields and changes them without notifications. Each
 * accessor searches again when its pointer is null, since QPointer becomes null when its control
 * is destroyed. m_iSelected records the chosen effect apart from the controls' state.
 */
#include "headset/CMagicControlUI.h"

#include "uikit/CLabelUI.h"
#include "uikit/COptionUI.h"

namespace {
const QString kOptionLayout = QStringLiteral("magic_option_layout");
const QString kEnableOption = QStringLiteral("magic_enable_option");
const QString kEffectPrefix = QStringLiteral("magic_option_");
const QString kLacksText = QStringLiteral("magic_lacks_text");
} // namespace

void CMagicControlUI::DoInit() {
    // The base initialisation runs first, so the children exist before they are searched for.
    CHorizontalLayoutUI::DoInit();
    FindChildren();
}

void CMagicControlUI::FindChildren() {
    m_pOptionLayout = FindSubControl(kOptionLayout);
    m_pEnableOption = qobject_cast<COptionUI*>(FindSubControl(kEnableOption));
    for (int i = 0; i < kEffectCount; ++i)
        m_effectOptions[static_cast<size_t>(i)] =
            qobject_cast<COptionUI*>(FindSubControl(kEffectPrefix + QString::number(i + 1)));
}

// Children may be added after initialisation; look again when one is missing.
CControlUI* CMagicControlUI::OptionLayout() {
    if (!m_pOptionLayout)
        FindChildren();
    return m_pOptionLayout;
}

COptionUI* CMagicControlUI::EnableOption() {
    if (!m_pEnableOption)
        FindChildren();
    return m_pEnableOption;
}

COptionUI* CMagicControlUI::EffectOption(int effect) {
    // Effect 1 to 4 maps to index 0 to 3. Callers pass only that range.
    const auto index = static_cast<size_t>(effect - 1);
    if (!m_effectOptions[index])
        FindChildren();
    return m_effectOptions[index];
}

void CMagicControlUI::EnableEffects(bool enable) {
    if (CControlUI* layout = OptionLayout())
        layout->SetEnabled(enable);
}

void CMagicControlUI::SetEffectsOn(bool on) {
    if (COptionUI* option = EnableOption())
        option->Selected(on, false);
    EnableEffects(on);
}

bool CMagicControlUI::IsEffectsOn() {
    COptionUI* option = EnableOption();
    return option && option->IsSelected();
}

void CMagicControlUI::SelectEffect(int effect) {
    // Every option is cleared first, so at most one stays selected.
    for (int i = 1; i <= kEffectCount; ++i) {
        if (COptionUI* option = EffectOption(i))
            option->Selected(false, false);
    }
    // A value such as 5 or -1 leaves none selected and records 0.
    if (effect < 0 || effect > kEffectCount) {
        m_iSelected = 0;
        return;
    }
    m_iSelected = effect;
    if (effect == 0)
        return;
    if (COptionUI* option = EffectOption(effect))
        option->Selected(true, false);
}

void CMagicControlUI::ShowAvailability(bool available, const QString& textKey) {
    if (COptionUI* option = EnableOption())
        option->SetEnabled(available);
    // Only unavailability touches the option layout. When available is true, the layout keeps its
    // current state.
    if (!available)
        EnableEffects(false);
    // The label is looked up on each call rather than cached.
    if (auto* text = qobject_cast<CLabelUI*>(FindSubControl(kLacksText))) {
        text->SetVisible(!textKey.isEmpty());
        if (!textKey.isEmpty()) {
            text->SetResourceText(true);
            text->SetText(textKey);
        }
    }
}
