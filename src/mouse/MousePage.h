#pragma once

// The wireless mouse's page. Its device logic (configuration protocol, profile
// loads, event readers, lighting preview, status poll) lives in MouseDeviceLogic;
// the page builds the picture's tables, paints the preview, and answers the
// logic's requests on the user-interface thread. Worker threads reach the page
// only through tasks posted to that thread, which are dropped with the page.

#include "mouse/IMousePageView.h"
#include "mouse/MouseDeviceLogic.h"
#include "mouse/MouseKeySummary.h"
#include "mouse/MousePerformancePanel.h"
#include "pages/DevicePage.h"
#include "pages/QtUiPoster.h"
#include "profile/CMouseProfiledata.h"

#include <QStringList>

#include <memory>

class CLightControlUI;
class CShootControlUI;

class MousePage : public DevicePage {
    Q_OBJECT
public:
    static constexpr UINT kRereadDelayMs = 50;
    static constexpr int kDpiMin = 600;
    static constexpr int kDpiMax = 7200;
    static constexpr int kDpiEditMin = 0;
    static constexpr int kDpiStageCount = 7;
    // Page family number of the mouse in the lighting tables.
    static constexpr int kLightFamilyNumber = 1;
    // Brightness and speed levels of the lighting panel's sliders.
    static constexpr int kMaxLightLevel = 4;

    explicit MousePage(QWidget* parent = nullptr);
    ~MousePage() override; // ends the event readers and the preview first

    QString GetClass() const override { return QStringLiteral("HalvexMouseDevice"); }

    MouseDeviceLogic& Logic() { return *m_logic; }
    MouseProtocol& Protocol() { return m_logic->Protocol(); }
    CMouseProfiledata& Profile() { return m_profile; }

    // The profile the page works on (by default the profile list's selected one).
    void SetCurrentProfileId(const QString& id) override { m_logic->SetCurrentProfileId(id); }
    QString CurrentProfileId() const override { return m_logic->CurrentProfileId(); }
    // The key colour record the logo spot shows (-1: none).
    void SetMouseValue(int value) { m_mouseValue = value; }
    void SetLogoRecord(int record) override { SetMouseValue(record); }
    int MouseValue() const { return m_mouseValue; }

    // --- Event interfaces (device list: the mouse's event rows) -------------------------
    bool OpenEventInterface(DeviceKind kind, const QString& path) override;
    ThreadWaitResult CloseEventInterface(DeviceKind kind) override;
    void StartPreview() { m_logic->StartPreview(); }
    void StopPreview() { m_logic->StopPreview(); }

    // --- Configuration protocol ----------------------------------------------------------
    void ReadDeviceState();
    void RereadPerformance();
    int ReadKeyTable() { return Protocol().ReadKeyTable(); }
    int ReadPerformanceBlock(int* profileIndex = nullptr) {
        return Protocol().ReadPerformanceBlock(profileIndex);
    }
    int WritePerformanceBlock(int slot) { return Protocol().WritePerformanceBlock(slot); }
    QList<int> ListUsedMacros() const { return m_logic->Protocol().ListUsedMacros(); }
    int WriteMacroImage(const QList<int>& macroSlots) {
        return Protocol().WriteMacroImage(macroSlots);
    }
    int WriteKeyTable(const std::vector<KeyListEntry>& keyList) {
        return Protocol().WriteKeyTable(keyList);
    }
    int WriteFireKeyImage(std::function<void(bool written)> done = {}) {
        return Protocol().WriteFireKeyImage(std::move(done));
    }
    // The fire-key panel ("ShootControlItem"), when the layout has it.
    CShootControlUI* ShootPanel() const;
    bool DropStaleMacroAssignments() { return Protocol().DropStaleMacroAssignments(); }
    // Performance block (slot 0), macro image, then the key table unless the macros
    // did not fit (the caller shows the macro result).
    MouseProtocol::ProfileWriteResult WriteProfileToDevice() {
        return Protocol().WriteProfileToDevice();
    }
    void ResetToFactoryProfile();
    int WriteMacrosAndKeyTable() override;
    bool WritesKeysOnProfileReset() const override { return true; }
    void ProfileSwitched() override { DropStaleMacroAssignments(); }
    int WriteSwitchedProfile() override { return WriteProfileToDevice().macros; }
    // The factory profile into the page and the mouse (keys and performance block).
    void RestoreFactoryDefaults() override;

