#pragma once

// The headset's equaliser and microphone panel: twelve fixed presets and the user
// preset ("6533_eq_option_1" to "_13"), ten band sliders ("6533_eq_hz_slider_0" to
// "_9"), the user presets by name, and the microphone and monitor switches and
// levels. It only holds controls: the headset page decides. Layouts name it
// "Voice6533Control".

#include "device/DeviceCatalog.h"
#include "uikit/CHorizontalLayoutUI.h"

#include <QPointer>

class CComboUI;
class COptionUI;
class CSliderUI;
class CEditUI;

class CVoice6533ControlUI : public CHorizontalLayoutUI {
    Q_OBJECT
public:
    static constexpr int kPresetCount = 13;
    static constexpr int kBandCount = 10;
    static constexpr int kUserPreset = 13;

    explicit CVoice6533ControlUI(QWidget* parent = nullptr) : CHorizontalLayoutUI(parent) {}

    void SetDeviceKind(DeviceKind kind) { m_kind = kind; }
    DeviceKind GetDeviceKind() const { return m_kind; }

    // 1-13 selects that option; other values select none and store 0.
    void ChoosePreset(int preset);
    int ChosenPreset() const { return m_preset; }
    void SetBand(int band, int value);
    int GetBand(int band) const; // -1 when the slider is missing

    void SetMicOn(bool on);
    void SetMonitorOn(bool on);
    bool IsMicOn() const;
    bool IsMonitorOn() const;
    void SetMicLevel(int level);
    int GetMicLevel() const;
    void SetMonitorLevel(int level);
    int GetMonitorLevel() const;

    QString NameEditText() const;
    void SetNameEditText(const QString& text);
    void AddPresetName(const QString& name);
    int SelectedPresetName() const; // -1 when none or no combo
    int PresetNameCount() const;
    // Selects item i (quietly) and clears the name edit.
    void SelectPresetName(int index);
    void RemovePresetName(int index);
    void RemoveAllPresetNames();
    QString PresetNameAt(int index) const;
    void EnableUserPresets(bool enable);

    // Parts the headset lacks: their controls are disabled and a short text says so
    // (a language key; empty hides it).
    void ShowAvailability(bool equaliser, bool monitor, const QString& textKey);

private:
    CControlUI* Sub(const QString& name) const;
    template <class T> T* SubAs(const QString& name) const { return qobject_cast<T*>(Sub(name)); }
    COptionUI* PresetOption(int preset) const;
    CSliderUI* BandSlider(int band) const;
    CComboUI* Combo() const;

    DeviceKind m_kind = 0;
    int m_preset = 0;
};
