/*
 * Runs a device's profile panel: a combo of profile names, a name edit, a command menu and nine
 * function tabs, all found by name among the sub-controls. The profile list file in the device
 * folder is the reference; add, delete, copy, import and rename first call SyncItems to refill the
 * combo when its names differ from the file, then write through a fresh ProfileListFile and mirror
 * the change in the combo. Setup needs the kind and folders set before the list is loaded.
 * Messages go through a process-wide replaceable hook.
 */
#include "ui/CDeviceProfileUI.h"

#include "dialogs/CMsgWnd.h"
#include "pages/DeviceFamily.h"
#include "pages/DevicePage.h"
#include "platform/DebugLog.h"
#include "profile/JsonFile.h"
#include "profile/ProfileListFile.h"
#include "profile/ProfileNames.h"
#include "uikit/CButtonUI.h"
#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CWindowWnd.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Names the controls are looked up by in the panel's layout.
const QString kComboName = QStringLiteral("device_profile_combo");
const QString kNameEditName = QStringLiteral("device_profile_name_edit");
const QString kMenuLayoutName = QStringLiteral("profile_menu_layout");
const QString kSpreadButtonName = QStringLiteral("profile_fun_spread_btn");

// Function tab controls by number - 1.
constexpr std::array<const char*, CDeviceProfileUI::kFunctionTabCount> kTabNames = {
    "deng_Op_tab",       "key_Op_tab",   "macro_Op_tab",      "system_Op_tab", "cursor_Op_tab",
    "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab", "screen_Op_tab"};

// Maps tab number 1 to 9 onto bit n-1; Tab(5) is 1u << 4, 16. n must be at least 1.
constexpr unsigned Tab(int n) {
    return 1u << (n - 1);
}
// Keys 2, macros 4, system 8, cursor 16.
constexpr unsigned kKeys = Tab(2), kMacros = Tab(3), kSystem = Tab(4), kCursor = Tab(5);

// Tabs a device kind lacks, and tabs only that kind has; the others keep the layout's
// state. A tab the device lacks is hidden as well, so that no dead tab is shown.
struct KindTabsRow {
    DeviceKind kind;
    unsigned disabled;
    unsigned enabled;
};
// Kinds without a family of their own; families bring their tabs.
constexpr std::array kKindTabs = {
    KindTabsRow{4, kCursor | kMacros | kKeys, 0},
    KindTabsRow{5, kCursor | kMacros | kSystem | kKeys, 0},
};

// The spread button's arrow points where the panel goes when clicked.
const QString kFoldImage = QStringLiteral("file='image/profile/fold.svg' dest='7,7,23,23'");
const QString kUnfoldImage = QStringLiteral("file='image/profile/unfold.svg' dest='7,7,23,23'");

// Function-local static shared by every panel; empty until SetMessageFunction fills it.
CDeviceProfileUI::MessageFunction& MessageHook() {
    static CDeviceProfileUI::MessageFunction hook;
    return hook;
}

// DPI of the paint manager behind the top-level window; 96 when there is no parent, no window
// wrapper or no manager.
int DpiOf(QWidget* parent) {
    constexpr int kDefaultDpi = 96;
    if (!parent)
        return kDefaultDpi;
    CWindowWnd* window = CWindowWnd::FromHWND(parent->window());
    CPaintManagerUI* manager = window ? window->GetPaintManager() : nullptr;
    return manager ? manager->GetDPI() : kDefaultDpi;
}

} // namespace

CDeviceProfileUI::CDeviceProfileUI(QWidget* parent) : CVerticalLayoutUI(parent) {}

void CDeviceProfileUI::DoInit() {
    CVerticalLayoutUI::DoInit();
    FindControls();
}

void CDeviceProfileUI::FindControls() {
    // qobject_cast gives null for a missing control or one of another class; the accessors retry
    // the lookup later.
    m_combo = qobject_cast<CComboUI*>(FindSubControl(kComboName));
    m_nameEdit = qobject_cast<CEditUI*>(FindSubControl(kNameEditName));
    m_menuLayout = FindSubControl(kMenuLayoutName);
    m_spreadButton = FindSubControl(kSpreadButtonName);
    for (int i = 0; i < kFunctionTabCount; ++i) {
        // Array slot i holds tab number i + 1.
        m_tabs[static_cast<std::size_t>(i)] = qobject_cast<COptionUI*>(
            FindSubControl(QString::fromLatin1(kTabNames[static_cast<std::size_t>(i)])));
    }
}

