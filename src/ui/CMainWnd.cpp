/*
 * Runs the program's main window. The constructor loads the device catalogue, InitWindow installs
 * listeners that carry save failures, damaged files and page notices back to the UI event loop,
 * and the window-init notification calls StartUp, which starts the bus, the scripting API, the
 * device list, the scanner, the sleep watcher, the alerts and the game profiles. Notifications,
 * timers and messages go through route tables, and the selected page's family rows answer controls
 * that no window route matches. Shared state (active, pointer inside, light control, the gate) is
 * kept here so pages built later catch up. StopWorkers ends the threads once, scanner first.
 */
#include "ui/CMainWnd.h"

#include "device/DeviceIds.h"
#include "device/SyncReply.h"
#include "dialogs/CAboutWnd.h"
#include "dialogs/CMsgWnd.h"
#include "online/CSetWnd.h"
#include "pages/CKeySetControlUI.h"
#include "pages/CMacroControlUI.h"
#include "platform/Autostart.h"
#include "platform/DebugLog.h"
#include "platform/MessageBusClient.h"
#include "platform/ProgramIdentity.h"
#include "platform/SleepWatcher.h"
#include "profile/AtomicFile.h"
#include "profile/DamagedFiles.h"
#include "profile/DataFolders.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/CopyDataBlocks.h"
#include "ui/GameProfiles.h"
#include "ui/MainWndRoutes.h"
#include "ui/ProfileCommands.h"
#include "uikit/CContainerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/ModalLoops.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <cstring>
#include <thread>

namespace {

// UpdateIdentities builds the program's version string from the first three numbers only, while
// ReportToServiceTool sends all four.
constexpr std::array<qint32, 4> kProgramVersion = {1, 0, 5, 0};

// The desktop's own keyboard and mouse settings, tried in order: the running
// desktop's program first, then the other common ones.
struct SettingsProgram {
    const char* desktop; // XDG_CURRENT_DESKTOP entry it belongs to
    const char* program;
    const char* keyboardArgument;
    const char* mouseArgument;
};

constexpr SettingsProgram kSettingsPrograms[] = {
    {"GNOME", "gnome-control-center", "keyboard", "mouse"},
    {"KDE", "systemsettings", "kcm_keyboard", "kcm_mouse"},
    {"XFCE", "xfce4-keyboard-settings", "", ""},
    {"XFCE", "xfce4-mouse-settings", "", ""},
    {"MATE", "mate-keyboard-properties", "", ""},
    {"MATE", "mate-mouse-properties", "", ""},
    {"Cinnamon", "cinnamon-settings", "keyboard", "mouse"},
    {"LXQt", "lxqt-config-input", "", ""},
};

// n = 0 asks for the keyboard settings and n = 1 for the mouse settings, which picks the keyboard
// or the mouse argument; the result tells whether some program was started.
bool LaunchDesktopSettings(int n) {
    // XDG_CURRENT_DESKTOP may hold several names separated by colons: "ubuntu:GNOME" gives
    // ["ubuntu", "GNOME"], and the GNOME row is then tried first.
    const QStringList desktops =
        QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    QList<const SettingsProgram*> order;
    for (const SettingsProgram& p : kSettingsPrograms) {
        if (desktops.contains(QLatin1String(p.desktop), Qt::CaseInsensitive))
            order.append(&p);
    }
    // The remaining rows follow in table order, so each program is tried at most once.
    for (const SettingsProgram& p : kSettingsPrograms) {
        if (!order.contains(&p))
            order.append(&p);
    }
    // For n = 0 the XFCE and MATE mouse programs are skipped, and for n = 1 their keyboard
    // programs are.
    for (const SettingsProgram* p : order) {
        const QString program = QString::fromLatin1(p->program);
        // XFCE and MATE split keyboard and mouse into two programs.
        if (program.endsWith(QLatin1String(n == 0 ? "mouse-settings" : "keyboard-settings")) ||
            program.endsWith(QLatin1String(n == 0 ? "mouse-properties" : "keyboard-properties")))
            continue;
        // A program that is not on the search path is skipped instead of being started and
        // failing.
        if (QStandardPaths::findExecutable(program).isEmpty())
            continue;
        const QString argument =
            QString::fromLatin1(n == 0 ? p->keyboardArgument : p->mouseArgument);
        // A row with an empty argument starts the program with no arguments; if starting fails,
        // the next row is tried.
        if (QProcess::startDetached(program,
                                    argument.isEmpty() ? QStringList() : QStringList{argument}))
            return true;
    }
    return false;
}

} // namespace

// The catalogue is made once, with the ids of the device ids files read now.
CMainWnd::CMainWnd()
    : m_catalog(tivrel::LoadDeviceCatalogData(
          tivrel::DeviceIdsFiles(DefaultDataFolder(), ProgramConfigFolder()))) {}

// The static listeners are cleared first, so nothing calls back into this window while the workers
// stop and the tray icon goes.
CMainWnd::~CMainWnd() {
    DevicePage::SetNoticeFunction({});
    SetDamagedFileListener({});
    SetSaveFailureListener({});
    StopWorkers();
    m_tray.DeleteTrayIcon();
}

