#pragma once

// The profile panel of a device page ("DeviceProfileItem", layout class "DeviceProfile"):
// the drop-down list of the device's profiles kept in its "ProfileList.ini", the name
// of the selected profile, the profile menu (add, delete, copy, import, export, reset,
// rename) and the row of the page's function tabs. The list file is re-read before
// every change, so pages of one family that share a data folder stay in step.
//
// Messages (the 50-profile limit) go through a replaceable message function, by
// default the program's message box.

#include "device/DeviceCatalog.h"
#include "pages/IProfilePanel.h"
#include "profile/FileLimits.h"
#include "uikit/CVerticalLayoutUI.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <json/json.h>

#include <array>
#include <functional>

class CComboUI;
class CEditUI;
class COptionUI;

class CDeviceProfileUI : public CVerticalLayoutUI, public IProfilePanel {
    Q_OBJECT
public:
    static constexpr int kFunctionTabCount = 9;
    // Height of a row of the drop-down list.
    static constexpr int kItemHeight = 30;
    // Largest file taken by ImportProfile: a stray video or disk image picked by
    // mistake is refused before it is read.
    static constexpr qint64 kMaxImportBytes = ::kMaxImportBytes;

    // Results of RenameProfile.
    static constexpr int kRenameTaken = 0;    // another profile has the name
    static constexpr int kRenamed = 1;        // done
    static constexpr int kRenameEmpty = 2;    // nothing left after trimming
    static constexpr int kRenameNotDone = -1; // no selected profile, or a file write failed

    enum class ImportResult {
        Imported,
        Refused,     // not a JSON object with "profilename" and "profileUUID", or too big
        TooMany,     // the 50-profile limit ("message_text_32" was shown)
        WriteFailed, // the list or the new profile file could not be written
    };

    // parent, text (a language key when resourceText), MSG_BUTTONS_*; returns
    // MSG_RESULT_CONFIRM or MSG_RESULT_CANCEL.
    using MessageFunction = std::function<UINT(QWidget* parent, const QString& text,
                                               bool resourceText, int buttonLayout)>;

    explicit CDeviceProfileUI(QWidget* parent = nullptr);

    QString GetClass() const override { return QStringLiteral("DeviceProfile"); }
    // Each panel's function tabs are a group of their own, on a page or not.
    bool IsOptionGroupScope() const override { return true; }
    void DoInit() override;

    // What a device page does when it builds its panels: kind, folders, LoadList,
    // function tab 1, and, on a mouse page, the page takes the selected profile.
    void Setup(DeviceKind kind, const QString& deviceFolder, const QString& factoryPath) override;

    // deviceFolder ends with '/' (one is added otherwise).
    void SetFolders(const QString& deviceFolder, const QString& factoryProfilePath);
    QString DeviceFolder() const { return m_deviceFolder; }
    QString FactoryProfilePath() const { return m_factoryPath; }
    void SetDeviceKind(DeviceKind kind);
    DeviceKind GetDeviceKind() const { return m_kind; }

    // Reads the list (a missing, broken or empty one is rebuilt with "Profile1"), fills
    // the drop-down list, selects the stored selection quietly and enables the
    // function tabs of the device kind.
    void LoadList();
    // Selects item index (with the list's "itemselect" when notify), shows its name in
    // the name edit and stores it as the selected profile. Out of range: nothing.
    void SelectProfile(int index, bool notify);
    // The list's current item, or -1.
    int SelectedIndex() const;
    // Entries of "profilelist" as the file holds them.
    int ProfileCount() const;
    // Device folder + identifier + ".Json"; empty for an index outside the list or an
    // identifier that is not a plain file name.
    QString ProfilePath(int index) const;
    // "profileUUID" of the selected profile.
    QString SelectedId() const override { return m_selectedId; }
    // The names the drop-down list shows, in order.
    QStringList ProfileNames() const;

    QString GetNameEditText() const;
    void SetNameEditText(const QString& text);
    bool IsProfileMenuEnabled() const;
    void SetProfileMenuEnabled(bool enabled);

    // Appends "profile%d" (first free n) made from the factory profile and selects it.
    // At 50 profiles shows "message_text_32" and returns false.
    bool AddProfile();
    // Deletes the selected profile and its file; the one before it becomes selected.
    // Refused (false) for the last profile.
    bool DeleteProfile();
    // Appends "<name> copy" holding the selected profile's file; selection stays.
    // At 50 profiles shows "message_text_32" and returns false.
    bool CopyProfile();
    // Appends the profile file at path under its base name (x, x(1), x(1)(2), ...);
    // selection stays.
    ImportResult ImportProfile(const QString& path);
    // Writes the selected profile's file to path; false when there is no readable
    // selected profile or path cannot be written.
    bool ExportProfile(const QString& path);
    // Replaces the selected profile's file by the factory profile under the same name
    // and identifier (a headset keeps its own equaliser presets).
    bool ResetProfile();
    // kRenamed, kRenameTaken, kRenameEmpty or kRenameNotDone (see above).
    int RenameProfile(const QString& name);

    // Selects tab n (1-9) quietly and deselects the others; other n deselect all.
    void SelectFunctionTab(int n);
    int SelectedFunctionTab() const { return m_functionTab; }
    COptionUI* FunctionTab(int n) const;

    // Folded, the profile menu is hidden and the panel gives its height back.
    bool IsFolded() const { return m_folded; }
    void SetFolded(bool folded);
    void ToggleFolded() { SetFolded(!m_folded); }

    // Whether the file at path may be imported: at most kMaxImportBytes and a JSON
    // object with the members "profilename" and "profileUUID". The document is
    // returned through document.
    static bool ReadImportFile(const QString& path, Json::Value* document);

    // An empty function restores the message box.
    static void SetMessageFunction(MessageFunction function);
    static UINT ShowProfileMessage(QWidget* parent, const QString& text, bool resourceText,
                                   int buttonLayout);

private:
    void FindControls();
    CComboUI* Combo();
    CEditUI* NameEdit() const;
    CControlUI* MenuLayout() const;
    // Makes the list's items match the file's names (another page may have changed
    // it) and returns the file's entries' names.
    QStringList SyncItems();
    void AppendItem(const QString& name);
    void ApplyKindTabs();
    bool AtLimit(int count);
    QWidget* MessageParent();

    QString m_deviceFolder;
    QString m_factoryPath;
    DeviceKind m_kind = 0;
    QString m_selectedId;
    int m_functionTab = 0;
    bool m_folded = false;
    int m_unfoldedHeight = -1;

    QPointer<CComboUI> m_combo;
    QPointer<CEditUI> m_nameEdit;
    QPointer<CControlUI> m_menuLayout;
    QPointer<CControlUI> m_spreadButton;
    std::array<QPointer<COptionUI>, kFunctionTabCount> m_tabs;
};
