#pragma once

// The headset's voice effect chooser: a switch ("magic_enable_option") and
// four effect options ("magic_option_1" to "magic_option_4") inside
// "magic_option_layout". Layouts name it "MagicControl".

#include "uikit/CHorizontalLayoutUI.h"

#include <QPointer>
#include <array>

class COptionUI;

class CMagicControlUI : public CHorizontalLayoutUI {
    Q_OBJECT
public:
    static constexpr int kEffectCount = 4;

    explicit CMagicControlUI(QWidget* parent = nullptr) : CHorizontalLayoutUI(parent) {}

    void DoInit() override;

    // Enables or disables the effect options' layout.
    void EnableEffects(bool enable);
    // Sets the switch without a notification, then enables the options to match.
    void SetEffectsOn(bool on);
    bool IsEffectsOn();
    // 1 to 4 selects that effect, 0 none; other values select none and store 0.
    void SelectEffect(int effect);
    int GetSelectedEffect() const { return m_iSelected; }

    // Off when the headset lacks a voice changer: the switch and the options are
    // disabled and a short text (a language key; empty hides it) says so.
    void ShowAvailability(bool available, const QString& textKey);

    // A value the headset page keeps here.
    void SetMagicValue(int value) { m_iMagicValue = value; }
    int GetMagicValue() const { return m_iMagicValue; }

private:
    void FindChildren();
    CControlUI* OptionLayout();
    COptionUI* EnableOption();
    COptionUI* EffectOption(int effect);

    int m_iSelected = 0;
    int m_iMagicValue = 0;
    QPointer<CControlUI> m_pOptionLayout;
    QPointer<COptionUI> m_pEnableOption;
    std::array<QPointer<COptionUI>, kEffectCount> m_effectOptions;
};