// --- Start ------------------------------------------------------------------------------------

void CMainWnd::InitWindow() {
    TIVREL_DEBUG(QStringLiteral("InitWindow"));
    // A guarded pointer to the window: each queued callback below checks it and does nothing once
    // the window is gone.
    QPointer<QWidget> window = GetHWND();
    // A change that could not be stored is told; the next change tries again.
    SetSaveFailureListener([this, window](const QString& path) {
        // The listener only queues work on the application object, so OnSaveFailed runs later in
        // the UI event loop and not inside whoever reported the failure.
        QMetaObject::invokeMethod(
            qApp,
            [this, window, path] {
                if (window)
                    OnSaveFailed(path);
            },
            Qt::QueuedConnection);
    });
    // A data file that could not be read was kept aside: the user hears where, once.
    SetDamagedFileListener([this, window](const QString& path, const QString& copy) {
        QMetaObject::invokeMethod(
            qApp,
            [this, window, path, copy] {
                if (!window)
                    return;
                // The text receives file names only: the damaged file first, then the copy kept
                // aside.
                const QString text =
                    CResourceManager::GetInstance()
                        ->GetText(QStringLiteral("message_damaged_file"))
                        .arg(QFileInfo(path).fileName(), QFileInfo(copy).fileName());
                ShowMessage(window, {}, text, m_windowDpi, false, MSG_BUTTONS_NOTICE);
            },
            Qt::QueuedConnection);
    });
    // What a page tells the user comes after the page's own work, in the message box.
    DevicePage::SetNoticeFunction([window](const QString& text, bool resourceText) {
        // Page notices are shown as notice boxes through the profile panel's replaceable message
        // function.
        QMetaObject::invokeMethod(
            qApp,
            [window, text, resourceText] {
                if (window)
                    CDeviceProfileUI::ShowProfileMessage(window, text, resourceText,
                                                         MSG_BUTTONS_NOTICE);
            },
            Qt::QueuedConnection);
    });
    CResourceManager::GetInstance()->LoadLanguage(QStringLiteral("lan_cn.xml"));
    const QIcon icon(CResourceManager::GetInstance()->GetImagePath(QStringLiteral("ICON_107")));
    SetIcon(icon);
    m_tray.CreateTrayIcon(this, icon, QStringLiteral("Dorezed A-20D Ivida"), kTrayMessage,
                          kTrayIconId);
    // Runs after each language change: it repaints the window, tells the open about and settings
    // windows, and asks the paint manager to refresh.
    m_language.SetAppliedHandler([this] {
        if (QWidget* hWnd = GetHWND())
            hWnd->update();
        if (m_aboutWnd)
            m_aboutWnd->SendMessage(tivrel::kMsgLanguageChange, 0, 0);
        if (m_setWnd)
            m_setWnd->SendMessage(tivrel::kMsgLanguageChange, 0, 0);
        m_pm.NeedUpdate();
    });
}

CControlUI* CMainWnd::CreateControl(const QString& className) {
    return m_subLayouts.CreateControl(className);
}

// Called from Notify on the window-init notification. The order matters, because later steps use
// the bus, the device list and the API made earlier; the publish listener at the end needs
// m_deviceApi.
void CMainWnd::StartUp() {
    // Other programs reach the window by name; their posts arrive in order on the UI thread.
    m_bus.setMessageDelivery([this](UINT message, WPARAM wParam, LPARAM lParam) {
        PostMessage(message, wParam, lParam);
    });
    m_bus.setCopyDataDelivery(
        [this](quint64 kind, const QByteArray& data) { OnCopyData(kind, data); });
    // Scripts reach the devices too; the API follows the window's events.
    if (!m_deviceApi) {
        // The API is made once and reads the device list through a function, so it sees m_devices
        // even though that is only created further down.
        m_deviceApi = std::make_unique<DeviceApi>([this] { return m_devices.get(); }, GetHWND(),
                                                  m_bus.objectPath());
        m_bus.setExtension(&m_deviceApi->Service());
    }
    // The light-control notice is broadcast only when the bus started.
    if (m_bus.start())
        tivrel::BroadcastRegisteredMessage(m_bus, tivrel::g_uMsgLightControlNotice, 1, 1);

    // The stored language and skin are applied before the device list builds any page.
    m_language.Apply(m_language.StoredIndex());
    m_skin.ApplyStored();

    m_devices = std::make_unique<DeviceListController>(m_pm, m_catalog, this, GetHWND());
    DeviceListController::Host host;
    host.send = [this](UINT m, WPARAM w, LPARAM l) { return SendMessage(m, w, l); };
    // Until the scanner's first identity message sets m_firstPassShown, device-list requests to
    // bring the window up do nothing.
    host.bringToFront = [this] {
        // The first pass's own message opens the window (or leaves it in the tray) once
        // the devices it found have their pages.
        if (m_firstPassShown)
            BringToFront();
    };
    host.closeSettingsWindow = [this] {
        if (m_setWnd)
            m_setWnd->Close(IDCANCEL);
    };
    host.closeAuxiliaryWindows = [this] { CloseAuxiliaryWindows(); };
    host.stopMacroRecording = [] {};
    host.deviceWriteFailed = [this](DevicePage* page, bool macros) {
        OnDeviceWriteFailed(page, macros);
    };
    host.pageBuilt = [this](DevicePage* page) { OnPageBuilt(page); };
    m_devices->SetHost(host);
    UpdateNoDeviceNotice();

    // Laid out while still hidden: the window is first shown at its final size.
    RedoLayout();
    // The scanner starts only after the host is set, so its first messages find the device list
    // wired up.
    StartScanner();

    // The watcher posts a power message, so suspend and resume reach OnPowerBroadcast through the
    // window's own queue.
    m_sleepWatcher = std::make_unique<SleepWatcher>([this](bool suspending) {
        PostMessage(WM_POWERBROADCAST, suspending ? PBT_APMSUSPEND : PBT_APMRESUMEAUTOMATIC, 0);
    });
    // The alerts read the pages and write the tray tooltip through functions, and start from the
    // tooltip the tray has now.
    m_alerts = std::make_unique<DesktopAlerts>(
        [this] { return m_devices ? m_devices->AllPages() : QList<DevicePage*>(); },
        [this](const QString& tooltip) { m_tray.SetTooltipText(tooltip); },
        m_tray.GetTooltipText());
    m_alerts->Start();
    StartGameProfiles();
    // They look when the devices change (a status read, a link, an arrival), not on a clock.
    m_deviceApi->SetPublishListener([this] {
        if (m_alerts)
            m_alerts->Poll();
        if (m_gameProfiles)
            m_gameProfiles->PagesChanged();
    });
}

