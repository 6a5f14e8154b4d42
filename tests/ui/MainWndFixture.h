// The real main window against the simulated devices: a simulator in a
// temporary folder, the skin and factory data of the source tree, data and
// settings folders of the test's own, and helpers that wait on the window.
#pragma once

#include "device/HidDevice.h"
#include "platform/RegisteredMessages.h"
#include "profile/DataFolders.h"
#include "sim/Simulator.h"
#include "support/ProgramControls.h"
#include "ui/CMainWnd.h"
#include "ui/ControlRegistry.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/UiTestDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mainwndtest {

// Runs the event loop until done() holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (done())
            return true;
        QTest::qWait(5);
    }
    return done();
}

// The window's show events: how many, and its size and its layout's at the first.
class ShowRecorder : public QObject {
public:
    int shows = 0;
    QSize firstWindowSize;
    QSize firstRootSize;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && window && shows++ == 0) {
            firstWindowSize = window->size();
            CWindowWnd* owner = CWindowWnd::FromHWND(window);
            CControlUI* root = owner ? owner->GetPaintManager()->GetRoot() : nullptr;
            firstRootSize = root ? root->size() : QSize();
        }
        return false;
    }
};

class MainWndFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(simDir.isValid() && dataDir.isValid() && configDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir.path());
        std::string why;
        ASSERT_TRUE(sim.start(simDir.path().toStdString(), &why)) << why;
        HidDevice::SetDeviceRoot(simDir.path());
        SetDataHomeOverride(dataDir.path());
        SetConfigHomeOverride(configDir.path());
        SetDefaultDataFolderOverride(DefaultDataFolderForTest());
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin/"));
        CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
        RegisterProgramControls();
        tivrel::RegisterIdentityMessage();
        tivrel::RegisterPeerMessages();
    }

    void TearDown() override {
        if (window) {
            if (window->IsWindow())
                window->DestroyWindow();
            window.reset();
        }
        sim.stop();
        HidDevice::SetDeviceRoot(QString());
        SetDataHomeOverride(QString());
        SetConfigHomeOverride(QString());
        SetDefaultDataFolderOverride(QString());
    }

    virtual QString DefaultDataFolderForTest() const {
        return QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/");
    }

    // Creates the window as the program does (hidden until the scanner's first pass
    // opens it) and waits for that pass.
    void OpenWindow() {
        window = std::make_unique<CMainWnd>();
        window->Create(nullptr, QStringLiteral("Dorezed A-20D Ivida"), UI_WNDSTYLE_FRAME, 0, 0, 0,
                       800, 572);
        ASSERT_TRUE(window->IsWindow());
        window->GetHWND()->installEventFilter(&showEvents);
        ASSERT_TRUE(
            WaitFor([this] { return window->Scanner() && window->Scanner()->passCount() > 0; }));
        // The first pass's own message opens the window; a test acts after it.
        ASSERT_TRUE(WaitFor([this] { return window->FirstPassShown(); }));
    }

    std::string Sim(const std::string& line) { return sim.command(line); }

    CPaintManagerUI* Pm() { return window->GetPaintManager(); }
    CControlUI* Find(const char* name) { return Pm()->FindControl(QString::fromLatin1(name)); }
    bool WindowVisible() { return window->GetHWND() && window->GetHWND()->isVisible(); }
    bool NoticeShown() {
        CControlUI* notice = Find("No_device_Link");
        return notice && notice->IsVisible();
    }
    CDeviceOptionUI* MouseItem() {
        const int index = window->Devices().ItemIndexOfFamily(0);
        return window->Devices().Item(index);
    }
    DevicePage* MouseDevicePage() {
        CDeviceOptionUI* item = MouseItem();
        return item ? item->Page() : nullptr;
    }
    bool MouseItemShown() {
        CDeviceOptionUI* item = MouseItem();
        return item && item->IsVisible();
    }

    QTemporaryDir simDir;
    QTemporaryDir dataDir;
    QTemporaryDir configDir;
    tivrel::sim::Simulator sim;
    ShowRecorder showEvents;
    std::unique_ptr<CMainWnd> window;
};

} // namespace mainwndtest