CComboUI* CDeviceProfileUI::Combo() {
    // The whole lookup reruns each time the combo is null, including after QPointer clears a
    // destroyed one.
    if (!m_combo)
        FindControls();
    return m_combo;
}

CEditUI* CDeviceProfileUI::NameEdit() const {
    // The fallback lookup is not cached, since the method is const.
    return m_nameEdit ? m_nameEdit.data() : qobject_cast<CEditUI*>(FindSubControl(kNameEditName));
}

CControlUI* CDeviceProfileUI::MenuLayout() const {
    return m_menuLayout ? m_menuLayout.data() : FindSubControl(kMenuLayoutName);
}

// --- Set-up ----------------------------------------------------------------------------------

void CDeviceProfileUI::Setup(DeviceKind kind, const QString& deviceFolder,
                             const QString& factoryPath) {
    // The kind and folders come first: LoadList reads m_deviceFolder, and ApplyKindTabs, called
    // from it, reads m_kind.
    SetDeviceKind(kind);
    SetFolders(deviceFolder, factoryPath);
    LoadList();
    SelectFunctionTab(1);
    // Only the nearest DevicePage ancestor gets the selected id; with none, nothing is handed on.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* page = dynamic_cast<DevicePage*>(w)) {
            page->SetCurrentProfileId(m_selectedId);
            break;
        }
    }
}

void CDeviceProfileUI::SetFolders(const QString& deviceFolder, const QString& factoryProfilePath) {
    m_deviceFolder = deviceFolder;
    // A trailing slash is added, so "profiles/mouse" becomes "profiles/mouse/"; an empty folder
    // stays empty.
    if (!m_deviceFolder.isEmpty() && !m_deviceFolder.endsWith(QLatin1Char('/')))
        m_deviceFolder += QLatin1Char('/');
    m_factoryPath = factoryProfilePath;
}

void CDeviceProfileUI::SetDeviceKind(DeviceKind kind) {
    m_kind = kind;
}

void CDeviceProfileUI::ApplyKindTabs() {
    // Built-in rows first, then one per family; every row for m_kind applies in turn, so a later
    // row overrides an earlier one for the same tab.
    std::vector<KindTabsRow> rows(kKindTabs.begin(), kKindTabs.end());
    for (const DeviceFamily* family : DeviceFamilies())
        rows.push_back({family->kind, family->tabs.disabled, family->tabs.enabled});
    for (const KindTabsRow& row : rows) {
        if (row.kind != m_kind)
            continue;
        for (int n = 1; n <= kFunctionTabCount; ++n) {
            COptionUI* tab = FunctionTab(n);
            // Tabs named in neither mask keep the layout's state.
            if (!tab || ((row.disabled | row.enabled) & Tab(n)) == 0)
                continue;
            // A tab in the enabled mask wins even if also disabled. Kind 4 has disabled 16|4|2, so
            // tabs 2, 3 and 5 are hidden and disabled.
            const bool on = (row.enabled & Tab(n)) != 0;
            tab->SetEnabled(on);
            tab->SetVisible(on);
        }
    }
}

void CDeviceProfileUI::LoadList() {
    if (m_deviceFolder.isEmpty())
        return;
    ProfileListFile list(m_deviceFolder, m_factoryPath);
    const QList<ProfileListEntry> entries = list.Load();
    if (CComboUI* combo = Combo()) {
        combo->RemoveAll();
        for (const ProfileListEntry& e : entries)
            AppendItem(e.name);
    }
    // Runs even without a combo, since SelectProfile then counts entries from disk.
    SelectProfile(list.Selected(), false);
    ApplyKindTabs();
}

// --- Selection -------------------------------------------------------------------------------

void CDeviceProfileUI::AppendItem(const QString& name) {
    if (CComboUI* combo = Combo()) {
        CControlUI* item = combo->AddString(name, name);
        item->SetFixedHeight(kItemHeight);
    }
}

QStringList CDeviceProfileUI::ProfileNames() const {
    QStringList names;
    // Reads the cached combo only, with no lookup; empty when it was never found.
    if (const CComboUI* combo = m_combo) {
        for (int i = 0; i < combo->GetCount(); ++i)
            names.append(combo->GetItemAt(i)->GetText());
    }
    return names;
}