void CMainWnd::StartGameProfiles() {
    GameProfiles::Host host;
    host.pages = [this] { return m_devices ? m_devices->AllPages() : QList<DevicePage*>(); };
    // A page counts as being edited while its key commands are on, a macro is recording on the
    // page or in the window's recorder, a nested event loop runs, or the about window is open.
    host.editing = [this](DevicePage* page) {
        const CKeySetControlUI* keys = page->KeyPanel();
        const CMacroControlUI* macros = page->MacroPanel();
        return (keys && keys->CommandsEnabled()) || (macros && macros->IsRecording()) ||
               m_macros.IsRecording() || uikit::InNestedEventLoop() || m_aboutWnd != nullptr;
    };
    host.switched = [this](DevicePage*) {
        if (m_deviceApi)
            m_deviceApi->Touch();
    };
    // Publishes every family's rules as flat rows. A row is marked active when its index equals
    // the family's active index, so rules A and B with active 1 give A inactive and B active.
    host.listChanged = [this] {
        if (!m_deviceApi || !m_gameProfiles)
            return;
        std::vector<tivrel::BusGameRule> rows;
        for (const GameProfiles::Listing& family : m_gameProfiles->List()) {
            for (int i = 0; i < family.rules.rules.size(); ++i) {
                const GameRule& rule = family.rules.rules[i];
                rows.push_back({family.family, rule.program,
                                rule.match == GameRule::Match::WindowClass
                                    ? QStringLiteral("windowClass")
                                    : QStringLiteral("executable"),
                                rule.profile, rule.focusOnly, family.active == i});
            }
        }
        m_deviceApi->Service().publishGameRules(std::move(rows));
    };
    host.window = GetHWND();
    m_gameProfiles = std::make_unique<GameProfiles>(std::move(host));
}

// Only departures from what the calls set are sent: preview off when the window is hidden, host
// lighting off when the gate is closed or light control is off, active and pointer inside only
// when they are true.
void CMainWnd::OnPageBuilt(DevicePage* page) {
    // A page built after start takes the state the others heard as it changed.
    QWidget* hWnd = GetHWND();
    if (!hWnd || !hWnd->isVisible())
        page->SetLightPreview(false);
    if (!m_gate.isOpen() || !m_lightControl)
        page->SetHostLightingControl(false);
    if (m_active)
        page->SetWindowActive(true);
    if (m_pointerInside)
        page->SetPointerInside(true);
}

// A macro write failure always shows a box; other failures reach the desktop alerts at most once
// per kWriteNoticeGapMs.
void CMainWnd::OnDeviceWriteFailed(DevicePage* page, bool macros) {
    if (macros) {
        CDeviceProfileUI::ShowProfileMessage(GetHWND(), QStringLiteral("message_text_7"), true,
                                             MSG_BUTTONS_NOTICE);
        return;
    }
    // A mouse that keeps refusing must not flood the desktop.
    if (m_lastWriteNotice.isValid() && m_lastWriteNotice.elapsed() < kWriteNoticeGapMs)
        return;
    m_lastWriteNotice.start();
    if (m_alerts)
        m_alerts->WriteRefused(page);
}

