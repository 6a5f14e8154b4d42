#pragma once

// The page of one attached device: a UI container shown in the main window's
// "device_switch" tab layout that is also the program's model of the device. It
// owns the device's command and event channels, its catalogue row, the key and
// light button tables of the device picture, the built-in lighting effect engine
// and the device's folders. The families (mouse, keyboard, mouse pad, headset)
// replace the virtual operations they need; the base gives the behaviour every
// page shares. Every control a page uses is optional: a missing one is skipped.

#include "device/CommandChannel.h"
#include "device/DeviceCatalog.h"
#include "lighting/LightEffectEngine.h"
#include "pages/CDeviceKeyButtonUI.h"
#include "pages/CSelectPanelUI.h"
#include "pages/DeviceWorker.h"
#include "pages/WorkerThread.h"
#include "profile/ProfileRecords.h"
#include "uikit/CHorizontalLayoutUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/UIDefines.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class CKeySetControlUI;
class CMacroControlUI;

// What the page asks of its power item (the device list's battery display).
class IDevicePowerDisplay {
public:
    static constexpr int kStatusSize = 6;
    virtual ~IDevicePowerDisplay() = default;
    // Battery, charging and path bytes of the device's status block.
    virtual void ShowPowerStatus(const std::array<BYTE, kStatusSize>& status) = 0;
    // The page's status-poll flag: the display is usable only while it is set.
    virtual void SetStatusPollEnabled(bool enabled) = 0;
};

// What the page asks of its lighting panel for the panel colour (red, green, blue).
class ILightingPanelColour {
public:
    virtual ~ILightingPanelColour() = default;
    virtual void SetPanelColour(BYTE red, BYTE green, BYTE blue) = 0;
    virtual std::array<BYTE, 3> PanelColour() const = 0;
};

class CBasicProfiledata;
class DevicePage : public CHorizontalLayoutUI, public INotifyUI {
    Q_OBJECT
public:
    // Device-list timers on the page's list item that call page operations.
    static constexpr UINT kTimerLightFrame = 1000;
    static constexpr UINT kTimerInitialRead = 1001;
    static constexpr UINT kTimerResync = 1002;
    static constexpr UINT kTimerPollStatus = 1005;
    static constexpr UINT kTimerLinkCheck = 1007;

    static constexpr int kLightRecordSize = 14;
    using LightRecord = std::array<BYTE, kLightRecordSize>;
    using KeyIndexMap = std::map<int, int>;
    using NotifyHandler = std::function<void(TNotifyUI&)>;

    explicit DevicePage(QWidget* parent = nullptr);
    ~DevicePage() override;

    QString GetClass() const override { return QStringLiteral("RuvidiDUZDevice"); }
    // Each page's panels keep their own option groups.
    bool IsOptionGroupScope() const override { return true; }
    void DoInit() override;

    // --- Channels and catalogue row ------------------------------------------------
    tivrel::CommandChannel& Channel() { return m_channel; }
    tivrel::CommandChannel& EventChannel() { return m_eventChannel; }
    // Whether the device is driven through its receiver (the channel's flag).
    bool IsReceiverPath() const { return m_channel.IsReceiverPath(); }
    // Keeps a copy of the row; the family kind and role follow it.
    void BindCatalogRow(const DeviceCatalogEntry& row);
    const DeviceCatalogEntry& CatalogRow() const { return m_catalogRow; }
    DeviceKind FamilyKindOfPage() const { return m_familyKind; }
    WORD Role() const { return m_role; }

