#pragma once

// The key assignment panel of mouse and keyboard pages ("KeySetControlItem"). The
// page hands it the picked key's current and factory records; the panel shows them in
// its category pages and reads its controls back into a record. It never talks to the
// device: the main window hands what it reads to the page.

#include "device/DeviceCatalog.h"
#include "profile/ProfileRecords.h"
#include "uikit/CVerticalLayoutUI.h"

#include <QPointer>
#include <QStringList>

#include <span>

class CComboUI;
class CEditUI;
class CTabLayoutUI;
class COptionUI;

// One fixed choice of a combo: the assignment bytes it gives.
struct KeyChoice {
    BYTE type;
    BYTE p1;
    BYTE p2;
};

// Categories: item user data of "keyset_function_combo" and page of
// "function_switch_tablayout".
enum KeyCategory : int {
    kKeyCategoryDefault = 0,
    kKeyCategoryMouseButton = 1,
    kKeyCategorySwing = 2,
    kKeyCategoryWheel = 3,
    kKeyCategoryDpi = 4,
    kKeyCategoryFire = 5,
    kKeyCategoryKeyboard = 6,
    kKeyCategoryMedia = 7,
    kKeyCategorySystem = 8,
    kKeyCategoryMacro = 9,
    kKeyCategoryGunKey = 10,
    kKeyCategoryShortcut = 11,
};

// The fixed lists, in combo item order.
std::span<const KeyChoice> MouseButtonChoices();
std::span<const KeyChoice> DpiChoices();
std::span<const KeyChoice> SystemChoices();
std::span<const KeyChoice> MediaChoices();
std::span<const KeyChoice> ShortcutChoices();

// What each number edit may hold; a typed value is pulled into range and shown so.
struct KeyNumberLimits {
    static constexpr int kMaxDelay = 15; // delay and speed share a byte
    static constexpr int kMaxSpeed = 15;
    static constexpr int kMinCount = 1;
    static constexpr int kMaxStepCount = 127; // swing and wheel: 7 bits
    static constexpr int kMinFireInterval = 2;
    static constexpr int kMaxByte = 255; // fire interval, fire and repeat counts
};

class CKeySetControlUI : public CVerticalLayoutUI {
    Q_OBJECT
public:
    static constexpr int kMacroItemHeight = 30;
    static constexpr int kModifierOptions = 5;
    static constexpr int kRepeatCountMode = 4;

    explicit CKeySetControlUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("KeySetControl"); }

    void FindControls();
    // Keyboards (kind 1) cannot choose the DPI and gun key categories.
    void SetDeviceKind(DeviceKind kind);
    DeviceKind Kind() const { return m_kind; }

    // "keyset_macro_combo": one item per macro, none selected.
    void FillMacroList(const QStringList& names);
    void AddMacroItem(const QString& name);
    void RenameMacroItem(int index, const QString& name);
    void RemoveMacroItem(int index);
    int MacroItemCount() const;

    // Current and factory record of the picked key; the current one is shown.
    void SetKey(const KeyAssignment& current, const KeyAssignment& factory);
    void ShowDefault() { ShowRecord(m_default); }
    void ShowCurrent() { ShowRecord(m_current); }
    void SetCurrent(const KeyAssignment& record) { m_current = record; }
    const KeyAssignment& Current() const { return m_current; }
    const KeyAssignment& Default() const { return m_default; }
    // The controls as a record (bytes 0, 1 and 5 kept from the current one), which
    // becomes the current record.
    KeyAssignment Read();
    void ResetControls();
    void ShowPanel(bool show);
    bool IsPanelShown() const;
    // The apply, cancel and commit buttons (the pending state).
    void EnableCommands(bool enable);
    bool CommandsEnabled() const;

    // Option "key_ComBox_check_" index; outside 0..4 deselects all.
    void SelectModifier(int index);
    int SelectedModifier() const;
    int CategoryOfItem(int item) const;
    int ItemOfCategory(int category) const;
    int SelectedCategory() const;

    // Item select in "keyset_function_combo".
    void OnCategoryChosen();
    // Item select in "keyset_macro_over_combo".
    void OnRepeatModeChosen();
    // A key reported by the capture hook; true when it changed the record (apply).
    bool CaptureKey(WORD scanCode, bool extended);

    QString KeyText() const;

private:
    template <class T> T* Find(const char* name) const;
    void ShowRecord(const KeyAssignment& record);
    void ShowCategory(int category);
    void ShowKeyName(const char* nameKey);
    void SelectChoice(const char* combo, std::span<const KeyChoice> choices, BYTE p1, BYTE p2);
    // The number in edit, pulled into [min, max]; the edit shows what was taken.
    int TakeNumber(CEditUI* edit, int min, int max);
    KeyChoice ChoiceOf(const char* combo, std::span<const KeyChoice> choices) const;
    BYTE TakeDelaySpeed(const char* delayEdit, const char* speedEdit);
    void SetNumber(const char* edit, int value);
    static int ModifierOptionOfRow(int row) { return (row + 1) % 5 + (row + 1) / 5; }

    DeviceKind m_kind = 0;
    KeyAssignment m_current;
    KeyAssignment m_default;
    QPointer<CControlUI> m_layout;
    QPointer<CComboUI> m_function;
    QPointer<CTabLayoutUI> m_pages;
    QPointer<CComboUI> m_macros;
    QPointer<CEditUI> m_keyText;
};
