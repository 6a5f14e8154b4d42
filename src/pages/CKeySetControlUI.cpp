/*
 * Turns one key's assignment record into the state of the panel's category pages, and turns those
 * pages back into a record. SetKey stores the current and factory records, and ShowRecord picks
 * the category from the record's type byte, selects the matching combo items and fills the number
 * edits. Read works the other way: it builds a record from the chosen category's controls on top
 * of the current one and stores the result as the new current record. Controls are found by name
 * when first needed and cached in guarded pointers, and each method tolerates a layout that lacks
 * them. The fixed choice arrays give each combo item's bytes by index, and both directions share
 * them.
 */
#include "pages/CKeySetControlUI.h"

#include "macro/KeyCodeTable.h"
#include "macro/ScanCodeTable.h"
#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CTabLayoutUI.h"

#include <algorithm>

namespace {

// Values of KeyAssignment::type. ShowRecord switches on them and Read writes them, so the two must
// stay in step.
constexpr BYTE kTypeMouseButton = 0x10;
constexpr BYTE kTypeSwing = 0x11;
constexpr BYTE kTypeWheel = 0x12;
constexpr BYTE kTypeDpi = 0x13;
constexpr BYTE kTypeFire = 0x14;
constexpr BYTE kTypeKey = 0x20;
constexpr BYTE kTypeMedia = 0x30;
constexpr BYTE kTypeSystem = 0x40;
constexpr BYTE kTypeMacro = 0x70;
constexpr BYTE kTypeMacroCount = 0x71;
constexpr BYTE kTypeGunKey = 0x72;
constexpr BYTE kTypeShortcutAlias = 0xB0;
constexpr BYTE kShortcutModifier = 0x10; // right Ctrl in the HID modifier byte
// For swing and wheel, the high bit of p2 marks the second direction and the low seven bits carry
// the step count, which is why kMaxStepCount is 127.
constexpr BYTE kDirectionBit = 0x80;

// Index i is combo item i. ChoiceOf reads by the selected index and SelectChoice searches by p1
// and p2, so reordering an array also means reordering that combo's items.
constexpr KeyChoice kMouseButtons[] = {
    {kTypeMouseButton, 0x01, 0}, {kTypeMouseButton, 0x04, 0}, {kTypeMouseButton, 0x02, 0},
    {kTypeMouseButton, 0x10, 0}, {kTypeMouseButton, 0x08, 0},
};
constexpr KeyChoice kDpi[] = {{kTypeDpi, 1, 0}, {kTypeDpi, 2, 0}, {kTypeDpi, 3, 0}};
constexpr KeyChoice kSystem[] = {{kTypeSystem, 1, 0}, {kTypeSystem, 2, 0}, {kTypeSystem, 4, 0}};
// Consumer page usages, low byte first.
constexpr KeyChoice Media(WORD usage) {
    // Splits the usage into p1 (low byte) and p2 (high byte): Media(0x0183) gives p1 0x83 and p2
    // 0x01.
    return {kTypeMedia, static_cast<BYTE>(usage), static_cast<BYTE>(usage >> 8)};
}
constexpr KeyChoice kMedia[] = {
    Media(0x0183), Media(0x00CD), Media(0x00B7), Media(0x00B6), Media(0x00B5), Media(0x00EA),
    Media(0x00E9), Media(0x00E2), Media(0x0223), Media(0x0227), Media(0x0226), Media(0x0224),
    Media(0x0225), Media(0x022A), Media(0x0221), Media(0x0194), Media(0x0192), Media(0x018A),
};
// A keyboard record whose p1 is exactly kShortcutModifier. ShowRecord treats any key record with
// that p1 as a shortcut, so it appears on the shortcut page rather than the keyboard page.
constexpr KeyChoice Shortcut(BYTE usage) {
    return {kTypeKey, kShortcutModifier, usage};
}
constexpr KeyChoice kShortcuts[] = {
    Shortcut(0x12), Shortcut(0x11), Shortcut(0x1D), Shortcut(0x16), Shortcut(0x06), Shortcut(0x1B),
    Shortcut(0x19), Shortcut(0x09), Shortcut(0x04), Shortcut(0x2D), Shortcut(0x2E),
};

// Category items a keyboard does not offer.
constexpr int kMouseOnlyCategories[] = {kKeyCategoryDpi, kKeyCategoryGunKey};

} // namespace