    // --- Configuration by the device list --------------------------------------------
    void SetKeyCount(int count);
    int KeyCount() const { return static_cast<int>(m_keyButtons.size()); }
    // Resizes the light buttons, the key colour records and the 14-byte records and
    // clears both kinds of record.
    void SetLightCount(int count);
    int LightCount() const { return static_cast<int>(m_lightButtons.size()); }
    void SetFamilyIndex(int index) { m_familyIndex = index; }
    int FamilyIndex() const { return m_familyIndex; }
    void SetStatusPoll(bool enabled);
    bool StatusPoll() const { return m_statusPoll; }
    // Refused (false) while the status poll is off; clearing always works.
    bool SetStatusPollPaused(bool paused);
    bool StatusPollPaused() const { return m_statusPollPaused; }
    void SetPageLayoutFile(const QString& file) { m_pageLayoutFile = file; }
    QString PageLayoutFile() const { return m_pageLayoutFile; }
    void SetConfigBaseName(const QString& name) { m_configBaseName = name; }
    QString ConfigBaseName() const { return m_configBaseName; }
    void SetLightConfigBaseName(const QString& name) { m_lightConfigBaseName = name; }
    QString LightConfigBaseName() const { return m_lightConfigBaseName; }
    void SetDeviceFolderName(const QString& name) { m_deviceFolderName = name; }
    QString DeviceFolderName() const { return m_deviceFolderName; }
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }
    QWidget* MainWindow() const { return m_mainWindow; }
    // The device-list item whose timers drive this page.
    void SetListItem(CControlUI* item) { m_listItem = item; }
    CControlUI* ListItem() const { return m_listItem; }
    // The power item; it is told the status-poll flag at once.
    void SetPowerItem(CControlUI* item);
    CControlUI* PowerItem() const { return m_powerItem; }
    void SetLightingPanel(CControlUI* panel) { m_lightingPanel = panel; }
    CControlUI* LightingPanel() const { return m_lightingPanel; }
    CSelectPanelUI* SelectPanel() const { return m_selectPanel; }
    // Every picture of the page (a mouse shows its top and its side on two tabs), the
    // select panel first.
    const std::vector<QPointer<CSelectPanelUI>>& Pictures() const { return m_pictures; }

    // Host lighting control: switched on, a keyboard page tells the keyboard.
    void SetHostLightingControl(bool on);
    bool HostLightingControl() const { return m_engine.HostLightingControl(); }
    void SetLightPreview(bool on) { m_engine.SetLightPreview(on); }
    // Whether SendLightFrame sends the frame to the device (not only to the picture).
    virtual bool StreamsLightFrames() const { return false; }
    // The least time between stream frames the page asks for now (0: the path's pace);
    // a device whose frames stopped changing may be fed more slowly.
    virtual UINT StreamFrameDelay() const { return 0; }
    bool LightPreview() const { return m_engine.LightPreview(); }

    // Local data folder / product / device folder name, created on demand; ends with '/'.
    QString DeviceFolder() const;
    // The factory profile: the program's "DefaultData" folder + device folder name + ".Json".
    QString DefaultDataFile() const;

    // Direction non-zero: phase + step, 0 once that reaches the limit. Direction zero:
    // phase - step (8-bit), limit - step once that is not below the limit.
    static BYTE PhaseStep(BYTE direction, BYTE limit, BYTE phase, BYTE step) {
        return LightEffectEngine::PhaseStep(direction, limit, phase, step);
    }

    // --- Tables ------------------------------------------------------------------------
    CDeviceKeyButtonUI* KeyButton(int index) const;
    CDeviceKeyButtonUI* LightButton(int index) const;
    LightEffectEngine& Engine() { return m_engine; }
    const LightRecord& LightRecordAt(int light) const;
    void SetLightRecord(int light, const LightRecord& record);
    const KeyIndexMap& GetKeyIndexMap() const { return m_keyIndexMap; }
    // The frame built by the last SendLightFrame / SendLightFrameDark (3 bytes a light).
    const std::vector<BYTE>& LastLightFrame() const { return m_lastFrame; }

    // The families' own locks: the per-light lists and the effect steps.
    std::recursive_mutex& LightListLock() { return m_lightListLock; }
    std::recursive_mutex& EffectLock() { return m_effectLock; }

    // --- Notifications -------------------------------------------------------------------
    // Forwards to the message map only notifications from the page's own controls.
    void Notify(TNotifyUI& msg) override;
    // The message map: one handler per notification type.
    void SetNotifyHandler(const QString& type, NotifyHandler handler);

    // --- Virtual operations ------------------------------------------------------------------
    virtual void BuildKeyMaps();
    virtual int ApplyProfile();
    virtual int EffectBreathing();
    virtual int EffectBreathingFourColours();
    virtual int EffectStatic();
    virtual int EffectSpectrum();
    virtual int EffectBlink();
    virtual int EffectBlinkFourColours();
    virtual int EffectOff();
    // Draws the preview frames that fell due (the frame timer, before SendLightFrame).
    virtual void StepPreview() {}
    virtual void SendLightFrame();
    virtual void SendLightFrameDark();
    virtual void SetKeyColour(int light, const LightColour& colour);
    virtual LightColour GetKeyColour(int light) const;
    virtual void OnInitialRead();
    virtual void OnResync();
    virtual void PollStatus();
    virtual bool IsLinkUp();
    virtual int ReloadProfile();
    virtual void RefreshPanels();
    virtual void RefreshKeyPanel();
    virtual void LoadDefaults();
    virtual QList<int> GetMacroList();
    virtual int WriteKeys(const std::vector<KeyListEntry>& keyList);
    virtual int WriteStoredKeys();
    virtual int WriteStoredSecondKeys();
    virtual int WriteSecondKeys(const std::vector<KeyListEntry>& keyList);
    virtual int WriteMacros(const QList<int>& macroSlots);
    virtual int WriteLighting(int slot);
    virtual void LoadLightingConfig();
    virtual void SetKeyIndexMap(const KeyIndexMap& map);
    virtual void DecayLightLevel(int light, int schedule);
    virtual void MarkActiveLights();
    virtual void RotateWave(bool towardsEnd);
    virtual void ClearEffectState();
    virtual void SelectFunctionTab(int value);
    virtual int GetFunctionTab() const;
    // By default: the current profile's file and the light config beside it.
    virtual void SetProfilePaths();
    virtual QString GetProfilePath() const;
    virtual void SaveProfile();
    virtual void SetPageNumber(int number);
    virtual int GetPageNumber() const;
    // The lighting parameter record from its four 32-bit words (LightInfo layout).
    virtual void SetLightParams(const std::array<DWORD, 4>& words);
    // Whether a settings change may be saved and sent now (the device was read).
    virtual bool TakesChanges() const { return true; }
    // Whether the page follows the lighting sync; a change of its own ends that.
    void SetInLightSync(bool inSync) { m_inLightSync = inSync; }
    bool InLightSync() const { return m_inLightSync; }
    // Keyboards: custom colour group n becomes the page's custom colours.
    virtual void LoadCustomGroup(int group) { (void)group; }
    // A key button clicked while the lighting tab shows (keyboards paint custom colours).
    virtual void PaintKeyColour(int key) { (void)key; }
    // The page's light settings as four words (LightInfo).
    virtual std::array<DWORD, 4> GetLightParams() const;
    // The device-driven music mode settings of the page's profile.
    virtual AudioLightInfo GetAudioLightInfo() { return m_audioLight; }
    virtual void SetAudioLightInfo(const AudioLightInfo& info) { m_audioLight = info; }
    virtual void SetPanelColour(BYTE red, BYTE green, BYTE blue);
    virtual void GetPanelColour();
    virtual void SelectKeyForEditing(int value);
    virtual void SelectSecondKeyForEditing(int value);
    virtual void SetMusicBands(const std::vector<int>& bands);
    virtual void SetColourSyncValues(const std::array<int, 6>& values);

    // --- Family operations the generic code asks for ---------------------------------------
    // The device list hands the page its event rows; families without events refuse.
    virtual bool OpenEventInterface(DeviceKind kind, const QString& path);
    virtual ThreadWaitResult CloseEventInterface(DeviceKind kind);
    // The page preset's key colour record shown by the picture's logo (-1: none).
    virtual void SetLogoRecord(int record);
    // The profile the page works on (the profile panel's selection).
    virtual void SetCurrentProfileId(const QString& id);
    virtual QString CurrentProfileId() const;
    // Macros, then the key table unless the macros did not fit: the macro result
    // (> 0: macros too large, by so many; < 0: not written; 0: fine).
    virtual int WriteMacrosAndKeyTable();
    // Whether a profile reset also writes macros and keys (besides the lighting).
    virtual bool WritesKeysOnProfileReset() const { return false; }
    // A profile switch: the profile was loaded (a family drops what it no longer
    // holds); then it is written into the device. The macro result, as above.
    virtual void ProfileSwitched() {}
    virtual int WriteSwitchedProfile();
    // The factory defaults command, after the user confirmed.
    virtual void RestoreFactoryDefaults();
    // The current profile was reset to the factory's and loaded; before its writes.
    virtual void ProfileWasReset() {}
    // The main window is active / the pointer is over it; families may rest meanwhile.
    virtual void SetWindowActive(bool active) { m_windowActive = active; }
    bool WindowActive() const { return m_windowActive; }
    virtual void SetPointerInside(bool inside) { m_pointerInside = inside; }
    bool PointerInside() const { return m_pointerInside; }

    int KeyForEditing() const { return m_keyForEditing; }
    int SecondKeyForEditing() const { return m_secondKeyForEditing; }

    // --- Key assignment and macros (mice and keyboards) ------------------------------------
    // The key list, one entry per key (current and factory function); empty for a page
    // without assignable keys.
    virtual std::vector<KeyListEntry> KeyEntries() const { return {}; }
    // The key picked for editing does record from now on: kept in the key list and the
    // profile (saved by the commit) and sent to the device at once, the macros the keys
    // use first. The macro result (> 0: the macros do not fit, nothing was sent).
    virtual int ApplyKeyAssignment(const KeyAssignment& record) {
        (void)record;
        return 0;
    }
    // The key marks and the key summary, after the key list changed.
    virtual void RefreshKeyDisplay() {}
    // Macro index left the device's macro list: every profile's bindings follow it
    // (bindings to it get the factory function back). Whether the current key list
    // changed.
    virtual bool DropMacroBindings(int index) {
        (void)index;
        return false;
    }
    // The macro list changed (added, renamed, removed, imported).
    virtual void MacroListChanged() {}
    // The page's key assignment panel and macro editor, when its layout has them.
    CKeySetControlUI* KeyPanel() const;
    CMacroControlUI* MacroPanel() const;
    std::array<BYTE, 3> PanelColourValues() const { return m_panelColour; }

    // --- Device work ------------------------------------------------------------------
    // The page's one device worker: every exchange with the device runs there, in
    // order; the user-interface thread only posts and applies results.
    DeviceWorker& DeviceWork() { return m_worker; }
    // Drops what waits, ends the running exchange by closing the channel and waits
    // for it to leave (an unplug, a path switch). Never terminates the worker. What
    // the page read from the device is stale from then on (DeviceStateLost).
    void AbandonDeviceWork();
    // Until nothing waits, runs and is left to apply; false when the time ran out.
    bool SettleDeviceWork(int timeoutMs = kSettleTimeoutMs);
    static constexpr int kSettleTimeoutMs = 15000;
    static constexpr int kAbandonTimeoutMs = 2000;

    // What the device work tells the window: the receiver's link went up or down,
    // a write did not reach the device (macros: a macro image).
    using LinkListener = std::function<void(bool up)>;
    using WriteFailureListener = std::function<void(bool macros)>;
    void SetLinkListener(LinkListener listener) { m_linkListener = std::move(listener); }
    void SetWriteFailureListener(WriteFailureListener listener) {
        m_writeFailureListener = std::move(listener);
    }

    // How a page tells the user something (the main window's message box): the text,
    // or a language key when resourceText. Empty: nothing is shown.
    using NoticeFunction = std::function<void(const QString& text, bool resourceText)>;
    static void SetNoticeFunction(NoticeFunction function);

