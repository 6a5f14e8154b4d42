#pragma once

// The program's main window and the hub of every user action: it builds its
// layout from "XML_MAIN", owns the device list (pages, items, power items) and
// the device scanner, and routes each notification, window message and timer
// through the tables of MainWndRoutes. It also owns the tray icon and menu,
// the language, the window size and DPI, and the orderly shutdown.

#include "device/DeviceScanner.h"
#include "device/RuntimeCatalog.h"
#include "platform/MessageBusService.h"
#include "platform/RegisteredMessages.h"
#include "ui/DesktopAlerts.h"
#include "ui/DeviceApi.h"
#include "ui/DeviceListController.h"
#include "ui/LanguageController.h"
#include "ui/MainWndMacros.h"
#include "ui/MainWndPalette.h"
#include "ui/MainWndSkin.h"
#include "ui/SubLayoutFactory.h"
#include "uikit/CMenuWnd.h"
#include "uikit/CTrayIcon.h"
#include "uikit/WindowImplBase.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSize>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CSetWnd;
class CWindowWnd;
class GameProfiles;
class SleepWatcher;

class CMainWnd : public WindowImplBase {
public:
    static constexpr UINT kTrayMessage = 1025;
    static constexpr UINT kTrayIconId = 107;
    static constexpr UINT kTrayMenuTimer = 1032;
    static constexpr UINT kProfileTimer = 1055;
    static constexpr UINT kGameEffectTimer = 1066;
    static constexpr UINT kTrayMenuDelay = 10;
    static constexpr UINT kProfileDelay = 400;
    static constexpr int kWorkerSlots = 20;
    static constexpr int kScannerSlot = 0;
    static constexpr int kLayoutWidth = 1000;
    static constexpr int kLayoutHeight = 640;
    static constexpr UINT WM_POWERBROADCAST = 536;
    static constexpr WPARAM PBT_APMSUSPEND = 4;
    static constexpr WPARAM PBT_APMRESUMEAUTOMATIC = 18;