void CMainWnd::ShowTrayWarning(QElapsedTimer& last, const QString& textKey) {
    if (last.isValid() && last.elapsed() < kWriteNoticeGapMs)
        return;
    QSystemTrayIcon* tray = m_tray.GetSystemTrayIcon();
    if (!tray || !tray->isVisible() || !QSystemTrayIcon::supportsMessages())
        return;
    // The timer passed in restarts only when a message is actually shown, so a warning skipped for
    // lack of a tray does not hold back the next one.
    last.start();
    tray->showMessage(QCoreApplication::applicationName(),
                      CResourceManager::GetInstance()->GetText(textKey), QSystemTrayIcon::Warning);
}

void CMainWnd::OnSaveFailed(const QString& path) {
    TIVREL_DEBUG(QStringLiteral("not saved: %1").arg(path));
    if (CControlUI* status = m_pm.FindControl(QStringLiteral("status_label")))
        status->SetText(QStringLiteral("status_save_failed"));
    // A folder that stays read-only must not flood the desktop.
    ShowTrayWarning(m_lastSaveNotice, QStringLiteral("status_save_failed"));
}

void CMainWnd::StartScanner() {
    tivrel::DeviceScannerMessages messages;
    messages.identity = tivrel::g_uMsgProductIdentity;
    // The scanner gets two ways in: a send that blocks until the UI thread answers, and a post
    // that only queues.
    m_scanner = std::make_unique<tivrel::DeviceScanner>(
        m_catalog, messages,
        [this](UINT m, WPARAM w, LPARAM l) { return SendFromScanner(m, w, l); },
        [this](UINT m, WPARAM w, LPARAM l) { PostMessage(m, w, l); }, m_scannerOptions);
    m_scanner->start();
}

LRESULT CMainWnd::SendFromScanner(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled on the UI thread while the scanner waits; shutdown releases the wait.
    auto reply = std::make_shared<tivrel::SyncReply>();
    QWidget* hWnd = GetHWND();
    if (!hWnd || !m_scanner)
        return 0;
    QMetaObject::invokeMethod(
        hWnd,
        [this, reply, message, wParam, lParam] {
            if (reply->abandoned())
                return;
            reply->complete(HandleMessage(message, wParam, lParam));
        },
        Qt::QueuedConnection);
    // Blocks the scanner thread until the UI thread answers or the scanner's stop event fires;
    // with no answer the result is 0.
    return reply->wait(m_scanner->stopEvent()).value_or(0);
}

// --- Notifications ------------------------------------------------------------------------------

// Controls of a family's page are answered by the family's own rows.
void CMainWnd::RouteToSelectedPage(TNotifyUI& msg, const QString& name) {
    DevicePage* page = SelectedPage();
    const DeviceFamily* family = page ? FindDeviceFamily(page->FamilyKindOfPage()) : nullptr;
    int index = 0;
    const PageRoute* route = family ? FindPageRoute(*family, msg.sType, name, &index) : nullptr;
    // Nothing happens without a selected page, a family for its kind and a matching row.
    if (!route)
        return;
    // The context's notice, file-open and file-save functions hold a guarded pointer to the
    // window, not this object.
    PageRouteContext ctx{GetHWND(), GetPaintManager(), {}, {}, {}};
    QPointer<QWidget> owner = GetHWND();
    ctx.notice = [owner](const QString& key) {
        CDeviceProfileUI::ShowProfileMessage(owner, key, true, MSG_BUTTONS_NOTICE);
    };
    ctx.openFile = [owner](const QString& filter) {
        return ProfileCommands::OpenFileName(owner, filter);
    };
    ctx.saveFile = [owner](const QString& filter) {
        return ProfileCommands::SaveFileName(owner, filter);
    };
    route->handler(*page, msg, index, ctx);
}

void CMainWnd::Notify(TNotifyUI& msg) {
    const QString name = msg.pSender ? msg.pSender->GetName() : QString();
    if (msg.sType != DUI_MSGTYPE_TIMER) {
        TIVREL_DEBUG(msg.sType);
        TIVREL_DEBUG(name);
    }
    if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
        StartUp();
    } else {
        int index = 0;
        // Window-level routes come first; only when none matches does the selected page's family
        // get the notification.
        if (const NotifyRoute* route = FindNotifyRoute(msg.sType, name, &index))
            route->handler(*this, msg, index);
        else
            RouteToSelectedPage(msg, name);
        // Every notification except a timer counts as user activity for the API and the game
        // profiles.
        if (m_deviceApi && msg.sType != DUI_MSGTYPE_TIMER)
            m_deviceApi->Touch();
        if (m_gameProfiles && msg.sType != DUI_MSGTYPE_TIMER)
            m_gameProfiles->UserActed();
    }
    // These two notification types and the close button's click end here and never reach the base
    // window's Notify.
    if (msg.sType == QLatin1String("click_wpremove") || msg.sType == QLatin1String("click_wpedit"))
        return;
    if (msg.sType == DUI_MSGTYPE_CLICK &&
        name.compare(QLatin1String("closebtn"), Qt::CaseInsensitive) == 0)
        return;
    WindowImplBase::Notify(msg);
}

LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    bHandled = false;
    if (uMsg == WM_TIMER) {
        // While the gate is closed a timer is not killed, so it keeps firing and runs its handler
        // once the gate reopens.
        if (!m_gate.isOpen())
            return 0;
        if (const TimerRoute* route = FindTimerRoute(static_cast<UINT>(wParam))) {
            // Each routed timer is one-shot: it is killed before its handler runs, so a handler
            // that wants to run again must set the timer again.
            KillTimer(route->id);
            route->handler(*this);
            if (m_deviceApi)
                m_deviceApi->Touch();
        }
        return 0;
    }
    const MessageRoute* route = FindMessageRoute(uMsg);
    if (!route)
        return 0;
    // Gated routes are dropped while the gate is closed; bHandled stays false for them and for
    // unknown messages.
    if (route->gated && !m_gate.isOpen())
        return 0;
    route->handler(*this, wParam, lParam);
    bHandled = route->handled;
    // Arrivals, removals and the items' show and hide change the published devices.
    if (m_deviceApi)
        m_deviceApi->Touch();
    return 0;
}

DevicePage* CMainWnd::SelectedPage() const {
    return m_devices ? m_devices->SelectedPage() : nullptr;
}

// --- Window placement
// ------------------------------------------------------------------------------

int CMainWnd::DpiForScreen(QSize devicePixels) {
    // Both bounds must be exceeded: 1920 x 1080 device pixels gives 144, while 1600 x 900 gives 96
    // because 900 is not above 960.
    return devicePixels.width() > 1500 && devicePixels.height() > 960 ? 144 : 96;
}

QSize CMainWnd::ScreenDevicePixels() const {
    // A set override wins; otherwise the size comes from the window's screen, or from the primary
    // screen when there is no window, in device pixels.
    if (m_screenOverride.isValid())
        return m_screenOverride;
    QWidget* hWnd = GetHWND();
    QScreen* screen = hWnd ? hWnd->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->geometry().size() * screen->devicePixelRatio();
}

void CMainWnd::RedoLayout() {
    QWidget* hWnd = GetHWND();
    if (!hWnd)
        return;
    // A visible minimised window is restored by the system command before the layout is measured,
    // and minimised again at the end.
    const bool shown = hWnd->isVisible();
    const bool minimised = hWnd->isMinimized();
    // A hidden window is laid out hidden (restoring would show it) and comes back normal.
    if (shown && minimised)
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    else if (minimised)
        hWnd->setWindowState(hWnd->windowState() & ~Qt::WindowMinimized);
    m_windowDpi = DpiForScreen(ScreenDevicePixels());
    // The fixed layout size is applied with every paint manager at 96 dpi; then the dpi chosen for
    // the screen replaces it before the window is centred.
    CPaintManagerUI::SetAllDPI(96);
    hWnd->setGeometry(0, 0, kLayoutWidth, kLayoutHeight);
    CPaintManagerUI::SetAllDPI(m_windowDpi);
    CenterWindow();
    // A minimised window stays minimised: hidden, it could not come back without a tray.
    if (shown && minimised)
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CMainWnd::UpdateNoDeviceNotice() {
    // The no-device notice shows exactly when no device item is visible, and also before the
    // device list exists.
    const int count = m_devices ? m_devices->VisibleItemCount() : 0;
    if (CControlUI* notice = m_pm.FindControl(QStringLiteral("No_device_Link")))
        notice->SetVisible(count == 0);
}

void CMainWnd::MarkPagesShown(bool shown) {
    if (!m_devices)
        return;
    // Every page with a picture rests its preview while nobody sees it.
    for (DevicePage* page : m_devices->AllPages())
        page->SetLightPreview(shown);
    // Only showing wakes the frames; hiding just turns the previews off.
    if (shown)
        m_devices->WakeFrames();
}

// Also resumes each page's status polling before the window is restored, shown and raised.
void CMainWnd::BringToFront() {
    UpdateNoDeviceNotice();
    MarkPagesShown(true);
    if (m_devices) {
        for (DevicePage* page : m_devices->AllPages())
            page->SetStatusPollPaused(false);
    }
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowWindow(true, true);
    if (QWidget* hWnd = GetHWND()) {
        hWnd->raise();
        hWnd->activateWindow();
    }
}

void CMainWnd::OnIdentityMessage(WPARAM wParam, LPARAM lParam) {
    // The scanner's own post (0, 0) opens the window unless the program started in
    // the tray; a second copy of the program (0, 1) always does.
    const bool fromScanner = wParam == 0 && lParam == 0;
    // Any scanner post marks the first pass as done, so the device list's requests to bring the
    // window up take effect from now on.
    if (fromScanner)
        m_firstPassShown = true;
    // Starting in the tray swallows only the first scanner post; the flag is cleared, so a later
    // one opens the window.
    if (fromScanner && m_startInTray) {
        m_startInTray = false;
        UpdateNoDeviceNotice();
        MarkPagesShown(false);
        return;
    }
    BringToFront();
}

void CMainWnd::ToggleFromTray() {
    QWidget* hWnd = GetHWND();
    if (!hWnd)
        return;
    UpdateNoDeviceNotice();
    // A minimised window counts as hidden, so a tray click on it shows it instead of hiding it.
    const bool visible = hWnd->isVisible() && !hWnd->isMinimized();
    CloseAuxiliaryWindows();
    if (visible) {
        ShowWindow(false);
        MarkPagesShown(false);
        return;
    }
    // The layout is redone before showing, so the window takes the current screen's dpi.
    RedoLayout();
    ShowWindow(true, true);
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    hWnd->raise();
    hWnd->update();
    MarkPagesShown(true);
    m_pm.NeedUpdate();
}

void CMainWnd::OnCloseButton() {
    CloseAuxiliaryWindows();
    // Without a tray there would be no way back to a hidden window.
    if (!CTrayIcon::IsTrayAvailable()) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
    }
    ShowWindow(false);
    MarkPagesShown(false);
}

