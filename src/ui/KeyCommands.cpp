/*
 * Key assignment commands that the main window runs on a device page. PanelOf limits every command
 * to keyboard and mouse pages. PickKey loads one key's current and factory assignment into the
 * panel, Apply writes the panel's reading into the page's key list, Commit writes the macros and
 * key table to the device and saves the profile, and SetPending enables or disables the apply,
 * cancel and commit buttons. The usual order is PickKey, then one or more Apply, then Commit or
 * Cancel.
 */
#include "ui/KeyCommands.h"

#include "dialogs/CMsgWnd.h"
#include "pages/CKeySetControlUI.h"
#include "pages/DevicePage.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/ProfileCommands.h"

namespace KeyCommands {

namespace {

// Compared with the page's function tab: key clicks edit assignments on tab 2 and paint colours on
// tab 1.
constexpr int kKeyFunctionPage = 2;
constexpr int kLightingFunctionPage = 1;
constexpr BYTE kTypeMouseButton = 0x10;
constexpr BYTE kLeftButton = 0x01;

bool TakesKeys(const DevicePage* page) {
    if (!page)
        return false;
    const DeviceKind kind = page->FamilyKindOfPage();
    return kind == DEVICE_KIND_KEYBOARD || kind == DEVICE_KIND_MOUSE;
}

bool IsLeftButton(const KeyAssignment& a) {
    return a.type == kTypeMouseButton && a.p1 == kLeftButton && a.p2 == 0;
}

// A mouse always keeps at least one left button.
bool IsOnlyLeftButton(const std::vector<KeyListEntry>& keys, int n) {
    // PickKey checks n against the key list before calling. The result is true only when key n is
    // a left button and no other key is one.
    if (!IsLeftButton(keys[static_cast<std::size_t>(n)].current))
        return false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (static_cast<int>(i) != n && IsLeftButton(keys[i].current))
            return false;
    }
    return true;
}

} // namespace

CKeySetControlUI* PanelOf(DevicePage* page) {
    return TakesKeys(page) ? page->KeyPanel() : nullptr;
}

void SetPending(DevicePage* page, bool pending) {
    if (CKeySetControlUI* panel = PanelOf(page))
        panel->EnableCommands(pending);
}

void PickKey(DevicePage* page, int n, QWidget* parent) {
    // On the lighting tab a click paints key n's colour for any page kind, without the keyboard or
    // mouse check below.
    if (page && page->GetFunctionTab() == kLightingFunctionPage) {
        page->PaintKeyColour(n);
        return;
    }
    CKeySetControlUI* panel = PanelOf(page);
    if (!panel || page->GetFunctionTab() != kKeyFunctionPage)
        return;
    const std::vector<KeyListEntry> keys = page->KeyEntries();
    if (n < 0 || static_cast<std::size_t>(n) >= keys.size())
        return;
    if (page->FamilyKindOfPage() == DEVICE_KIND_MOUSE && IsOnlyLeftButton(keys, n)) {
        ProfileCommands::Notice(parent, "message_text_6");
        return;
    }
    // The key is selected on the page before the panel is filled, because Apply writes into the
    // page's key chosen for editing.
    page->SelectKeyForEditing(n);
    panel->ShowPanel(true);
    panel->SetKey(keys[static_cast<std::size_t>(n)].current,
                  keys[static_cast<std::size_t>(n)].factory);
}

void Apply(DevicePage* page, QWidget* parent) {
    CKeySetControlUI* panel = PanelOf(page);
    // Writes only when the page takes changes and a key is chosen; a positive macro count is
    // shown. The buttons are enabled in every case.
    if (panel && page->TakesChanges() && page->KeyForEditing() >= 0) {
        const int macros = page->ApplyKeyAssignment(panel->Read());
        if (macros > 0)
            ProfileCommands::ShowMacroResult(parent, macros);
    }
    SetPending(page, true);
}

void Default(DevicePage* page, QWidget* parent) {
    CKeySetControlUI* panel = PanelOf(page);
    if (panel) {
        panel->ShowDefault();
        // A keyboard default goes straight through Apply and Commit. A mouse only shows the
        // default in the panel and waits for Apply.
        if (page->FamilyKindOfPage() == DEVICE_KIND_KEYBOARD) {
            Apply(page, parent);
            Commit(page, parent);
        }
    }
    // Runs after Commit has disabled the buttons, so after Default they always end enabled.
    SetPending(page, true);
}

void Cancel(DevicePage* page) {
    if (CKeySetControlUI* panel = PanelOf(page))
        panel->ShowCurrent();
    SetPending(page, false);
}

void Commit(DevicePage* page, QWidget* parent) {
    if (PanelOf(page) && page->TakesChanges()) {
        const int macros = page->WriteMacrosAndKeyTable();
        // The macro result is shown even for a count of zero; the profile is saved and the key
        // display redrawn only when it is zero.
        ProfileCommands::ShowMacroResult(parent, macros);
        if (macros > 0)
            return; // nothing was written; the changes stay pending
        page->SaveProfile();
        page->RefreshKeyDisplay();
    }
    SetPending(page, false);
}

void CategoryChosen(DevicePage* page, QWidget* parent) {
    if (CKeySetControlUI* panel = PanelOf(page))
        panel->OnCategoryChosen();
    // A category choice is applied at once.
    Apply(page, parent);
}

void RepeatModeChosen(DevicePage* page) {
    if (CKeySetControlUI* panel = PanelOf(page))
        panel->OnRepeatModeChosen();
}

void CapturedKey(DevicePage* page, WORD scanCode, bool extended, QWidget* parent) {
    CKeySetControlUI* panel = PanelOf(page);
    // Applies only when the panel accepted the captured key.
    if (panel && panel->CaptureKey(scanCode, extended))
        Apply(page, parent);
}

} // namespace KeyCommands
