#include "ui/ProfileCommands.h"

#include "dialogs/CMsgWnd.h"
#include "pages/DevicePage.h"
#include "platform/DebugLog.h"
#include "profile/DataFolders.h"
#include "ui/CDeviceProfileUI.h"
#include "uikit/CResourceManager.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace ProfileCommands {

namespace {

const QString kPanelName = QStringLiteral("DeviceProfileItem");

FileDialogs& Dialogs() {
    static FileDialogs dialogs;
    return dialogs;
}

QString Filter() {
    return QString::fromLatin1(kFileFilter);
}

QString ChooseOpenFile(QWidget* parent) {
    return OpenFileName(parent, Filter());
}

QString ChooseSaveFile(QWidget* parent) {
    QString path = SaveFileName(parent, Filter());
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".json");
    return path;
}

// Macros, then the key table unless the macros did not fit.
void WriteMacrosAndKeys(DevicePage* page, QWidget* parent) {
    ShowMacroResult(parent, page->WriteMacrosAndKeyTable());
}

// The page works on the panel's selected profile from now on.
void AdoptSelected(DevicePage* page, const CDeviceProfileUI* panel) {
    page->SetCurrentProfileId(panel->SelectedId());
}

} // namespace

void SetFileDialogs(FileDialogs dialogs) {
    Dialogs() = std::move(dialogs);
}

QString OpenFileName(QWidget* parent, const QString& filter) {
    if (Dialogs().open)
        return Dialogs().open(parent, filter);
    return QFileDialog::getOpenFileName(parent, {}, {}, filter);
}

QString SaveFileName(QWidget* parent, const QString& filter) {
    if (Dialogs().save)
        return Dialogs().save(parent, filter);
    return QFileDialog::getSaveFileName(parent, {}, {}, filter);
}

bool Confirmed(QWidget* parent, const char* key) {
    return CDeviceProfileUI::ShowProfileMessage(parent, QString::fromLatin1(key), true,
                                                MSG_BUTTONS_QUESTION) == MSG_RESULT_CONFIRM;
}

void Notice(QWidget* parent, const char* key) {
    CDeviceProfileUI::ShowProfileMessage(parent, QString::fromLatin1(key), true,
                                         MSG_BUTTONS_NOTICE);
}

void ShowMacroResult(QWidget* parent, int macros) {
    if (macros > 0) {
        QString text = CResourceManager::GetInstance()->GetText(QStringLiteral("message_text_16"));
        text.replace(QLatin1String("%d"), QString::number(macros));
        CDeviceProfileUI::ShowProfileMessage(parent, text, false, MSG_BUTTONS_NOTICE);
    } else if (macros < 0) {
        Notice(parent, "message_text_7");
    }
}

CDeviceProfileUI* FindPanel(DevicePage* page) {
    return page ? page->findChild<CDeviceProfileUI*>(kPanelName) : nullptr;
}

void Add(DevicePage* page, QWidget* parent) {
    CDeviceProfileUI* panel = FindPanel(page);
    if (!panel || !Confirmed(parent, "message_text_27"))
        return;
    // The new profile is the selected one; the page follows so that its edits go there.
    if (panel->AddProfile())
        ApplySelected(page, parent);
}

void Delete(DevicePage* page, QWidget* parent) {
    CDeviceProfileUI* panel = FindPanel(page);
    if (!panel || !Confirmed(parent, "message_text_29"))
        return;
    if (panel->DeleteProfile())
        ApplySelected(page, parent);
}

void Copy(DevicePage* page, QWidget* parent) {
    CDeviceProfileUI* panel = FindPanel(page);
    if (panel && Confirmed(parent, "message_text_26"))
        panel->CopyProfile();
}

void Import(DevicePage* page, QWidget* parent) {
    CDeviceProfileUI* panel = FindPanel(page);
    if (!panel || panel->SelectedIndex() < 0)
        return;
    const QString path = ChooseOpenFile(parent);
    if (path.isEmpty())
        return;
    switch (panel->ImportProfile(path)) {
    case CDeviceProfileUI::ImportResult::Refused:
        Notice(parent, "message_text_import_refused");
        break;
    case CDeviceProfileUI::ImportResult::WriteFailed:
        Notice(parent, "message_text_profile_write_failed");
        break;
    case CDeviceProfileUI::ImportResult::Imported:
    case CDeviceProfileUI::ImportResult::TooMany: // the panel told the user
        break;
    }
}

void Export(DevicePage* page, QWidget* parent) {
    CDeviceProfileUI* panel = FindPanel(page);
    if (!panel || panel->SelectedIndex() < 0)
        return;
    const QString path = ChooseSaveFile(parent);
    if (!path.isEmpty() && !panel->ExportProfile(path))
        Notice(parent, "message_text_profile_write_failed");
}

void Rename(DevicePage* page, QWidget* parent) {
    CDeviceProfileUI* panel = FindPanel(page);
    if (!panel)
        return;
    const QString name = panel->GetNameEditText();
    if (name.isEmpty())
        return;
    // An unchanged name writes nothing.
    const QStringList names = panel->ProfileNames();
    const int selected = panel->SelectedIndex();
    if (selected >= 0 && selected < names.size() && names[selected] == name.trimmed())
        return;
    switch (panel->RenameProfile(name)) {
    case CDeviceProfileUI::kRenameTaken:
        Notice(parent, "message_text_5");
        break;
    case CDeviceProfileUI::kRenameEmpty:
        Notice(parent, "message_text_25");
        break;
    default:
        break;
    }
}

void Reset(DevicePage* page, QWidget* parent) {
    CDeviceProfileUI* panel = FindPanel(page);
    if (!panel || panel->SelectedIndex() < 0)
        return;
    // Asked first: a "no" must leave every file as it was.
    if (!Confirmed(parent, "message_text_22"))
        return;
    QFile::remove(ApplicationDataFolder() + QLatin1String(kColorOptionFile));
    if (!panel->ResetProfile()) {
        TIVREL_DEBUG(QStringLiteral("profile reset: factory profile %1 unreadable")
                         .arg(panel->FactoryProfilePath()));
        return;
    }
    AdoptSelected(page, panel);
    page->ReloadProfile();
    page->RefreshPanels();
    page->ProfileWasReset();
    // Twice: the first write of a reset goes out with the page's reset flag.
    page->WriteLighting(0);
    page->WriteLighting(0);
    if (page->WritesKeysOnProfileReset())
        WriteMacrosAndKeys(page, parent);
}

void RestoreFactoryDefaults(DevicePage* page, QWidget* parent) {
    if (!page || !Confirmed(parent, "message_text_22"))
        return;
    page->RestoreFactoryDefaults();
}

void ApplySelected(DevicePage* page, QWidget* parent) {
    CDeviceProfileUI* panel = FindPanel(page);
    if (!panel)
        return;
    panel->SelectProfile(panel->SelectedIndex(), false);
    AdoptSelected(page, panel);
    page->ReloadProfile();
    page->ProfileSwitched();
    page->RefreshPanels();
    ShowMacroResult(parent, page->WriteSwitchedProfile());
}

} // namespace ProfileCommands
