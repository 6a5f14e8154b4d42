/*
 * Carries out the macro editor's commands for the selected page. Each command first gets the
 * editor through PanelOf, which gives null for pages that are neither keyboards nor mice, so every
 * command does nothing there. List changes (add, rename, delete, import) are made in the editor
 * first and then mirrored into the key panel's macro list by index or name, after which
 * ListChanged lets the page follow. Action edits and recording end with Save and mark the key
 * settings pending.
 */
#include "ui/MacroCommands.h"

#include "dialogs/CMsgWnd.h"
#include "pages/CKeySetControlUI.h"
#include "pages/CMacroControlUI.h"
#include "pages/DevicePage.h"
#include "profile/MacroBindings.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/KeyCommands.h"
#include "ui/ProfileCommands.h"
#include "uikit/CResourceManager.h"

#include <QFileInfo>

namespace MacroCommands {

namespace {

// The text of key with its "%d" filled in, as the panel's hidden label resolves it.
void NoticeWithNumber(CMacroControlUI* panel, QWidget* parent, const char* key, int n) {
    // The resource manager's text is the fallback; when the hidden label exists, the key is set as
    // its text and read back, so the label's own lookup gives the format. Every "%d" is then
    // replaced, e.g. a format "%d too many" with n 3 becomes "3 too many".
    QString format = CResourceManager::GetInstance()->GetText(QString::fromLatin1(key));
    if (CControlUI* label = panel->FindSubControl(QStringLiteral("str_test111"))) {
        label->SetText(QString::fromLatin1(key));
        format = label->GetText();
    }
    format.replace(QLatin1String("%d"), QString::number(n));
    CDeviceProfileUI::ShowProfileMessage(parent, format, false, MSG_BUTTONS_NOTICE);
}

// The key panel's list and the page follow a change of the macro list.
void ListChanged(DevicePage* page) {
    page->MacroListChanged();
    page->RefreshKeyDisplay();
}

} // namespace

CMacroControlUI* PanelOf(DevicePage* page) {
    if (!page)
        return nullptr;
    // Only the keyboard and mouse kinds have a macro editor here; any other kind gets null without
    // MacroPanel being asked.
    const DeviceKind kind = page->FamilyKindOfPage();
    if (kind != DEVICE_KIND_KEYBOARD && kind != DEVICE_KIND_MOUSE)
        return nullptr;
    return page->MacroPanel();
}

void SelectMacro(DevicePage* page) {
    if (CMacroControlUI* panel = PanelOf(page))
        panel->SelectMacro();
}

void Add(DevicePage* page, QWidget* parent) {
    CMacroControlUI* panel = PanelOf(page);
    // The question comes before the editor's own check; when AddMacro refuses, message_text_33 is
    // shown and no list changes.
    if (!panel || !ProfileCommands::Confirmed(parent, "message_text_28"))
        return;
    if (!panel->AddMacro()) {
        ProfileCommands::Notice(parent, "message_text_33");
        return;
    }
    // The editor's last name is appended to the key panel's list, keeping both lists in the same
    // order.
    if (CKeySetControlUI* keys = page->KeyPanel())
        keys->AddMacroItem(panel->Names().last());
    ListChanged(page);
}

void Rename(DevicePage* page, QWidget* parent) {
    CMacroControlUI* panel = PanelOf(page);
    if (!panel)
        return;
    // NameInUse shows a notice and Ignored returns with no message; only Renamed goes on to update
    // the lists.
    switch (panel->RenameMacro()) {
    case CMacroControlUI::RenameResult::NameInUse:
        ProfileCommands::Notice(parent, "message_text_5");
        return;
    case CMacroControlUI::RenameResult::Ignored:
        return;
    case CMacroControlUI::RenameResult::Renamed:
        break;
    }
    const int index = panel->SelectedMacro();
    // QList::value gives an empty string for an index out of range, rather than failing.
    if (CKeySetControlUI* keys = page->KeyPanel())
        keys->RenameMacroItem(index, panel->Names().value(index));
    ListChanged(page);
}

void Delete(DevicePage* page, QWidget* parent) {
    CMacroControlUI* panel = PanelOf(page);
    if (!panel || !ProfileCommands::Confirmed(parent, "message_text_4"))
        return;
    // A negative index means no macro is selected; since the first question was already asked, it
    // can be answered with nothing deleted.
    const int index = panel->SelectedMacro();
    if (index < 0)
        return;
    // The second question is asked only when a key entry of the page uses this macro; refusing it
    // leaves everything as it was.
    if (UsesMacro(page->KeyEntries(), index) &&
        !ProfileCommands::Confirmed(parent, "message_text_2"))
        return;
    // Bindings are dropped before the editor deletes the macro, while index still names it; the
    // result says whether any key entry changed.
    const bool keysChanged = page->DropMacroBindings(index);
    panel->DeleteMacro();
    if (CKeySetControlUI* keys = page->KeyPanel())
        keys->RemoveMacroItem(index);
    ListChanged(page);
    // The key settings are committed only when deleting the macro changed key bindings.
    if (keysChanged)
        KeyCommands::Commit(page, parent);
}

void Save(DevicePage* page, QWidget* parent) {
    CMacroControlUI* panel = PanelOf(page);
    if (!panel)
        return;
    // Only TooManyActions is reported; excess is the number of actions over the limit, filled into
    // the notice's "%d".
    const CMacroControlUI::SaveResult result = panel->Save();
    if (result.status == CMacroControlUI::SaveResult::TooManyActions)
        NoticeWithNumber(panel, parent, "message_text_34", result.excess);
}

void Import(DevicePage* page, QWidget* parent) {
    CMacroControlUI* panel = PanelOf(page);
    if (!panel)
        return;
    const QString path = ProfileCommands::OpenFileName(parent, QString::fromLatin1(kFileFilter));
    // An empty path (no file chosen) ends the import with nothing changed.
    if (path.isEmpty())
        return;
    const MacroStore::ImportResult result = panel->Import(path);
    // Only Imported changes the lists; Unreadable and WriteFailed end without a message.
    switch (result.status) {
    case MacroStore::ImportStatus::Imported:
        if (CKeySetControlUI* keys = page->KeyPanel())
            keys->AddMacroItem(result.name);
        ListChanged(page);
        break;
    case MacroStore::ImportStatus::TooManyMacros:
        ProfileCommands::Notice(parent, "message_text_33");
        break;
    case MacroStore::ImportStatus::TooManyEvents:
        ProfileCommands::Notice(parent, "message_text_35");
        break;
    case MacroStore::ImportStatus::Unreadable:
    case MacroStore::ImportStatus::WriteFailed:
        break;
    }
}

void Export(DevicePage* page, QWidget* parent) {
    CMacroControlUI* panel = PanelOf(page);
    if (!panel || panel->SelectedMacro() < 0)
        return;
    QString path = ProfileCommands::SaveFileName(parent, QString::fromLatin1(kFileFilter));
    if (path.isEmpty())
        return;
    // A name with no suffix gets ".mac", e.g. "fire" becomes "fire.mac"; "fire.txt" is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".mac");
    panel->Export(path);
}

void EditActions(DevicePage* page, const QString& command, QWidget* parent) {
    CMacroControlUI* panel = PanelOf(page);
    if (!panel)
        return;
    using Move = CMacroControlUI::Move;
    // The button's name picks the edit; an unknown name returns before the save, so nothing is
    // saved or marked pending.
    if (command == QLatin1String("macro_btn_up"))
        panel->MoveAction(Move::Up);
    else if (command == QLatin1String("macro_btn_down"))
        panel->MoveAction(Move::Down);
    else if (command == QLatin1String("macro_btn_uptop"))
        panel->MoveAction(Move::Top);
    else if (command == QLatin1String("macro_btn_downbottom"))
        panel->MoveAction(Move::Bottom);
    else if (command == QLatin1String("macro_btn_delete"))
        panel->DeleteAction();
    else if (command == QLatin1String("macro_btn_deleteall"))
        panel->DeleteAllActions();
    else
        return;
    Save(page, parent);
    KeyCommands::SetPending(page, true);
}

void InsertAction(DevicePage* page, const QString& command, QWidget* parent) {
    CMacroControlUI* panel = PanelOf(page);
    // InsertMouseAction is tried first, InsertMove only when it did not take the command, and Save
    // runs only when one of them did.
    if (panel && (panel->InsertMouseAction(command) || panel->InsertMove(command)))
        Save(page, parent);
}

UINT StartRecording(DevicePage* page, const QString& command) {
    CMacroControlUI* panel = PanelOf(page);
    // No editor gives 0, the same as a recording that does not start; MainWndMacros then installs
    // no hook.
    return panel ? panel->StartRecording(command) : 0;
}

void StopRecording(DevicePage* page, QWidget* parent) {
    CMacroControlUI* panel = PanelOf(page);
    if (!panel)
        return;
    // Stop, then save the recorded actions, then mark the key settings pending, the same tail as
    // EditActions.
    panel->StopRecording();
    Save(page, parent);
    KeyCommands::SetPending(page, true);
}

bool IsMenuCommand(const QString& command) {
    // True for both the insert items and the recording items of the action menu.
    return CMacroControlUI::IsInsertCommand(command) || CMacroControlUI::IsRecordCommand(command);
}

} // namespace MacroCommands