// Each returns a view of this file's array, so a caller sees the same items, in the same order,
// that Read and ShowRecord use.
std::span<const KeyChoice> MouseButtonChoices() {
    return kMouseButtons;
}
std::span<const KeyChoice> DpiChoices() {
    return kDpi;
}
std::span<const KeyChoice> SystemChoices() {
    return kSystem;
}
std::span<const KeyChoice> MediaChoices() {
    return kMedia;
}
std::span<const KeyChoice> ShortcutChoices() {
    return kShortcuts;
}

CKeySetControlUI::CKeySetControlUI(QWidget* parent) : CVerticalLayoutUI(parent) {}

// Null when no child has that name or the child is not a T, so every caller checks before use.
template <class T> T* CKeySetControlUI::Find(const char* name) const {
    return dynamic_cast<T*>(FindSubControl(QString::fromLatin1(name)));
}

// The results are QPointer members, so a destroyed control reads back as null and the lazy callers
// below run this again.
void CKeySetControlUI::FindControls() {
    m_layout = Find<CControlUI>("keyset_layout");
    m_function = Find<CComboUI>("keyset_function_combo");
    m_pages = Find<CTabLayoutUI>("function_switch_tablayout");
    m_macros = Find<CComboUI>("keyset_macro_combo");
    m_keyText = Find<CEditUI>("keyset_keyboard_text_edit");
}

void CKeySetControlUI::SetDeviceKind(DeviceKind kind) {
    // The kind is stored even when the combo cannot be found; the category items then stay as they
    // are.
    m_kind = kind;
    if (!m_function)
        FindControls();
    if (!m_function)
        return;
    // Items are found by their category user data, not by position, so a layout without the DPI or
    // gun key item simply skips it.
    for (int category : kMouseOnlyCategories) {
        const int item = ItemOfCategory(category);
        if (item >= 0)
            m_function->SetItemShown(item, kind != DEVICE_KIND_KEYBOARD);
    }
}

// --- Macro list -------------------------------------------------------------------------------

void CKeySetControlUI::FillMacroList(const QStringList& names) {
    if (!m_macros)
        FindControls();
    if (!m_macros)
        return;
    // The list is rebuilt from scratch and left with no selection, so Read's macro case keeps the
    // record until the user picks a macro.
    m_macros->RemoveAll();
    for (const QString& name : names)
        AddMacroItem(name);
    m_macros->SelectItem(-1);
}

void CKeySetControlUI::AddMacroItem(const QString& name) {
    if (!m_macros)
        return;
    CListLabelElementUI* item = m_macros->AddString(name);
    // Each new item gets the fixed height, so rows added later match the ones FillMacroList made.
    item->SetFixedHeight(kMacroItemHeight);
}

void CKeySetControlUI::RenameMacroItem(int index, const QString& name) {
    // An empty name is ignored and the old text stays; an index past the end finds no item and
    // changes nothing.
    if (!m_macros || index < 0 || name.isEmpty())
        return;
    if (CControlUI* item = m_macros->GetItemAt(index))
        item->SetText(name);
}

void CKeySetControlUI::RemoveMacroItem(int index) {
    if (!m_macros || index < 0 || index >= m_macros->GetCount())
        return;
    // Worked case: with selection 3, removing item 1 leaves selection 2, removing 3 clears it, and
    // removing 5 keeps 3. With nothing selected (-1) the selection stays -1.
    const int selected = m_macros->GetCurSel();
    m_macros->RemoveAt(index);
    // The selection follows its macro; the removed one's goes away.
    m_macros->SelectItem(selected == index ? -1 : selected - (selected > index ? 1 : 0));
}

int CKeySetControlUI::MacroItemCount() const {
    return m_macros ? m_macros->GetCount() : 0;
}

// --- Records --------------------------------------------------------------------------------