// Only a close that carries kCloseByWindowManager is turned into hiding; every other close goes to
// the base window.
LRESULT CMainWnd::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    if (lParam != kCloseByWindowManager)
        return WindowImplBase::OnClose(uMsg, wParam, lParam, bHandled);
    OnCloseButton();
    bHandled = true;
    return 0;
}

void CMainWnd::OnActivated(bool active) {
    // Kept so that pages built later get it in OnPageBuilt.
    m_active = active;
    if (m_devices) {
        for (DevicePage* page : m_devices->AllPages())
            page->SetWindowActive(active);
    }
}

void CMainWnd::OnPointerInside(bool inside) {
    // Kept for OnPageBuilt as well.
    m_pointerInside = inside;
    if (m_devices) {
        for (DevicePage* page : m_devices->AllPages())
            page->SetPointerInside(inside);
    }
}

void CMainWnd::ForwardInstallerReport(WPARAM wParam, LPARAM lParam) {
    // Nobody waits for a report while the settings window is closed.
    if (m_setWnd)
        m_setWnd->PostMessage(tivrel::g_uMsgInstallerReport, wParam, lParam);
}

// The dpi assets are rebuilt before the window takes the suggested rectangle and is centred again.
void CMainWnd::OnDpiChanged(int dpi, const QRect* rect) {
    m_pm.SetDPI(dpi);
    m_pm.ResetDPIAssets();
    if (QWidget* hWnd = GetHWND()) {
        if (rect && rect->isValid())
            hWnd->setGeometry(*rect);
        CenterWindow();
    }
    if (CControlUI* root = m_pm.GetRoot())
        root->update();
    TIVREL_DEBUG(QStringLiteral("界面 DPI 发生变化"));
}

void CMainWnd::CloseAuxiliaryWindows() {
    if (m_aboutWnd)
        m_aboutWnd->Close(IDCANCEL);
    // A busy settings window stays (its own close rule).
    if (m_setWnd)
        m_setWnd->Close(IDCANCEL);
    m_palette.Close();
    m_skin.CloseFrame();
}

void CMainWnd::Quit() {
    // The settings window is forced shut first, because a busy one ignores the ordinary close in
    // CloseAuxiliaryWindows.
    if (m_setWnd)
        m_setWnd->ForceClose();
    CloseAuxiliaryWindows();
    // A box or dialog still open returns to code that uses this window: it ends first.
    uikit::AfterModalLoops(GetHWND(), [this] { Close(IDOK); });
}

void CMainWnd::OpenTrayMenu() {
    // Only one tray menu exists at a time; the previous one is closed before a new one opens at
    // the pointer.
    if (m_trayMenu)
        m_trayMenu->Close();
    m_trayMenu = CMenuWnd::CreateMenu(QStringLiteral("menu.xml"), QCursor::pos(), &m_pm,
                                      eMenuAlignment_Left | eMenuAlignment_Top);
    // The check shows what the autostart folder holds, whoever changed it.
    if (QAction* autostart = m_trayMenu->FindItem(QStringLiteral("autostart_menu")))
        autostart->setChecked(tivrel::autostart::IsOn());
    if (QAction* notifications = m_trayMenu->FindItem(QStringLiteral("notify_menu")))
        notifications->setChecked(DesktopAlerts::Enabled());
    if (QAction* games = m_trayMenu->FindItem(QStringLiteral("gameprofile_menu")))
        games->setChecked(GameProfiles::Enabled());
}

void CMainWnd::OnMenuCommand(const QString& item) {
    // The macro handler sees each command first and keeps those it handled.
    if (m_macros.OnMenuCommand(item))
        return;
    if (item == QLatin1String("exit")) {
        Quit();
    } else if (item == QLatin1String("about_menu")) {
        OpenAboutWindow();
    } else if (item == QLatin1String("setwnd_menu")) {
        OpenSettingsWindow(true);
    } else if (item == QLatin1String("autostart_menu")) {
        QString error;
        // A failed change is only logged; the menu's check is read again from the autostart folder
        // the next time the menu opens.
        if (!tivrel::autostart::SetOn(!tivrel::autostart::IsOn(), &error))
            qWarning("Tivrel cannot change the session's autostart: %s", qPrintable(error));
    } else if (item == QLatin1String("notify_menu")) {
        DesktopAlerts::SetEnabled(!DesktopAlerts::Enabled());
    } else if (item == QLatin1String("gameprofile_menu") && m_gameProfiles) {
        m_gameProfiles->SetEnabled(!GameProfiles::Enabled());
    }
}