protected:
    void ShowNotice(const QString& text, bool resourceText) const;
    // The message map's dispatch; true when a handler took the notification.
    virtual bool DispatchNotify(TNotifyUI& msg);
    // The device went away or changed paths: nothing it reported holds until the
    // next read.
    virtual void DeviceStateLost() {}
    // Whether control lies inside this page.
    bool IsOwnDescendant(const CControlUI* control) const;
    CControlUI* FindPageControl(const QString& name) const;
    template <class T> T* FindPageControlAs(const QString& name) const {
        return dynamic_cast<T*>(FindPageControl(name));
    }
    // Splits "key_14" into "key_" and 14; false without a decimal number at the end.
    static bool SplitIndexedName(const QString& text, QString* prefix, int* number);
    // Enters a "DeviceKeyButton" by its name ("key_" n) and user data ("light_" n).
    void EnterKeyButton(CDeviceKeyButtonUI* button);
    // Light button n, painted white; false when n is out of range.
    bool EnterLightButton(int n, CDeviceKeyButtonUI* button);
    void ClearButtonTables();
    // The select panel, also the first picture; nullptr forgets every picture.
    void SetSelectPanel(CSelectPanelUI* panel);
    void AddPicture(CSelectPanelUI* picture) { m_pictures.emplace_back(picture); }
    // Paints the light buttons from the key colour records (dark: black) and keeps the
    // device frame; nothing while the host does not control the lighting.
    void PaintLightButtons(bool dark);
    void ShowPowerStatusOnItem(const std::array<BYTE, IDevicePowerDisplay::kStatusSize>& status);

    void TellLinkState(bool up) {
        if (m_linkListener)
            m_linkListener(up);
    }
    void TellWriteFailed(bool macros) {
        if (m_writeFailureListener)
            m_writeFailureListener(macros);
    }
    // Families stop it in their destructor, before the state its operations use.
    void StopDeviceWork() { m_worker.Stop(); }

    // --- Steps every family takes ------------------------------------------------------
    // Timer 1002 of the list item runs OnResync after delayMs; a page without an item
    // runs it by itself.
    void ScheduleResync(UINT delayMs);
    // The layout's profile panel lists the device folder's profiles; its selection
    // becomes the page's profile.
    void SetUpProfilePanel(DeviceKind kind);
    // Without a profile yet, the profile list's selection (layouts without a panel too).
    void AdoptSelectedProfile();
    // The family's profile data, which the steps below and SetProfilePaths point at
    // the device folder's files; null: the family keeps its own.
    virtual CBasicProfiledata* ProfileData() { return nullptr; }
    // The factory profile of the device folder.
    void PrepareProfileFolders();
    // The files of the device folder's profiles besides the current one (the list is
    // read once).
    QStringList OtherProfilePaths() const;

    tivrel::CommandChannel m_channel;
    tivrel::CommandChannel m_eventChannel;
    LightEffectEngine m_engine;
    // After the channel: stopping it closes the channel to end a blocked exchange.
    DeviceWorker m_worker{[this] { m_channel.Shutdown(); }};