void CKeySetControlUI::SetKey(const KeyAssignment& current, const KeyAssignment& factory) {
    // Both records are stored before ShowCurrent because ShowRecord compares against m_default to
    // decide whether to show the default category.
    m_current = current;
    m_default = factory;
    ShowCurrent();
}

KeyChoice CKeySetControlUI::ChoiceOf(const char* combo, std::span<const KeyChoice> choices) const {
    const auto* box = Find<CComboUI>(combo);
    const int item = box ? box->GetCurSel() : -1;
    // No selection, or an index beyond the array, yields the current record's own bytes, so that
    // category leaves the record unchanged.
    if (item < 0 || static_cast<std::size_t>(item) >= choices.size())
        return {m_current.type, m_current.p1, m_current.p2};
    return choices[static_cast<std::size_t>(item)];
}

int CKeySetControlUI::TakeNumber(CEditUI* edit, int min, int max) {
    if (!edit)
        return min;
    bool ok = false;
    // Typed text may be longer than an int; anything unreadable counts as 0.
    const qlonglong typed = edit->GetText().trimmed().toLongLong(&ok);
    // The clamp comes after the parse, so unreadable text such as "abc" ends at min, for example 1
    // for a count, and "300" against a max of 127 becomes 127. The edit is rewritten only when its
    // text differs from what was taken.
    const int value = static_cast<int>(std::clamp<qlonglong>(ok ? typed : 0, min, max));
    const QString shown = QString::number(value);
    if (edit->GetText() != shown)
        edit->SetText(shown);
    return value;
}

BYTE CKeySetControlUI::TakeDelaySpeed(const char* delayEdit, const char* speedEdit) {
    const int delay = TakeNumber(Find<CEditUI>(delayEdit), 0, KeyNumberLimits::kMaxDelay);
    const int speed = TakeNumber(Find<CEditUI>(speedEdit), 0, KeyNumberLimits::kMaxSpeed);
    // Delay goes in the high nibble and speed in the low one: delay 3 and speed 7 give 0x37.
    // ShowRecord splits it back with >> 4 and & 15.
    return static_cast<BYTE>(delay << 4 | speed);
}

