#include "app/Application.h"

#include "app/Families.h"
#include "ui/ControlRegistry.h"
#include "app/PrivateFonts.h"
#include "platform/RegisteredMessages.h"
#include "app/SimulatedDevices.h"
#include "app/SingleInstance.h"
#include "platform/DebugLog.h"
#include "platform/TerminationSignals.h"
#include "ui/CMainWnd.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QTimer>

#include <memory>

namespace {
// Time for the first layout, the device scan and the first device read before a
// screenshot is taken.
constexpr int kScreenshotDelayMs = 2500;
} // namespace

int Application::Run() {
    m_options = CommandLine::Parse(QCoreApplication::arguments());
    if (m_options.helpShown)
        return 0;
    if (!m_options.valid)
        return 1;
    if (m_options.debug)
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=true"));

    PrivateFonts fonts;
    fonts.Load(CPaintManagerUI::GetInstancePath());

    tivrel::RegisterIdentityMessage();
    SingleInstance instance(QString::fromLatin1(kProductName));
    if (!instance.TryAcquire()) {
        // The running copy comes to the front when it gets the identity message.
        if (!tivrel::NotifyRunningInstance())
            TIVREL_DEBUG(QStringLiteral("another copy is running but did not answer"));
        return 0;
    }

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
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + QStringLiteral("skin/"));
    CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
    RegisterFamilies();
    RegisterControlClasses(CControlFactory::GetInstance());
    tivrel::RegisterPeerMessages();
}

int Application::RunMainWindow() {
    // The program ends through the main window (PostQuitMessage), not when its last window hides.
    m_app.setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<CMainWnd>();
    window->SetStartInTray(m_options.tray);
    window->Create(nullptr, QString::fromLatin1(kProductName), UI_WNDSTYLE_FRAME | WS_VISIBLE, 0, 0,
                   0, kMainWidth, kMainHeight);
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
            main->Close(IDOK);
    });
    const int code = CPaintManagerUI::MessageLoop();
    window.reset();
    return code;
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