QStringList CDeviceProfileUI::SyncItems() {
    const QList<ProfileListEntry> entries =
        ProfileListFile(m_deviceFolder, m_factoryPath).Entries();
    QStringList names;
    for (const ProfileListEntry& e : entries)
        names.append(e.name);
    CComboUI* combo = Combo();
    // Names are compared in order, so a reordering on disk refills the list too.
    if (combo && names != ProfileNames()) {
        TIVREL_DEBUG(QStringLiteral("profile list changed on disk; list refilled"));
        const int selected = combo->GetCurSel();
        combo->RemoveAll();
        for (const QString& name : names)
            AppendItem(name);
        // The old row index is clamped to the new list: row 4 with three names becomes 2; no names
        // gives -1.
        combo->SelectItem(qMin(selected, static_cast<int>(names.size()) - 1));
    }
    // The disk names are returned whether or not the combo changed.
    return names;
}

void CDeviceProfileUI::SelectProfile(int index, bool notify) {
    CComboUI* combo = Combo();
    // Without a combo the range comes from the list file on disk.
    const int count = combo ? combo->GetCount() : ProfileCount();
    // An out-of-range index changes nothing, m_selectedId included.
    if (index < 0 || index >= count)
        return;
    if (combo) {
        combo->SelectItem(index, false, notify);
        SetNameEditText(combo->GetItemAt(index)->GetText());
    }
    // The list file's answer becomes m_selectedId, which Setup hands to the page.
    m_selectedId = ProfileListFile(m_deviceFolder, m_factoryPath).Select(index);
}

int CDeviceProfileUI::SelectedIndex() const {
    // -1 when the combo was never found.
    return m_combo ? m_combo->GetCurSel() : -1;
}

int CDeviceProfileUI::ProfileCount() const {
    if (m_deviceFolder.isEmpty())
        return 0;
    // Each call reads the list file afresh; an empty folder gives 0 here and an empty path below.
    return static_cast<int>(ProfileListFile(m_deviceFolder, m_factoryPath).Entries().size());
}

QString CDeviceProfileUI::ProfilePath(int index) const {
    if (m_deviceFolder.isEmpty())
        return {};
    return ProfileListFile(m_deviceFolder, m_factoryPath).ProfilePath(index);
}

QString CDeviceProfileUI::GetNameEditText() const {
    const CEditUI* edit = NameEdit();
    return edit ? edit->GetText() : QString();
}

void CDeviceProfileUI::SetNameEditText(const QString& text) {
    if (CEditUI* edit = NameEdit())
        edit->SetText(text);
}

bool CDeviceProfileUI::IsProfileMenuEnabled() const {
    const CControlUI* menu = MenuLayout();
    return menu && menu->IsEnabled();
}

void CDeviceProfileUI::SetProfileMenuEnabled(bool enabled) {
    if (CControlUI* menu = MenuLayout())
        menu->SetEnabled(enabled);
}

// --- Commands --------------------------------------------------------------------------------

bool CDeviceProfileUI::AtLimit(int count) {
    // At or over the limit a notice from resource text "message_text_32" is shown and true
    // returned.
    if (count < ProfileListFile::kMaxProfiles)
        return false;
    ShowProfileMessage(MessageParent(), QStringLiteral("message_text_32"), true,
                       MSG_BUTTONS_NOTICE);
    return true;
}

bool CDeviceProfileUI::AddProfile() {
    if (m_deviceFolder.isEmpty())
        return false;
    const QStringList names = SyncItems();
    if (AtLimit(static_cast<int>(names.size())))
        return false;
    const QString name = NewProfileName(names);
    // An empty result from Append means the profile was not written, and the combo is left as it
    // was.
    if (ProfileListFile(m_deviceFolder, m_factoryPath).Append(name).isEmpty()) {
        TIVREL_DEBUG(QStringLiteral("new profile not written to %1").arg(m_deviceFolder));
        return false;
    }
    AppendItem(name);
    // After SyncItems the combo matches the disk, so names.size() is the index of the row just
    // appended.
    SelectProfile(static_cast<int>(names.size()), false);
    return true;
}