KeyAssignment CKeySetControlUI::Read() {
    // Starting from the current record keeps the fields no category writes, and any byte a branch
    // leaves alone.
    KeyAssignment r = m_current;
    auto take = [&r](KeyChoice c) {
        r.type = c.type;
        r.p1 = c.p1;
        r.p2 = c.p2;
    };
    auto selected = [this](const char* combo) {
        const auto* box = Find<CComboUI>(combo);
        return box ? box->GetCurSel() : -1;
    };
    using L = KeyNumberLimits;
    // SelectedCategory is -1 when no combo item is chosen or the item lacks numeric user data.
    // Like the default item, that falls to the default branch.
    switch (SelectedCategory()) {
    case kKeyCategoryMouseButton:
        take(ChoiceOf("keyset_mousekey_combo", kMouseButtons));
        break;
    case kKeyCategorySwing: {
        r.type = kTypeSwing;
        r.p1 = TakeDelaySpeed("keyset_mouseswing_delay_edit", "keyset_mouseswing_speed_edit");
        const int count =
            TakeNumber(Find<CEditUI>("keyset_mouseswing_num_edit"), L::kMinCount, L::kMaxStepCount);
        // Direction item 0 stores the count as it is and item 1 adds kDirectionBit. With no item
        // chosen (-1), p2 keeps its previous value while p1 is still rewritten.
        const int direction = selected("keyset_mouseswing_combo");
        if (direction == 1)
            r.p2 = static_cast<BYTE>(count | kDirectionBit);
        else if (direction == 0)
            r.p2 = static_cast<BYTE>(count);
        break;
    }
    case kKeyCategoryWheel: {
        r.type = kTypeWheel;
        r.p1 = TakeDelaySpeed("keyset_mousewheel_delay_edit", "keyset_mousewheel_speed_edit");
        const int count =
            TakeNumber(Find<CEditUI>("keyset_mousewheel_num_edit"), L::kMinCount, L::kMaxStepCount);
        // The second wheel direction stores 128 minus the count under the high bit. Count 3 gives
        // 125 | 0x80 = 0xFD, and ShowRecord turns the low 125 back into 3.
        const int direction = selected("keyset_mousewheel_combo");
        if (direction == 1)
            r.p2 = static_cast<BYTE>((128 - count) | kDirectionBit);
        else if (direction == 0)
            r.p2 = static_cast<BYTE>(count);
        break;
    }
    case kKeyCategoryDpi:
        take(ChoiceOf("keyset_mousedpi_combo", kDpi));
        break;
    case kKeyCategoryFire:
        r.type = kTypeFire;
        // The fire interval starts at kMinFireInterval and the count at kMinCount, and both are
        // capped at 255 so they fit one byte.
        r.p1 = static_cast<BYTE>(TakeNumber(Find<CEditUI>("keyset_mousefire_interval_edit"),
                                            L::kMinFireInterval, L::kMaxByte));
        r.p2 = static_cast<BYTE>(
            TakeNumber(Find<CEditUI>("keyset_mousefire_num_edit"), L::kMinCount, L::kMaxByte));
        break;
    case kKeyCategoryKeyboard: {
        // Modifier option i sets bit i - 1 of p1, so option 3 gives 0x04, while option 0 or no
        // option (-1) gives no modifier. p2 is the key CaptureKey stored in m_current, and it
        // drops to 0 once the key text is empty.
        const int option = SelectedModifier();
        r.type = kTypeKey;
        r.p1 = option <= 0 ? 0 : static_cast<BYTE>(1u << (option - 1));
        r.p2 = KeyText().isEmpty() ? 0 : m_current.p2;
        break;
    }
    case kKeyCategoryMedia:
        take(ChoiceOf("keyset_media_combo", kMedia));
        break;
    case kKeyCategorySystem:
        take(ChoiceOf("keyset_system_combo", kSystem));
        break;
    case kKeyCategoryMacro: {
        // p1 is the macro's list index; the count check also covers an empty list.
        const int macro = m_macros ? m_macros->GetCurSel() : -1;
        if (macro < 0 || MacroItemCount() == 0)
            break; // no macro chosen: the record stays
        r.p1 = static_cast<BYTE>(macro);
        const int mode = selected("keyset_macro_over_combo");
        // Mode kRepeatCountMode takes a repeat count from the cycle edit into p2. Every other mode
        // item is stored in p2 directly, with no selection read as 0.
        if (mode == kRepeatCountMode) {
            r.type = kTypeMacroCount;
            r.p2 = static_cast<BYTE>(
                TakeNumber(Find<CEditUI>("keyset_macro_cycle_edit"), L::kMinCount, L::kMaxByte));
        } else {
            r.type = kTypeMacro;
            r.p2 = static_cast<BYTE>(std::max(mode, 0));
        }
        break;
    }
    case kKeyCategoryGunKey:
        r.type = kTypeGunKey;
        // When no gun key item is chosen, 0 is stored.
        r.p1 = static_cast<BYTE>(std::max(selected("keyset_gunkey_combo"), 0));
        r.p2 = 0;
        break;
    case kKeyCategoryShortcut:
        take(ChoiceOf("keyset_combokey_combo", kShortcuts));
        break;
    default: {
        // The factory function, on this key's button number.
        const KeyAssignment kept = r;
        // The factory record replaces every field except button and spare, which are copied back
        // from the working record.
        r = m_default;
        r.button = kept.button;
        r.spare = kept.spare;
        break;
    }
    }
    // Whatever the branch, the result becomes the current record, so a later ShowCurrent shows
    // what was read.
    m_current = r;
    return r;
}

void CKeySetControlUI::SetNumber(const char* edit, int value) {
    if (auto* box = Find<CEditUI>(edit))
        box->SetText(QString::number(value));
}

void CKeySetControlUI::SelectChoice(const char* combo, std::span<const KeyChoice> choices, BYTE p1,
                                    BYTE p2) {
    auto* box = Find<CComboUI>(combo);
    if (!box)
        return;
    const auto it = std::find_if(choices.begin(), choices.end(),
                                 [&](const KeyChoice& c) { return c.p1 == p1 && c.p2 == p2; });
    // Only p1 and p2 are matched, not type; a pair absent from the array clears the selection.
    box->SelectItem(it == choices.end() ? -1 : static_cast<int>(it - choices.begin()));
}