    // --- Key list access (main window, key assignment panel) ------------------------------
    std::vector<KeyListEntry> KeyListCopy() const { return m_logic->Protocol().KeyList(); }
    // The button chosen with SelectKeyForEditing gets both records; the profile keeps the key
    // list (not yet on disk). False when no button of the list is selected.
    bool SetSelectedKeyEntry(const KeyListEntry& entry);
    void StoreKeyList(const std::vector<KeyListEntry>& keyList);
    void StoreScratchKeyList(const std::vector<KeyListEntry>& keyList);
    // Marks of every "key_" button from the key list: modified, selected or normal.
    void RepaintKeyMarks();
    // Every "key_" button shows the modified mark (the reset command).
    void MarkAllKeysModified();
    int SelectedButton() const { return KeyForEditing(); }

    using KeyMark = CDeviceKeyButtonUI::Mark;
    static KeyMark KeyMarkOf(const CDeviceKeyButtonUI* button);

    // --- Name lists (LoadLightingConfig) ----------------------------------------------------
    QStringList MacroNames() const { return m_macroNames; }
    QStringList BuiltInEffectNames() const { return m_effectNames; }
    QList<bool> BuiltInEffectVisible() const { return m_effectVisible; }
    QStringList AreaNames() const { return m_areaNames; }
    QStringList CustomEffectNames() const { return m_customEffectNames; }

    // --- Preview ------------------------------------------------------------------------------
    CDeviceKeyButtonUI* PreviewSpot(int n) const;
    int PreviewSpotCount() const { return static_cast<int>(m_previewSpots.size()); }
    CDeviceKeyButtonUI* LogoSpot() const { return m_logoSpot; }
    CSelectPanelUI* PreviewPicture() const { return m_previewPicture; }

    // --- Mouse page operations -----------------------------------------------------------------
    virtual void BuildPage();
    std::array<DWORD, 4> GetLightParams() const override;
    AudioLightInfo GetAudioLightInfo() override;
    void SetAudioLightInfo(const AudioLightInfo& info) override;
    virtual void PreviewWave();
    virtual void PreviewSweep();
    virtual void PreviewReactive();

    // --- Replaced operations --------------------------------------------------------------------
    void BuildKeyMaps() override;
    int ApplyProfile() override;
    void StepPreview() override;
    void SendLightFrame() override;
    void OnInitialRead() override;
    void OnResync() override;
    void PollStatus() override;
    bool IsLinkUp() override;
    int ReloadProfile() override;
    void RefreshPanels() override;
    void RefreshKeyPanel() override;
    void LoadDefaults() override;
    QList<int> GetMacroList() override;
    int WriteKeys(const std::vector<KeyListEntry>& keyList) override;
    int WriteStoredKeys() override;
    int WriteMacros(const QList<int>& macroSlots) override;
    int WriteLighting(int slot) override;
    void LoadLightingConfig() override;
    void SelectFunctionTab(int value) override;
    void SetProfilePaths() override;
    QString GetProfilePath() const override;
    void SaveProfile() override;
    void SetPageNumber(int number) override;
    void SetLightParams(const std::array<DWORD, 4>& words) override;
    void SelectKeyForEditing(int value) override;
    std::vector<KeyListEntry> KeyEntries() const override { return KeyListCopy(); }
    int ApplyKeyAssignment(const KeyAssignment& record) override;
    void RefreshKeyDisplay() override;
    bool DropMacroBindings(int index) override;
    void MacroListChanged() override;
    void DeviceStateLost() override;
    bool TakesChanges() const override { return m_logic->Protocol().Ready(); }

