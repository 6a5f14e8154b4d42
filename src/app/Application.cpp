#include "app/Application.h"

#include "app/ControlRegistry.h"
#include "app/PrivateFonts.h"
#include "app/SingleInstance.h"
#include "platform/DebugLog.h"
#include "ui/CMainWnd.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QTimer>

#include <memory>

Application::SimulateHook Application::s_simulateHook = nullptr;

namespace {
// Time for the first layout and paint before a screenshot is taken.
constexpr int kScreenshotDelayMs = 400;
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

    SingleInstance instance(QString::fromLatin1(kProductName));
    if (!instance.TryAcquire()) {
        // SECOND COPY: post the product-identity message (wParam 0, lParam 1) to the
        // running copy here, so that it comes to the front, before leaving.
        TIVREL_DEBUG(QStringLiteral("another copy is running"));
        return 0;
    }

    InitResources();
    if (m_options.simulate && s_simulateHook)
        s_simulateHook();
    const int code = RunMainWindow();
    CResourceManager::GetInstance()->Release();
    return code;
}

void Application::InitResources() {
    CPaintManagerUI::SetResourceType(1);
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + QStringLiteral("skin/"));
    CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
    RegisterControlClasses(CControlFactory::GetInstance());
}

int Application::RunMainWindow() {
    // The program ends through the main window (PostQuitMessage), not when its last window hides.
    m_app.setQuitOnLastWindowClosed(false);
    auto window = std::make_unique<CMainWnd>();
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