void CKeySetControlUI::ShowKeyName(const char* nameKey) {
    // The label resolves the key for the current language.
    auto* label = Find<CControlUI>("text_test");
    QString text;
    // With no name or no label, the edit is cleared, which ShowRecord relies on for an unknown
    // usage.
    if (nameKey && label) {
        label->SetText(QString::fromLatin1(nameKey));
        text = label->GetText();
    }
    if (m_keyText)
        m_keyText->SetText(text);
}

void CKeySetControlUI::ShowRecord(const KeyAssignment& record) {
    if (!m_function)
        FindControls();
    // A record that SameFunction reports as matching the factory one maps to 0 and shows the
    // default category, whatever its real type.
    const BYTE t = record.SameFunction(m_default) ? 0 : record.type;
    int category = -1;
    auto selectItem = [this](const char* combo, int item) {
        if (auto* box = Find<CComboUI>(combo))
            box->SelectItem(item);
    };
    auto showRepeatCount = [this](bool show) {
        if (auto* layout = Find<CControlUI>("keyset_macro_cycle_layout"))
            layout->SetVisible(show);
    };
    switch (t) {
    case 0:
        category = kKeyCategoryDefault;
        break;
    case kTypeMouseButton:
        category = kKeyCategoryMouseButton;
        SelectChoice("keyset_mousekey_combo", kMouseButtons, record.p1, record.p2);
        break;
    case kTypeSwing:
    case kTypeWheel: {
        const bool swing = t == kTypeSwing;
        category = swing ? kKeyCategorySwing : kKeyCategoryWheel;
        SetNumber(swing ? "keyset_mouseswing_delay_edit" : "keyset_mousewheel_delay_edit",
                  record.p1 >> 4);
        SetNumber(swing ? "keyset_mouseswing_speed_edit" : "keyset_mousewheel_speed_edit",
                  record.p1 & 15);
        const bool second = (record.p2 & kDirectionBit) != 0;
        const int low = record.p2 & 0x7F;
        selectItem(swing ? "keyset_mouseswing_combo" : "keyset_mousewheel_combo", second ? 1 : 0);
        SetNumber(swing ? "keyset_mouseswing_num_edit" : "keyset_mousewheel_num_edit",
                  !second ? record.p2 : (swing ? low : 128 - low));
        break;
    }
    case kTypeDpi:
        category = kKeyCategoryDpi;
        SelectChoice("keyset_mousedpi_combo", kDpi, record.p1, record.p2);
        break;
    case kTypeFire:
        category = kKeyCategoryFire;
        SetNumber("keyset_mousefire_interval_edit", record.p1);
        SetNumber("keyset_mousefire_num_edit", record.p2);
        break;
    case kTypeKey:
        // A p1 equal to kShortcutModifier is taken as a shortcut first, so the keyboard branch
        // never sees it.
        if (record.p1 == kShortcutModifier) {
            category = kKeyCategoryShortcut;
            SelectChoice("keyset_combokey_combo", kShortcuts, record.p1, record.p2);
            break;
        }
        category = kKeyCategoryKeyboard;
        if (record.p1 == 0) {
            // A plain key whose usage is not in the table clears the modifier and the name and
            // zeroes m_current's p1 and p2, even when the record being shown is the factory one.
            const int row = FindKeyRowByUsage(record.p2);
            if (row < 0) {
                SelectModifier(-1);
                ShowKeyName(nullptr);
                m_current.p1 = 0;
                m_current.p2 = 0;
                break;
            }
            SelectModifier(0);
            ShowKeyName(KeyCodeTable[static_cast<std::size_t>(row)].nameKey);
        } else {
            // A modifier byte not found in the table falls back to option 0. The key name is
            // cleared for an unknown usage, but the modifier option still shows.
            const int modifierRow = FindModifierRow(record.p1);
            SelectModifier(modifierRow < 0 ? 0 : ModifierOptionOfRow(modifierRow));
            const int row = FindKeyRowByUsage(record.p2);
            ShowKeyName(row < 0 ? nullptr : KeyCodeTable[static_cast<std::size_t>(row)].nameKey);
        }
        break;
    case kTypeMedia:
        category = kKeyCategoryMedia;
        SelectChoice("keyset_media_combo", kMedia, record.p1, record.p2);
        break;
    case kTypeSystem:
        category = kKeyCategorySystem;
        SelectChoice("keyset_system_combo", kSystem, record.p1, record.p2);
        break;
    case kTypeMacro:
    case kTypeMacroCount: {
        category = kKeyCategoryMacro;
        // A p1 at or past the macro count, which includes any p1 when the list is empty, clears
        // both combos and hides the repeat count row.
        const bool known = record.p1 < MacroItemCount();
        const bool counted = t == kTypeMacroCount;
        if (!known) {
            selectItem("keyset_macro_combo", -1);
            selectItem("keyset_macro_over_combo", -1);
            showRepeatCount(false);
            break;
        }
        selectItem("keyset_macro_combo", record.p1);
        if (counted) {
            SetNumber("keyset_macro_cycle_edit", record.p2);
            selectItem("keyset_macro_over_combo", kRepeatCountMode);
        } else {
            selectItem("keyset_macro_over_combo", record.p2);
        }
        showRepeatCount(counted);
        break;
    }
    case kTypeGunKey:
        category = kKeyCategoryGunKey;
        selectItem("keyset_gunkey_combo", record.p1);
        break;
    // The alias type opens the shortcut page without selecting a shortcut item.
    case kTypeShortcutAlias:
        category = kKeyCategoryShortcut;
        break;
    // An unknown type returns before ShowCategory, so the category and panel state shown before
    // stay as they were.
    default:
        return; // no category page for this type
    }
    ShowCategory(category);
}

