#include "app/Application.h"

#include "app/Families.h"
#include "app/PrivateFonts.h"
#include "app/SimulatedDevices.h"
#include "app/SingleInstance.h"
#include "app/UiScriptRunner.h"
#include "platform/DebugLog.h"
#include "platform/ProgramFolders.h"
#include "platform/ProgramIdentity.h"
#include "platform/RegisteredMessages.h"
#include "platform/TerminationSignals.h"
#include "profile/AtomicFile.h"
#include "profile/DataFolders.h"
#include "ui/AccessibleControls.h"
#include "ui/CMainWnd.h"
#include "ui/ControlRegistry.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {
// Time for the first layout, the device scan and the first device read before a
// screenshot is taken.
constexpr int kScreenshotDelayMs = 2500;
} // namespace

void Application::SetIdentity() {
    QCoreApplication::setApplicationName(QString::fromLatin1(tivrel::kApplicationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TIVREL_VERSION));
}

int Application::Run() {
    m_options = CommandLine::Parse(QCoreApplication::arguments());
    if (m_options.helpShown || m_options.versionShown)
        return 0;
    if (!m_options.valid)
        return 1;
    if (m_options.debug)
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=true"));
    if (!m_options.uiScriptPath.isEmpty() && !LoadUiScript())
        return 1;

    PrivateFonts fonts;
    fonts.Load(tivrel::Folders().data);

    tivrel::RegisterIdentityMessage();
    SingleInstance instance(QString::fromLatin1(kProductName));
    if (!instance.TryAcquire()) {
        // The running copy comes to the front when it gets the identity message.
        if (!tivrel::NotifyRunningInstance())
            TIVREL_DEBUG(QStringLiteral("another copy is running but did not answer"));
        if (m_script) {
            std::fprintf(stderr, "ui-script: error: another copy of the program is running; "
                                 "no line was run\n");
            return 1;
        }
        return 0;
    }
    // Only the one running copy may: another's save could be under way.
    RemoveLeftoverTemporaries(ApplicationDataFolder());

    InitResources();
    SimulatedDevices simulated;
    if (m_options.simulate) {
        QString why;
        if (simulated.Start(&why))
            qInfo("Simulated devices in %s", qPrintable(simulated.Root()));
        else
            qWarning("Simulated devices could not start: %s", qPrintable(why));
    }
    const int code = RunMainWindow();
    CResourceManager::GetInstance()->Release();
    return code;
}

void Application::InitResources() {
    CPaintManagerUI::SetResourceType(1);
    CPaintManagerUI::SetResourcePath(tivrel::Folders().data + QStringLiteral("skin/"));
    CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
    RegisterFamilies();
    RegisterControlClasses(CControlFactory::GetInstance());
    InstallAccessibleControls();
    tivrel::RegisterPeerMessages();
}

int Application::RunMainWindow() {
    // The program ends through the main window (PostQuitMessage), not when its last window hides.
    m_app.setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<CMainWnd>();
    window->SetStartInTray(m_options.tray);
    // Not shown yet: the scanner's first pass opens it, laid out, or leaves it in the tray.
    window->Create(nullptr, QString::fromLatin1(kProductName), UI_WNDSTYLE_FRAME, 0, 0, 0,
                   kMainWidth, kMainHeight);
    if (!window->IsWindow())
        return 0;
    const QIcon icon(CResourceManager::GetInstance()->GetImagePath(QStringLiteral("ICON_107")));
    window->SetIcon(icon);
    QApplication::setWindowIcon(icon);
    window->CenterWindow();
    if (!m_options.screenshotPath.isEmpty())
        ScheduleScreenshot(*window);
    // A logout or Ctrl+C closes the window like "exit" in the tray menu.
    CMainWnd* main = window.get();
    TerminationSignals termination([main] {
        if (main->IsWindow())
            main->Quit();
    });
    std::unique_ptr<UiScriptRunner> script;
    if (m_script) {
        const bool tray = m_options.tray;
        UiScriptRunner::Hooks hooks;
        hooks.ready = [main, tray] {
            // The window comes to the front once the first pass has found the devices.
            QWidget* hWnd = main->GetHWND();
            return main->Scanner() && main->Scanner()->passCount() > 0 &&
                   (tray || (hWnd && hWnd->isVisible()));
        };
        hooks.settled = [main] {
            // The devices of that pass are read on their items' first timer.
            if (!main->Scanner())
                return true;
            DeviceListController& devices = main->Devices();
            for (int i = 0; i < devices.ItemCount(); ++i) {
                CDeviceOptionUI* item = devices.Item(i);
                if (item &&
                    main->GetPaintManager()->HasTimer(item, CDeviceOptionUI::kTimerInitialRead))
                    return false;
            }
            return true;
        };
        hooks.openMenu = [main] { main->OpenTrayMenu(); };
        hooks.quit = [main] { main->Quit(); };
        script = std::make_unique<UiScriptRunner>(std::move(*m_script), *window, hooks);
        script->Start();
    }
    const int code = CPaintManagerUI::MessageLoop();
    const bool scriptFailed = script && script->Failed();
    script.reset();
    window.reset();
    return scriptFailed ? 1 : code;
}

bool Application::LoadUiScript() {
    const QString path = m_options.uiScriptPath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ui-script: error: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    tivrel::uiscript::Script script =
        tivrel::uiscript::ParseScript(QString::fromUtf8(file.readAll()));
    if (!script.ok()) {
        // Nothing runs: a script that is wrong further down would stop half-way.
        std::fprintf(stderr, "ui-script:%d: error: %s\n", script.errorLine,
                     qPrintable(script.error));
        return false;
    }
    m_script = std::move(script.steps);
    return true;
}

void Application::ScheduleScreenshot(CWindowWnd& window) {
    const QString path = m_options.screenshotPath;
    QTimer::singleShot(kScreenshotDelayMs, &m_app, [&window, path] {
        QWidget* hWnd = window.GetHWND();
        const bool saved = hWnd && hWnd->grab().save(path, "PNG");
        if (!saved)
            TIVREL_DEBUG(QStringLiteral("screenshot not saved: %1").arg(path));
        CWindowWnd::PostQuitMessage(saved ? 0 : 1);
    });
}