// m_aboutWnd points at a stack object only while ShowModal runs, which also makes a second call
// during that time return at once.
void CMainWnd::OpenAboutWindow() {
    if (m_aboutWnd)
        return;
    CAboutWnd about;
    about.Create(GetHWND(), tivrel::WindowCaption("About"), UI_WNDSTYLE_DIALOG, 0, 0, 0,
                 CAboutWnd::kWidth, CAboutWnd::kHeight);
    if (!about.IsWindow())
        return;
    about.CenterWindow();
    m_aboutWnd = &about;
    about.ShowModal();
    m_aboutWnd = nullptr;
}

std::vector<UpdateIdentity> CMainWnd::UpdateIdentities() const {
    // Row i of the table is matched to pages whose FamilyIndex is i.
    std::vector<UpdateIdentity> rows(kUpdateIdentities.begin(), kUpdateIdentities.end());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        UpdateIdentity& row = rows[i];
        // Category 0 is the program itself, numbered from the first three kProgramVersion values.
        if (row.category == 0) {
            row.version = tivrel::online::ApplicationVersionNumber(QStringLiteral("%1.%2.%3")
                                                                       .arg(kProgramVersion[0])
                                                                       .arg(kProgramVersion[1])
                                                                       .arg(kProgramVersion[2]));
            continue;
        }
        // The release number of the interface the page talks through.
        row.version = 0;
        // A row stays 0 when no page of its family has an open channel; the first page found
        // decides, with flag -1 for the receiver interface and 1 for the cable.
        if (!m_devices)
            continue;
        for (DevicePage* page : m_devices->AllPages()) {
            if (page->FamilyIndex() != static_cast<int>(i) || !page->Channel().IsOpen())
                continue;
            const bool receiver = page->IsReceiverPath();
            HidDevice& device =
                receiver ? page->Channel().ReceiverInterface() : page->Channel().CableInterface();
            row.version = device.Attributes().VersionNumber;
            row.flag = receiver ? -1 : 1;
            break;
        }
    }
    return rows;
}

void CMainWnd::OpenSettingsWindow(bool centred) {
    // A second request raises the open settings window instead of opening another.
    if (m_setWnd) {
        if (QWidget* hWnd = m_setWnd->GetHWND()) {
            hWnd->raise();
            hWnd->activateWindow();
        }
        return;
    }
    tivrel::online::SetWndOptions options;
    options.mainWindow = GetHWND();
    options.languageIndex = m_language.Index();
    options.dpi = m_windowDpi;
    for (const LanguageEntry& entry : m_language.Entries())
        options.languageTexts << entry.textKey;
    // Only rows with a known version are passed on, so families without an open device are left
    // out.
    for (const UpdateIdentity& row : UpdateIdentities()) {
        if (row.version != 0)
            options.identities.push_back(row);
    }
    options.baseUrl = tivrel::online::UpdateServiceUrl();
    options.caFile = tivrel::online::UpdateCaFile();
    CSetWnd settings(std::move(options));
    // The base size is scaled by the window dpi: at 144 it is 1.5 times kWidth by kHeight.
    settings.Create(GetHWND(), tivrel::WindowCaption("Settings"), UI_WNDSTYLE_DIALOG, 0, 0, 0,
                    CSetWnd::kWidth * m_windowDpi / 96, CSetWnd::kHeight * m_windowDpi / 96);
    if (!settings.IsWindow())
        return;
    if (QWidget* hWnd = settings.GetHWND()) {
        // Unless centring is asked for, the settings window is placed beside the main window's
        // frame.
        if (QWidget* main = GetHWND(); !centred && main)
            hWnd->move(
                CSetWnd::BesideMainWindow(main->frameGeometry(), hWnd->width(), m_windowDpi));
        else
            settings.CenterWindow();
    }
    // As with the about window, the pointer is set only while the modal loop runs.
    m_setWnd = &settings;
    settings.ShowModal();
    m_setWnd = nullptr;
}

void CMainWnd::OpenDesktopDeviceSettings(int n) {
    // Only 0 (keyboard) and 1 (mouse) are accepted.
    if (n != 0 && n != 1)
        return;
    // Starting another program may take a moment; the window stays responsive. The
    // answer comes back through the application object, which outlives the window.
    QPointer<QWidget> hWnd = GetHWND();
    const int dpi = m_windowDpi;
    // The detached thread does not capture this: only n, a guarded window pointer and the dpi
    // travel with it to the message box.
    std::thread([n, hWnd, dpi] {
        if (LaunchDesktopSettings(n))
            return;
        QMetaObject::invokeMethod(
            qApp,
            [hWnd, dpi] {
                if (hWnd)
                    ShowMessage(hWnd, {}, QStringLiteral("message_no_desktop_settings"), dpi, true,
                                MSG_BUTTONS_NOTICE);
            },
            Qt::QueuedConnection);
    }).detach();
}

// --- Messages
// ---------------------------------------------------------------------------------------