private:
    AudioLightInfo m_audioLight;
    bool m_inLightSync = false;
    LinkListener m_linkListener;
    WriteFailureListener m_writeFailureListener;
    DeviceCatalogEntry m_catalogRow;
    DeviceKind m_familyKind = 0;
    WORD m_role = 0;
    int m_familyIndex = -1;
    int m_pageNumber = 0;
    bool m_statusPoll = false;
    bool m_statusPollPaused = false;
    QString m_pageLayoutFile;
    QString m_configBaseName;
    QString m_lightConfigBaseName = QStringLiteral("kavro_light");
    QString m_deviceFolderName;
    QString m_profileId;
    bool m_windowActive = false;
    bool m_pointerInside = false;

    QPointer<QWidget> m_mainWindow;
    QPointer<CControlUI> m_listItem;
    QPointer<CControlUI> m_powerItem;
    QPointer<CControlUI> m_lightingPanel;
    QPointer<CSelectPanelUI> m_selectPanel;
    std::vector<QPointer<CSelectPanelUI>> m_pictures;
    QPointer<CPaintManagerUI> m_notifyManager;

    QList<QPointer<CDeviceKeyButtonUI>> m_lightButtons;
    QList<QPointer<CDeviceKeyButtonUI>> m_keyButtons;
    std::vector<LightRecord> m_lightRecords;
    KeyIndexMap m_keyIndexMap;
    std::vector<BYTE> m_lastFrame;

    int m_functionTab = 1;
    int m_keyForEditing = -1;
    int m_secondKeyForEditing = -1;
    std::array<BYTE, 3> m_panelColour{};

    QHash<QString, NotifyHandler> m_notifyHandlers;
    std::recursive_mutex m_lightListLock;
    std::recursive_mutex m_effectLock;
};