    CMainWnd();
    ~CMainWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("MainWnd"); }
    QString GetSkinFile() override { return QStringLiteral("XML_MAIN"); }
    void InitWindow() override;
    CControlUI* CreateControl(const QString& className) override;
    void Notify(TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // --- What the routing tables act on ----------------------------------------------------
    DeviceListController& Devices() { return *m_devices; }
    tivrel::RuntimeCatalog& Catalog() { return m_catalog; }
    // The page of the selected, visible list item; nullptr when there is none.
    DevicePage* SelectedPage() const;
    LanguageController& Language() { return m_language; }
    tivrel::DeviceMessageGate& MessageGate() { return m_gate; }
    tivrel::MessageBusService& MessageBus() { return m_bus; }
    // The device API on the bus (from the window's start).
    DeviceApi* DeviceBusApi() { return m_deviceApi.get(); }
    CTrayIcon& TrayIcon() { return m_tray; }
    // Profiles that follow the game (from the window's start).
    GameProfiles* GameProfileSwitch() { return m_gameProfiles.get(); }

    void StartUp();      // "windowinit"
    void RedoLayout();   // size and DPI from the screen
    void BringToFront(); // identity message, tray restore
    void OnIdentityMessage(WPARAM wParam, LPARAM lParam);
    void ToggleFromTray(); // left click on the tray icon
    void OpenTrayMenu();   // timer 1032
    void OnCloseButton();  // "closebtn": to the tray
    // Every page hears whether the window is active and whether the pointer is over it.
    void OnActivated(bool active);
    void OnPointerInside(bool inside);
    bool IsActiveWindow() const { return m_active; }
    // The scanner's first pass was answered (the window opened or stayed in the tray).
    bool FirstPassShown() const { return m_firstPassShown; }
    // Installer progress goes to the settings window while it is open.
    void ForwardInstallerReport(WPARAM wParam, LPARAM lParam);
    // The window moved to a screen of another density; rect is the suggested geometry.
    void OnDpiChanged(int dpi, const QRect* rect);
    void CloseAuxiliaryWindows();
    // "exit", a logout or Ctrl+C: open boxes, menus and dialogs end first, then the window.
    void Quit();
    // A write did not reach a device: a macro image is reported as before; other
    // writes show in the status line and, where the desktop has them, a notification.
    void OnDeviceWriteFailed(DevicePage* page, bool macros);
    // A data file could not be written: the status line and, where the desktop has
    // them, a notification say so.
    void OnSaveFailed(const QString& path);
    // A notification with the language text of textKey, at most every kWriteNoticeGapMs
    // for the same last-shown clock.
    void ShowTrayWarning(QElapsedTimer& last, const QString& textKey);
    static constexpr int kWriteNoticeGapMs = 10000;
    void OnMenuCommand(const QString& item);
    void OpenAboutWindow();
    // One settings window at a time, beside the window ("setbtn") or centred.
    void OpenSettingsWindow(bool centred);
    // The update identities with their run-time versions: the release number of each
    // family's open interface (flag -1 through the receiver), the program's version.
    std::vector<UpdateIdentity> UpdateIdentities() const;
    void OnLanguageMessage(int index); // 3089
    void OnPowerBroadcast(WPARAM event);
    void OnLightControlSwitch(WPARAM wParam, LPARAM lParam); // "...EBF17"
    void ApplyLightControl(bool on);
    bool LightControl() const { return m_lightControl; }
    void ReportToServiceTool(); // "...EBF18"
    void OnCopyData(quint64 kind, const QByteArray& data);
    void OnDisplayChanged();
    void OnRootSized();
    void StartProfileTimer() { SetTimer(kProfileTimer, kProfileDelay); }
    // "windowdeviceset_" n: the desktop's keyboard (0) or mouse (1) settings.
    void OpenDesktopDeviceSettings(int n);

    // Input capture, macro recording and the macro action menu.
    MainWndMacros& Macros() { return m_macros; }

    // --- Background and colour palette windows ----------------------------------------------
    MainWndSkin& Skin() { return m_skin; }
    // The colour palette over the window (one at a time); true with *chosen when accepted.
    bool ChooseColour(DWORD initial, DWORD* chosen) { return m_palette.Choose(initial, chosen); }
    MainWndPalette& Palette() { return m_palette; }

    int WindowDpi() const { return m_windowDpi; }
    // 144 on screens wider than 1500 and taller than 960 device pixels, else 96.
    static int DpiForScreen(QSize devicePixels);

    // --- For tests and diagnostics ---------------------------------------------------------
    tivrel::DeviceScanner* Scanner() { return m_scanner.get(); }
    // Replaces the screen size the layout goes by.
    void SetScreenSizeOverride(QSize devicePixels) { m_screenOverride = devicePixels; }
    // Set before the window is created: the scanner's options (pass interval, watching).
    void SetScannerOptions(tivrel::DeviceScannerOptions options) { m_scannerOptions = options; }
    // Started from the session's autostart: the scanner's first pass leaves the window
    // in the tray.
    void SetStartInTray(bool tray) { m_startInTray = tray; }
    bool AboutWindowOpen() const { return m_aboutWnd != nullptr; }
    CSetWnd* SettingsWindow() const { return m_setWnd; }
    QByteArray MusicData() const { return m_musicData; }

protected:
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    // The window manager's close (Alt+F4, the title bar) does what "closebtn" does.
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    bool m_active = false;
    bool m_pointerInside = false;
    bool m_firstPassShown = false;
    void RouteToSelectedPage(TNotifyUI& msg, const QString& name);
    void OnPageBuilt(DevicePage* page);
    void StartScanner();
    void StartGameProfiles();
    void StopWorkers();
    LRESULT SendFromScanner(UINT message, WPARAM wParam, LPARAM lParam);
    void MarkPagesShown(bool shown);
    void UpdateNoDeviceNotice();
    QSize ScreenDevicePixels() const;

    CTrayIcon m_tray;
    QElapsedTimer m_lastWriteNotice;
    QElapsedTimer m_lastSaveNotice;
    QPointer<CMenuWnd> m_trayMenu;
    // Before the bus service, which calls into it until it stops.
    std::unique_ptr<DeviceApi> m_deviceApi;
    tivrel::DeviceMessageGate m_gate;
    tivrel::RegisteredMessagePolicy m_busPolicy{m_gate};
    tivrel::MessageBusService m_bus{m_busPolicy};
    SubLayoutFactory m_subLayouts{&m_pm};
    LanguageController m_language{m_pm};
    tivrel::RuntimeCatalog m_catalog;
    std::unique_ptr<DeviceListController> m_devices;
    tivrel::DeviceScannerOptions m_scannerOptions;
    std::unique_ptr<tivrel::DeviceScanner> m_scanner;
    std::unique_ptr<SleepWatcher> m_sleepWatcher;
    std::unique_ptr<DesktopAlerts> m_alerts;
    std::unique_ptr<GameProfiles> m_gameProfiles;
    CWindowWnd* m_aboutWnd = nullptr;
    CSetWnd* m_setWnd = nullptr;
    bool m_lightControl = true;
    bool m_displayChanged = false;
    bool m_workersStopped = false;
    bool m_startInTray = false;
    int m_windowDpi = 96;
    QSize m_screenOverride;
    QByteArray m_musicData;
    // Background and colour palette windows.
    MainWndSkin m_skin{m_pm};
    MainWndPalette m_palette{m_pm};
    MainWndMacros m_macros{*this};
};
