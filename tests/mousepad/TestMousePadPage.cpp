// The mouse pad page against the simulated pad: the page build from a small layout,
// the arrival read, the pad's event and the end of every thread with the page.

#include "device/HidDevice.h"
#include "mousepad/MousePadPage.h"
#include "pages/CDeviceKeyButtonUI.h"
#include "profile/DataFolders.h"
#include "sim/Simulator.h"
#include "support/DebugLines.h"
#include "support/ProgramControls.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CPaintManagerUI.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Light 14 by user data; 15 is beyond the lights; the pad has no "key_" table.
const char* const kLayout = R"(
<HalvexMousePadDevice name="mousepad_page">
  <SelectPanel name="mousepad_device_key_light">
    <DeviceKeyButton name="edge" userdata="light_14" />
    <DeviceKeyButton name="beyond" userdata="light_15" />
    <DeviceKeyButton name="key_0" />
    <DeviceKeyButton name="light_3" />
  </SelectPanel>
</HalvexMousePadDevice>
)";

constexpr int kPadPreset = 2;
constexpr int kPadCommandRow = 8;

class MousePadPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(simDir.isValid() && dataDir.isValid());
        std::string error;
        ASSERT_TRUE(sim.start(simDir.path().toStdString(), &error)) << error;
        HidDevice::SetDeviceRoot(simDir.path());
        SetDataHomeOverride(dataDir.path());
        SetDefaultDataFolderOverride(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/"));

        window.resize(800, 600);
        manager.Init(&window);
        RegisterProgramControls();
        CDialogBuilder builder;
        CControlUI* root = builder.CreateFromString(QString::fromUtf8(kLayout), {}, &manager);
        ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().toStdString();
        manager.AttachDialog(root);
        page = qobject_cast<MousePadPage*>(root);
        ASSERT_NE(page, nullptr);

        // As the device list configures the pad's page.
        const DevicePagePreset& preset = kDevicePagePresets[kPadPreset];
        page->SetPageLayoutFile(QString::fromLatin1(preset.pageLayoutFile));
        page->SetKeyCount(preset.keyCount);
        page->SetLightCount(preset.lightCount);
        page->SetFamilyIndex(kPadPreset);
        page->SetDeviceFolderName(QStringLiteral("MousePad"));
        page->BindCatalogRow(DeviceCatalog()[kPadCommandRow]);
        page->SetPageNumber(2);
        page->BuildKeyMaps();
    }

    void TearDown() override {
        delete page;
        page = nullptr;
        sim.stop();
        HidDevice::SetDeviceRoot(QString());
        SetDataHomeOverride(QString());
        SetDefaultDataFolderOverride(QString());
    }

    QString FindPath(DWORD collection) {
        HidDevice lister;
        lister.Enumerate();
        for (const QString& path : lister.Paths()) {
            const HidPathInfo info = HidDevice::ParsePath(path);
            if (info.productId == 0x2230 && info.collectionNumber == collection)
                return path;
        }
        return {};
    }

    void ConnectPad() {
        ASSERT_EQ(sim.command("plug pad cable"), "ok");
        const QString path = FindPath(4);
        ASSERT_FALSE(path.isEmpty());
        tivrel::CommandChannel& channel = page->Channel();
        {
            const std::lock_guard lock(channel.TransferLock());
            ASSERT_TRUE(channel.CableInterface().Open(path, true, true, true, false));
        }
        channel.SetOpen(true);
        channel.SelectInterface(1);
    }

    static bool RunUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (done())
                return true;
            QThread::msleep(2);
        }
        return done();
    }

    CDeviceKeyButtonUI* Button(const QString& name) {
        return page->findChild<CDeviceKeyButtonUI*>(name);
    }

    QTemporaryDir simDir;
    QTemporaryDir dataDir;
    tivrel::sim::Simulator sim;
    QWidget window;
    CPaintManagerUI manager;
    MousePadPage* page = nullptr;
};

TEST_F(MousePadPageTest, PageBuildEntersTheLightsOnly) {
    EXPECT_EQ(page->KeyCount(), 0);
    EXPECT_EQ(page->LightCount(), 15);
    EXPECT_EQ(page->LightButton(14), Button(QStringLiteral("edge")));
    EXPECT_EQ(page->LightButton(3), Button(QStringLiteral("light_3")));
    for (int i = 0; i < page->LightCount(); ++i) {
        EXPECT_NE(page->LightButton(i), Button(QStringLiteral("beyond"))) << i;
    }
    EXPECT_EQ(page->SelectPanel()->GetName(), QStringLiteral("mousepad_device_key_light"));
    // The pad row of the factory lighting table gives the mode list.
    EXPECT_EQ(page->ModeCodes(), (QList<int>{1, 2, 3, 4, 5, 9, 7, 6, 0}));
    EXPECT_EQ(page->BuiltInEffectNames().size(), 9);
}

TEST_F(MousePadPageTest, NothingIsTakenBeforeThePadWasRead) {
    EXPECT_FALSE(page->TakesChanges());
    ConnectPad();
    page->OnInitialRead();
    ASSERT_TRUE(RunUntil([this] { return page->BlockRead(); }));
    EXPECT_TRUE(page->TakesChanges());
    EXPECT_TRUE(page->Preview().IsRunning());
}

TEST_F(MousePadPageTest, DestroyingThePageEndsEveryThreadPromptly) {
    ConnectPad();
    page->OnInitialRead();
    ASSERT_TRUE(RunUntil([this] { return page->BlockRead(); }));
    const QString events = FindPath(3);
    ASSERT_TRUE(page->OpenEventInterface(DEVICE_KIND_MOUSE_PAD, events));
    EXPECT_TRUE(page->OpenEventInterface(DEVICE_KIND_MOUSE_PAD, events)); // open: nothing
    ASSERT_TRUE(page->Preview().IsRunning());

    // The pad's event reaches the page on this thread and re-reads the block.
    ASSERT_EQ(sim.command("write pad 0 02"), "ok");
    ASSERT_EQ(sim.command("event pad cable 0x0401"), "ok");
    ASSERT_TRUE(RunUntil([this] { return page->CachedBlock().bytes[0] == 2; }));
    ASSERT_TRUE(page->SettleDeviceWork());

    DebugLines lines;
    QElapsedTimer timer;
    timer.start();
    delete page;
    page = nullptr;
    EXPECT_LT(timer.elapsed(), 450);
    EXPECT_EQ(lines.Count(QStringLiteral("MS设备同步线程设定退出")), 1);
    EXPECT_EQ(lines.Count(QStringLiteral("MS灯光线程设定退出")), 1);
}

} // namespace