void CMainWnd::OnLanguageMessage(int index) {
    // Pages retranslate only when Apply reports that the language was applied.
    if (!m_language.Apply(index))
        return;
    if (m_devices) {
        for (DevicePage* page : m_devices->AllPages())
            page->RetranslateText();
    }
}

void CMainWnd::ApplyLightControl(bool on) {
    if (!m_devices)
        return;
    for (DevicePage* page : m_devices->AllPages())
        page->SetHostLightingControl(on);
}

// A suspend turns host lighting off without changing m_lightControl, so resume can restore what
// the user last chose.
void CMainWnd::OnPowerBroadcast(WPARAM event) {
    if (event == PBT_APMRESUMEAUTOMATIC) {
        m_gate.setOpen(true);
        ApplyLightControl(m_lightControl);
    } else if (event == PBT_APMSUSPEND) {
        m_gate.setOpen(false);
        ApplyLightControl(false);
    }
}

void CMainWnd::OnLightControlSwitch(WPARAM wParam, LPARAM lParam) {
    // Only wParam 1 with lParam 0 or 1 changes anything; other values leave both the state and the
    // label as they are.
    if (wParam != 1)
        return;
    CControlUI* status = m_pm.FindControl(QStringLiteral("control_light_status"));
    if (lParam == 0) {
        m_lightControl = false;
        if (status)
            status->SetText(
                CResourceManager::GetInstance()->GetText(QStringLiteral("light_control_off")));
    } else if (lParam == 1) {
        m_lightControl = true;
        if (status)
            status->SetText(
                CResourceManager::GetInstance()->GetText(QStringLiteral("light_control_on")));
    } else {
        return;
    }
    ApplyLightControl(m_lightControl);
}

void CMainWnd::ReportToServiceTool() {
    tivrel::MessageBusClient client;
    // Nothing is sent when the bus is down or the service tool is not running.
    if (!client.isConnected() || !client.isServiceRunning(tivrel::kServiceToolService))
        return;
    QByteArray block(tivrel::kServiceReportBytes, '\0');
    // The program's version bytes, the number of device classes, then each class's
    // category, flag and version.
    std::vector<qint32> values(kProgramVersion.begin(), kProgramVersion.end());
    values.push_back(kDeviceFamilyCount);
    for (const UpdateIdentity& row : kUpdateIdentities) {
        values.push_back(row.category);
        values.push_back(row.flag);
        values.push_back(row.version);
    }
    std::memcpy(block.data(), values.data(),
                std::min<std::size_t>(values.size() * sizeof(qint32), block.size()));
    client.sendCopyData(tivrel::kServiceToolService, tivrel::kCopyDataServiceReport, block);
}

void CMainWnd::OnCopyData(quint64 kind, const QByteArray& data) {
    // The bus admits only known kinds of at most their buffer's size, and nothing while
    // the device-message gate is closed.
    if (kind == tivrel::kCopyDataSpectrum) {
        // The latest spectrum block replaces the previous one whole.
        m_musicData = data;
    } else if (kind == tivrel::kCopyDataColourSync && m_devices) {
        // Colour-sync values go to the first keyboard page only; without keyboard pages they are
        // dropped.
        const QList<DevicePage*> keyboards = m_devices->Pages(DeviceListController::Keyboards);
        if (!keyboards.isEmpty())
            keyboards.first()->SetColourSyncValues(ColourSyncValues(data));
    }
}

void CMainWnd::OnDisplayChanged() {
    TIVREL_DEBUG(QStringLiteral("显示器分辨率发生变化"));
    // The flag makes the next root resize redo the layout once more after this one.
    m_displayChanged = true;
    RedoLayout();
}

void CMainWnd::OnRootSized() {
    // Restored from the task bar: the pictures are seen again.
    if (QWidget* hWnd = GetHWND(); m_devices && hWnd && !hWnd->isMinimized())
        m_devices->WakeFrames();
    if (!m_displayChanged)
        return;
    m_displayChanged = false;
    RedoLayout();
}

// --- Shutdown
// -------------------------------------------------------------------------------------

void CMainWnd::StopWorkers() {
    // Runs once: the destructor and OnDestroy both call it, and the flag turns the second call
    // into nothing.
    if (m_workersStopped)
        return;
    m_workersStopped = true;
    // Every worker waits on its stop event; none is ever killed.
    if (m_scanner) {
        // The scanner stops first, so it sends nothing into pages that are being removed.
        m_scanner->stop();
        TIVREL_DEBUG(QStringLiteral("所有对象处于激发状态\n"));
    }
    m_scanner.reset();
    // Nothing switches profiles on pages that are going.
    m_gameProfiles.reset();
    // The pages end their readers, preview and poll threads as they go.
    if (m_devices)
        m_devices->RemoveFamilyPages();
    m_devices.reset();
}

LRESULT CMainWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    // The tray icon goes and the window hides before the workers stop; the bus stops after them,
    // and the quit message comes last.
    m_tray.DeleteTrayIcon();
    TIVREL_DEBUG(QStringLiteral("退出测试"));
    ShowWindow(false);
    StopWorkers();
    m_sleepWatcher.reset();
    m_bus.stop();
    PostQuitMessage(0);
    bHandled = true;
    return 0;
}