void CKeySetControlUI::ShowCategory(int category) {
    // A category with no combo item hides the whole panel. Otherwise both the combo item and the
    // tab page are selected, the page by category number, so the tab order must follow
    // KeyCategory.
    const int item = ItemOfCategory(category);
    if (item < 0) {
        ShowPanel(false);
        return;
    }
    ShowPanel(true);
    if (m_function)
        m_function->SelectItem(item);
    if (m_pages)
        m_pages->SelectItem(category);
}

void CKeySetControlUI::ResetControls() {
    // Each combo goes to its first item, or to none when it is empty.
    auto first = [this](const char* combo) {
        if (auto* box = Find<CComboUI>(combo))
            box->SelectItem(box->GetCount() > 0 ? 0 : -1);
    };
    for (const char* combo :
         {"keyset_mousekey_combo", "keyset_mousedpi_combo", "keyset_media_combo",
          "keyset_system_combo", "keyset_macro_combo", "keyset_macro_over_combo",
          "keyset_gunkey_combo", "keyset_combokey_combo"})
        first(combo);
    // The fire edits get 50 and 2 and the repeat count gets 1. All lie within KeyNumberLimits, so
    // TakeNumber would leave them untouched.
    SetNumber("keyset_mousefire_interval_edit", 50);
    SetNumber("keyset_mousefire_num_edit", 2);
    SetNumber("keyset_macro_cycle_edit", 1);
}

void CKeySetControlUI::ShowPanel(bool show) {
    if (!m_layout)
        FindControls();
    if (m_layout)
        m_layout->SetVisible(show);
}

bool CKeySetControlUI::IsPanelShown() const {
    return m_layout && m_layout->IsVisible();
}

void CKeySetControlUI::EnableCommands(bool enable) {
    // The same flag goes to all three buttons; CommandsEnabled reads it back from the commit
    // button only.
    for (const char* name : {"key_butt_keysave", "key_butt_keycancel", "key_butt_prosave"}) {
        if (auto* button = Find<CControlUI>(name))
            button->SetEnabled(enable);
    }
}

bool CKeySetControlUI::CommandsEnabled() const {
    const auto* button = Find<CControlUI>("key_butt_prosave");
    return button && button->IsEnabled();
}

// --- Modifiers and categories ---------------------------------------------------------------