bool CDeviceProfileUI::DeleteProfile() {
    if (m_deviceFolder.isEmpty())
        return false;
    const QStringList names = SyncItems();
    const int selected = SelectedIndex();
    // The last remaining profile cannot be deleted.
    if (selected < 0 || selected >= names.size() || names.size() < 2)
        return false;
    if (!ProfileListFile(m_deviceFolder, m_factoryPath).Remove(selected))
        return false;
    if (CComboUI* combo = Combo())
        combo->RemoveAt(selected);
    // The previous row is selected, or the new first one: deleting row 0 of three selects the old
    // row 1, now row 0.
    SelectProfile(selected > 0 ? selected - 1 : 0, false);
    return true;
}

bool CDeviceProfileUI::CopyProfile() {
    if (m_deviceFolder.isEmpty())
        return false;
    const QStringList names = SyncItems();
    const int selected = SelectedIndex();
    if (selected < 0 || selected >= names.size() || AtLimit(static_cast<int>(names.size())))
        return false;
    const QString name = CopyProfileName(names[selected], names);
    Json::Value document = ReadJsonFile(ProfilePath(selected), kMaxProfileBytes);
    if (!document.isObject()) // an unreadable source copies the factory profile
        document = Json::Value();
    if (ProfileListFile(m_deviceFolder, m_factoryPath).Append(name, document).isEmpty())
        return false;
    // The copy is listed but the selection stays on its source.
    AppendItem(name);
    return true;
}

bool CDeviceProfileUI::ReadImportFile(const QString& path, Json::Value* document) {
    // A pipe or device node picked in the file dialog would hold the window up.
    QByteArray bytes;
    // The read is capped at kMaxImportBytes.
    if (!ReadWholeFile(path, &bytes, kMaxImportBytes)) {
        TIVREL_DEBUG(QStringLiteral("profile import: %1 too big or unreadable").arg(path));
        return false;
    }
    Json::Value value = JsonFromBytes(bytes);
    // Only a JSON object with both "profilename" and "profileUUID" counts as a profile.
    if (!value.isObject() || !value.isMember("profilename") || !value.isMember("profileUUID")) {
        TIVREL_DEBUG(QStringLiteral("profile import: %1 is not a profile").arg(path));
        return false;
    }
    // document may be null to validate only.
    if (document)
        *document = std::move(value);
    return true;
}

CDeviceProfileUI::ImportResult CDeviceProfileUI::ImportProfile(const QString& path) {
    Json::Value document;
    if (m_deviceFolder.isEmpty() || !ReadImportFile(path, &document))
        return ImportResult::Refused;
    const QStringList names = SyncItems();
    if (AtLimit(static_cast<int>(names.size())))
        return ImportResult::TooMany;
    // The name starts from the file's complete base name: "My.profile.json" gives "My.profile".
    const QString name = ImportProfileName(QFileInfo(path).completeBaseName(), names);
    if (ProfileListFile(m_deviceFolder, m_factoryPath).Append(name, document).isEmpty())
        return ImportResult::WriteFailed;
    AppendItem(name);
    return ImportResult::Imported;
}

bool CDeviceProfileUI::ExportProfile(const QString& path) {
    // Export neither syncs with the disk nor writes when the selected profile is not a JSON
    // object.
    const int selected = SelectedIndex();
    if (path.isEmpty() || selected < 0)
        return false;
    const Json::Value document = ReadJsonFile(ProfilePath(selected), kMaxProfileBytes);
    if (!document.isObject())
        return false;
    return WriteJsonFile(path, document);
}

bool CDeviceProfileUI::ResetProfile() {
    const int selected = SelectedIndex();
    const QList<ProfileListEntry> entries =
        ProfileListFile(m_deviceFolder, m_factoryPath).Entries();
    const QString path = ProfilePath(selected);
    // The factory profile is read before the checks, and an unreadable one refuses the reset.
    Json::Value profile = ReadJsonFile(m_factoryPath, kMaxProfileBytes);
    if (path.isEmpty() || selected >= entries.size() || !profile.isObject())
        return false;
    // The reset file takes the list entry's name and id instead of the factory ones.
    profile["profilename"] = JsonString(entries[selected].name);
    profile["profileUUID"] = JsonString(entries[selected].id);
    if (m_kind == DEVICE_KIND_HEADSET) {
        // The user's own equaliser presets survive the reset.
        const Json::Value old = ReadJsonFile(path, kMaxProfileBytes);
        // JsonAt only reads; JsonSlot builds "Device"[0] in the factory copy when it has none.
        // Keys missing in the old file leave the factory values.
        const Json::Value& oldSection = JsonAt(JsonAt(old, "Device"), 0);
        for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
            const Json::Value& kept = JsonAt(oldSection, key);
            if (!kept.isNull())
                JsonSlot(JsonSlot(JsonSlot(profile, "Device"), 0), key) = kept;
        }
    }
    return WriteJsonFile(path, profile);
}