    // How many times the panels were asked to show the profile again.
    int PanelRefreshCount() const { return m_panelRefreshes; }

    // --- Performance controls (routed by the main window) ------------------------------------
    MousePerformancePanel& Performance() { return m_performance; }
    void OnDpiSliderChanged(int n); // "DPI_slider_": valuechanged and movevaluechanged
    void OnDpiEditConfirmed(int n); // "DPI_edit_": killfocus
    void OnDpiEnableClicked(int n); // "DPI_enable_check_": selectchanged
    void OnDpiSelectClicked(int n); // "DPI_select_check_": selectchanged
    void OnDpiColourClicked(int n, QWidget* owner); // "DPI_color_option_": click
    void OnPollingRateClicked(int n);               // "polling_rate_option_": selectchanged
    void OnPointerSpeedChanged();
    void OnPointerPrecisionClicked();
    void OnScrollSpeedChanged();
    void OnScrollsPageClicked();
    void OnDoubleClickChanged();
    // "mouse_device_seting_option_": selectchanged
    void ShowMouseSettingPage(int n);
    // The mirror pair may lie anywhere in the window.
    static void OnKavroSliderMoved(CPaintManagerUI* pm, int n);
    static void OnKavroEditConfirmed(CPaintManagerUI* pm, int n);

    // --- Key summary ---------------------------------------------------------------------
    // Buttons' tool titles and texts, the list "device_setkeyinfo_list" and the logo spot.
    void RefreshKeySummary();

private:
    // The logic's requests, answered by the page on the user-interface thread.
    class PageView : public IMousePageView {
    public:
        explicit PageView(MousePage& page) : m_page(page) {}
        void RefreshPanels() override { m_page.RefreshPanels(); }
        void SetLightingAvailable(bool available) override;
        void SetDpiRanges() override;
        void ShowPowerStatus(const std::array<BYTE, kStatusSize>& status) override;
        void ScheduleReread() override;
        void RefreshKeySummary() override { m_page.RefreshKeySummary(); }
        void KeyListLoaded(const std::vector<KeyListEntry>& keyList) override;
        void ShowStatus(const char* key) override;
        void LinkStateChanged(bool up) override;
        void MacroWriteFailed() override;

    private:
        MousePage& m_page;
    };

    CLightControlUI* LightPanel() const;
    // The key panel and the macro editor learn the device's kind and macros once.
    void SetUpEditors();
    // The profile's lighting and music settings into the lighting panel.
    void ShowLighting();
    void EnterPictureButton(CSelectPanelUI* panel, CDeviceKeyButtonUI* button);
    // Key i's button on every picture, the page's own first.
    QList<CControlUI*> KeyButtons(int i) const;
    void SetPreviewSpot(int n, CDeviceKeyButtonUI* button);
    void PrepareFolders();
    void PaintSpot(CDeviceKeyButtonUI* spot, int record);
    static void ApplyKeyMark(CDeviceKeyButtonUI* button, KeyMark mark);

    CMouseProfiledata m_profile;
    QtUiPoster m_poster;
    PageView m_view;
    // Its threads use the members above and the base's channels and engine; the
    // destructor ends them first.
    std::unique_ptr<MouseDeviceLogic> m_logic;
    MousePerformancePanel m_performance;

    QList<QPointer<CDeviceKeyButtonUI>> m_previewSpots;
    QPointer<CDeviceKeyButtonUI> m_logoSpot;
    QPointer<CSelectPanelUI> m_previewPicture;
    QPointer<CControlUI> m_tipInfo;
    bool m_tipInfoLooked = false;
    int m_mouseValue = -1;
    int m_panelRefreshes = 0;

    QStringList m_macroNames;
    QStringList m_effectNames;
    QList<bool> m_effectVisible;
    QStringList m_areaNames;
    QStringList m_customEffectNames;
    int m_filledModes = -1;
    bool m_editorsSetUp = false;
};