void CKeySetControlUI::SelectModifier(int index) {
    // Every option is set explicitly and is selected only when its number equals index, so an
    // earlier selection is always cleared.
    for (int i = 0; i < kModifierOptions; ++i) {
        if (auto* option = dynamic_cast<COptionUI*>(
                FindSubControl(QStringLiteral("key_ComBox_check_%1").arg(i))))
            option->Selected(i == index, false);
    }
}

int CKeySetControlUI::SelectedModifier() const {
    // The first selected option wins; the result is -1 when none is selected or no option exists.
    for (int i = 0; i < kModifierOptions; ++i) {
        const auto* option =
            dynamic_cast<COptionUI*>(FindSubControl(QStringLiteral("key_ComBox_check_%1").arg(i)));
        if (option && option->IsSelected())
            return i;
    }
    return -1;
}

int CKeySetControlUI::CategoryOfItem(int item) const {
    const CControlUI* control = m_function ? m_function->GetItemAt(item) : nullptr;
    // The item's user data holds the category number; a missing item, empty data or non-numeric
    // text gives -1.
    if (!control || control->GetUserData().isEmpty())
        return -1;
    bool ok = false;
    const int category = control->GetUserData().toInt(&ok);
    return ok ? category : -1;
}

int CKeySetControlUI::ItemOfCategory(int category) const {
    if (!m_function)
        return -1;
    // A linear search by user data, so hidden items are still found and the first item with that
    // category is used.
    for (int i = 0; i < m_function->GetCount(); ++i) {
        if (CategoryOfItem(i) == category)
            return i;
    }
    return -1;
}

int CKeySetControlUI::SelectedCategory() const {
    return m_function ? CategoryOfItem(m_function->GetCurSel()) : -1;
}

void CKeySetControlUI::OnCategoryChosen() {
    const int category = SelectedCategory();
    // The tab page follows the category number directly; -1 leaves the page as it is.
    if (m_pages && category >= 0)
        m_pages->SelectItem(category);
    // Choosing the keyboard category starts from nothing: with the text empty and no modifier
    // selected, a Read right after gives p1 0 and p2 0.
    if (category == kKeyCategoryKeyboard) {
        if (m_keyText)
            m_keyText->SetText(QString());
        SelectModifier(-1);
    }
}

void CKeySetControlUI::OnRepeatModeChosen() {
    const auto* mode = Find<CComboUI>("keyset_macro_over_combo");
    // The repeat count row is shown only for kRepeatCountMode; a missing mode combo hides it.
    if (auto* layout = Find<CControlUI>("keyset_macro_cycle_layout"))
        layout->SetVisible(mode && mode->GetCurSel() == kRepeatCountMode);
}

bool CKeySetControlUI::CaptureKey(WORD scanCode, bool extended) {
    const int row = FindScanCodeRow(scanCode, extended);
    // Only rows of key type are accepted; an unmapped scan code or any other kind returns false
    // and leaves the record alone.
    if (row < 0 || KeyCodeTable[static_cast<std::size_t>(row)].kind != kTypeKey)
        return false;
    const KeyCodeRow& key = KeyCodeTable[static_cast<std::size_t>(row)];
    // Rows below kModifierRowCount are modifiers. ModifierOptionOfRow maps rows 0 and 4 both to
    // option 1, since (0+1)%5+(0+1)/5 = 1 and (4+1)%5+(4+1)/5 = 1.
    if (row < kModifierRowCount) {
        // Either hand's modifier selects the left-hand bit's option.
        SelectModifier(ModifierOptionOfRow(row));
        // Read folds the new modifier into m_current while the old key text still keeps p2. The
        // text is cleared afterwards, so a later Read drops the key.
        Read();
        if (m_keyText)
            m_keyText->SetText(QString());
        return true;
    }
    // With no modifier chosen, option 0 is selected without a Read; otherwise Read first stores
    // the chosen modifier. Either way, m_current then takes the type and usage directly and leaves
    // p1 as stored.
    if (SelectedModifier() < 0)
        SelectModifier(0);
    else
        Read();
    ShowKeyName(key.nameKey);
    m_current.type = kTypeKey;
    m_current.p2 = key.p2;
    return true;
}

QString CKeySetControlUI::KeyText() const {
    return m_keyText ? m_keyText->GetText() : QString();
}