int CDeviceProfileUI::RenameProfile(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return kRenameEmpty;
    const QStringList names = SyncItems();
    const int selected = SelectedIndex();
    if (selected < 0 || selected >= names.size())
        return kRenameNotDone;
    for (int i = 0; i < names.size(); ++i) {
        // Compared without case and skipping the row itself, so changing only the case of its own
        // name is allowed.
        if (i != selected && names[i].compare(trimmed, Qt::CaseInsensitive) == 0)
            return kRenameTaken;
    }
    // The list file is renamed first; the profile's own "profilename" follows only if the file
    // reads as an object, and that write's result is ignored.
    if (!ProfileListFile(m_deviceFolder, m_factoryPath).Rename(selected, trimmed))
        return kRenameNotDone;
    const QString path = ProfilePath(selected);
    Json::Value profile = ReadJsonFile(path, kMaxProfileBytes);
    if (profile.isObject()) {
        profile["profilename"] = JsonString(trimmed);
        WriteJsonFile(path, profile);
    }
    if (CComboUI* combo = Combo()) {
        CControlUI* item = combo->GetItemAt(selected);
        item->SetText(trimmed);
        item->SetUserData(trimmed);
    }
    SetNameEditText(trimmed);
    return kRenamed;
}

// --- Function tabs and folding -----------------------------------------------------------------

COptionUI* CDeviceProfileUI::FunctionTab(int n) const {
    // Tab numbers outside 1 to 9 give null.
    if (n < 1 || n > kFunctionTabCount)
        return nullptr;
    return m_tabs[static_cast<std::size_t>(n - 1)];
}

void CDeviceProfileUI::SelectFunctionTab(int n) {
    if (!m_tabs[0])
        FindControls();
    for (int i = 1; i <= kFunctionTabCount; ++i) {
        if (COptionUI* tab = FunctionTab(i))
            tab->Selected(i == n, false);
    }
    // A number outside the range deselects every tab and is stored as 0.
    m_functionTab = n >= 1 && n <= kFunctionTabCount ? n : 0;
}

void CDeviceProfileUI::SetFolded(bool folded) {
    if (m_folded == folded)
        return;
    m_folded = folded;
    if (CControlUI* menu = MenuLayout()) {
        // The panel's fixed height is taken as the unfolded height on the first change while the
        // value is negative.
        if (m_unfoldedHeight < 0)
            m_unfoldedHeight = GetFixedHeight();
        menu->SetVisible(!folded);
        if (m_unfoldedHeight > 0) {
            const QMargins pad = menu->GetPadding();
            // Folding removes the menu's height, its vertical padding and the child padding: 300
            // with a 120 menu, padding 5 and 5, child padding 10 gives 160.
            const int menuHeight =
                menu->GetFixedHeight() + pad.top() + pad.bottom() + GetChildPadding();
            // Without a fixed height (0) only the menu's visibility changes.
            SetFixedHeight(folded ? qMax(0, m_unfoldedHeight - menuHeight) : m_unfoldedHeight);
        }
    }
    if (auto* button = qobject_cast<CButtonUI*>(m_spreadButton.data()))
        button->SetForeImage(folded ? kUnfoldImage : kFoldImage);
}

// --- Messages ----------------------------------------------------------------------------------

QWidget* CDeviceProfileUI::MessageParent() {
    return window();
}

void CDeviceProfileUI::SetMessageFunction(MessageFunction function) {
    // Replaces the hook for every panel; an empty function brings back the default dialog.
    MessageHook() = std::move(function);
}

UINT CDeviceProfileUI::ShowProfileMessage(QWidget* parent, const QString& text, bool resourceText,
                                          int buttonLayout) {
    // A non-empty hook takes the message instead of the dialog, and its result is returned.
    if (const MessageFunction& hook = MessageHook())
        return hook(parent, text, resourceText, buttonLayout);
    return ShowMessage(parent, {}, text, DpiOf(parent), resourceText, buttonLayout);
}
