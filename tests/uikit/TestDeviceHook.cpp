// The input hook's in-window source: which message each mode sends, the records of
// keys and buttons, what is swallowed and what still reaches the window, and that
// one key or click is reported once however many widgets Qt shows it to.

#include "HookTestSupport.h"

#include "uikit/CDeviceHook.h"
#include "uikit/EvdevKeyTable.h"
#include "uikit/UiTestDriver.h"

#include <QLineEdit>
#include <QSet>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <linux/input-event-codes.h>

using namespace hook_test;

namespace {

TEST(DeviceHookModes, MessageOfEachMode) {
    const struct {
        UINT mode;
        UINT key;
        UINT mouse;
    } cases[] = {
        {0x1, tivrel::WM_HOOK_KEY_SINGLEKEY_MSG, 0},
        {0x2, tivrel::WM_HOOK_KEY_HITKEY_MSG, 0},
        {0x4, tivrel::WM_HOOK_KEY_KBMACRO_MSG, tivrel::WM_HOOK_KEY_MSMACRO_MSG},
        {0x8, tivrel::WM_HOOK_KEY_KBMACROPREVIOUS_MSG, tivrel::WM_HOOK_KEY_MSMACROPREVIOUS_MSG},
        {0x10, tivrel::WM_HOOK_KEY_KBMACROLATER_MSG, tivrel::WM_HOOK_KEY_MSMACROLATER_MSG},
        {0x20, tivrel::WM_HOOK_KEY_KBMACROSINGLE_MSG, tivrel::WM_HOOK_KEY_MSMACROSINGLE_MSG},
        {0x100, tivrel::WM_HOOK_MOU_SINGLEKEY_MSG, 0},
        {0x200, tivrel::WM_HOOK_MOU_HITKEY_MSG, 0},
        {0x400, tivrel::WM_HOOK_MOU_KBMACRO_MSG, 0},
        {0x0, 0, 0},
        {0x3, 0, 0},
        {0x40, 0, 0},
        {0x800, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDeviceHook::KeyMessageFor(c.mode), c.key) << "mode " << c.mode;
        EXPECT_EQ(CDeviceHook::MouseMessageFor(c.mode), c.mouse) << "mode " << c.mode;
    }
    // Thirteen registered names, thirteen different numbers.
    QSet<UINT> messages;
    for (const auto& c : cases) {
        messages.insert(c.key);
        messages.insert(c.mouse);
    }
    messages.remove(0);
    EXPECT_EQ(messages.size(), 13);
}

// A window with a child that has the focus; both let keys and clicks pass up.
class DeviceHook : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(
            target.Create(nullptr, QStringLiteral("target"), UI_WNDSTYLE_FRAME, 0, 0, 0, 40, 30),
            nullptr);
        window.resize(200, 120);
        window.move(30, 40);
        auto* layout = new QVBoxLayout(&window);
        child = new NotingWidget(&window);
        child->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(child);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        child->setFocus();
    }
    void TearDown() override {
        hook.Uninstall();
        target.DestroyWindow();
    }

    void Key(int code, bool down, bool autoRepeat = false) {
        SendKey(child, code, down, autoRepeat);
    }
    std::vector<WPARAM> WParams() const {
        std::vector<WPARAM> w;
        for (const Got& got : target.received)
            w.push_back(got.wParam);
        return w;
    }

    HookTarget target;
    NotingWidget window;
    NotingWidget* child = nullptr;
    CDeviceHook hook;
};

TEST_F(DeviceHook, KeyPressAndReleaseReachTheTargetOnceAndAreSwallowed) {
    const struct {
        int code;
        DWORD vk, scan, flags;
        WPARAM down, up;
    } cases[] = {
        {KEY_A, 0x41, 0x1E, 0, 0x100, 0x101},          {KEY_RIGHTCTRL, 0xA3, 0x1D, 1, 0x100, 0x101},
        {KEY_RIGHTSHIFT, 0xA1, 0x36, 1, 0x100, 0x101}, {KEY_KPENTER, 0x101, 0x1C, 1, 0x100, 0x101},
        {KEY_KP7, 0x67, 0x47, 0, 0x100, 0x101},        {KEY_HOME, 0x24, 0x47, 1, 0x100, 0x101},
        {KEY_LEFTALT, 0xA4, 0x38, 0, 0x104, 0x105},    {KEY_RIGHTALT, 0xA5, 0x38, 1, 0x104, 0x105},
    };
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordAppend, &target), 1);
    for (const auto& c : cases) {
        target.received.clear();
        Key(c.code, true);
        Key(c.code, false);
        ASSERT_EQ(target.received.size(), 2u) << "evdev " << c.code;
        for (const Got& got : target.received) {
            EXPECT_EQ(got.message, tivrel::WM_HOOK_KEY_KBMACRO_MSG);
            EXPECT_EQ(got.key.vkCode, c.vk) << "evdev " << c.code;
            EXPECT_EQ(got.key.scanCode, c.scan) << "evdev " << c.code;
            EXPECT_EQ(got.key.flags, c.flags) << "evdev " << c.code;
            EXPECT_EQ(got.key.extraInfo, 0u);
        }
        EXPECT_EQ(WParams(), (std::vector<WPARAM>{c.down, c.up})) << "evdev " << c.code;
    }
    EXPECT_TRUE(child->keys.empty());
    EXPECT_TRUE(window.keys.empty());
    const DWORD now = CDeviceHook::TickCount();
    EXPECT_LE(now - target.received.back().key.time, 1000u);
}

TEST_F(DeviceHook, LockKeysAreReportedOnceAndStillReachTheWindow) {
    ASSERT_EQ(hook.Install(CDeviceHook::kSingleKey, &target), 1);
    const struct {
        int code;
        DWORD vk;
    } cases[] = {{KEY_CAPSLOCK, 0x14}, {KEY_NUMLOCK, 0x90}, {KEY_SCROLLLOCK, 0x91}};
    for (const auto& c : cases) {
        target.received.clear();
        child->keys.clear();
        window.keys.clear();
        Key(c.code, true);
        // Ignored by the focus widget, the key went on to its parent: still one report.
        EXPECT_EQ(child->keys, std::vector<int>{c.code});
        EXPECT_EQ(window.keys, std::vector<int>{c.code});
        ASSERT_EQ(target.received.size(), 1u) << "evdev " << c.code;
        EXPECT_EQ(target.received[0].message, tivrel::WM_HOOK_KEY_SINGLEKEY_MSG);
        EXPECT_EQ(target.received[0].key.vkCode, c.vk);
        EXPECT_EQ(target.received[0].wParam, CDeviceHook::kKeyDown);
    }
}

TEST_F(DeviceHook, KeysWhileAltIsHeldAreSystemKeys) {
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordAppend, &target), 1);
    Key(KEY_LEFTALT, true);
    Key(KEY_A, true);
    Key(KEY_A, false);
    Key(KEY_LEFTALT, false);
    Key(KEY_A, true);
    Key(KEY_A, false);
    EXPECT_EQ(WParams(), (std::vector<WPARAM>{0x104, 0x104, 0x105, 0x105, 0x100, 0x101}));
}

TEST_F(DeviceHook, AutoRepeatComesAsFurtherPresses) {
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordAppend, &target), 1);
    Key(KEY_B, true);
    // Qt tells a held key as release and press pairs marked as repeats.
    Key(KEY_B, false, true);
    Key(KEY_B, true, true);
    Key(KEY_B, false, true);
    Key(KEY_B, true, true);
    Key(KEY_B, false);
    EXPECT_EQ(WParams(), (std::vector<WPARAM>{0x100, 0x100, 0x100, 0x101}));
}

TEST_F(DeviceHook, KeysWithoutNativeScanCodeAreFoundByTheirQtKey) {
    ASSERT_EQ(hook.Install(CDeviceHook::kHitKey, &target), 1);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        DWORD vk;
        DWORD flags;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41, 0},     {Qt::Key_7, Qt::NoModifier, 0x37, 0},
        {Qt::Key_5, Qt::KeypadModifier, 0x65, 0}, {Qt::Key_Enter, Qt::KeypadModifier, 0x101, 1},
        {Qt::Key_Shift, Qt::NoModifier, 0xA0, 0}, {Qt::Key_Control, Qt::NoModifier, 0xA2, 0},
        {Qt::Key_Meta, Qt::NoModifier, 0x5B, 1},  {Qt::Key_CapsLock, Qt::NoModifier, 0x14, 0},
        {Qt::Key_F12, Qt::NoModifier, 0x7B, 0},
    };
    for (const auto& c : cases) {
        target.received.clear();
        QTest::keyPress(child, c.key, c.modifiers);
        ASSERT_EQ(target.received.size(), 1u) << "Qt key " << c.key;
        EXPECT_EQ(target.received[0].key.vkCode, c.vk) << "Qt key " << c.key;
        EXPECT_EQ(target.received[0].key.flags, c.flags) << "Qt key " << c.key;
        QTest::keyRelease(child, c.key, c.modifiers);
    }
    // A key the table has no row for is swallowed, not reported.
    target.received.clear();
    child->keys.clear();
    QTest::keyClick(child, Qt::Key_VolumeMute);
    EXPECT_TRUE(target.received.empty());
    EXPECT_TRUE(child->keys.empty());
}

TEST_F(DeviceHook, EventsFromTheWindowSystemAreReportedOnce) {
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordAppend, &target), 1);
    // Through the window's handle: delivered to the window, then to its focus widget.
    QTest::keyClick(window.windowHandle(), Qt::Key_B);
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].key.vkCode, 0x42u);
    EXPECT_EQ(WParams(), (std::vector<WPARAM>{0x100, 0x101}));
    EXPECT_TRUE(child->keys.empty());

    // A lock key goes on to the widgets.
    target.received.clear();
    QTest::keyClick(window.windowHandle(), Qt::Key_CapsLock);
    EXPECT_EQ(WParams(), (std::vector<WPARAM>{0x100, 0x101}));
    EXPECT_EQ(child->keys, std::vector<int>{Qt::Key_CapsLock});

    // A click: the window's event, the widget's copy and its parent's copy are one.
    target.received.clear();
    const QPoint at = child->mapTo(&window, QPoint(4, 4));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(WParams(), (std::vector<WPARAM>{0x201, 0x202}));
    EXPECT_EQ(child->buttonPresses, std::vector<int>{static_cast<int>(Qt::LeftButton)});
    // A double click is two presses, as the mouse made them.
    target.received.clear();
    QTest::mouseDClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(WParams(), (std::vector<WPARAM>{0x204, 0x205, 0x204, 0x205}));
}

TEST_F(DeviceHook, ShortcutsDoNotTakeCapturedKeys) {
    int fired = 0;
    QShortcut shortcut(QKeySequence(Qt::Key_F5), &window);
    shortcut.setContext(Qt::ApplicationShortcut);
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++fired; });
    QTest::keyClick(child, Qt::Key_F5);
    ASSERT_EQ(fired, 1) << "the shortcut works without the hook";
    ASSERT_EQ(hook.Install(CDeviceHook::kSingleKey, &target), 1);
    QTest::keyClick(child, Qt::Key_F5);
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].key.vkCode, 0x74u);
}

TEST_F(DeviceHook, MouseButtonsAreReportedOnceAndStillDelivered) {
    const struct {
        Qt::MouseButton button;
        WPARAM down, up;
        DWORD mouseData;
    } cases[] = {
        {Qt::LeftButton, 0x201, 0x202, 0},           {Qt::RightButton, 0x204, 0x205, 0},
        {Qt::MiddleButton, 0x207, 0x208, 0},         {Qt::BackButton, 0x20B, 0x20C, 1u << 16},
        {Qt::ForwardButton, 0x20B, 0x20C, 2u << 16},
    };
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordBefore, &target), 1);
    quint64 timestamp = 1000;
    const QPoint at(7, 9);
    const QPoint global = child->mapToGlobal(at);
    for (const auto& c : cases) {
        target.received.clear();
        child->buttonPresses.clear();
        window.buttonPresses.clear();
        SendButton(child, c.button, true, at, ++timestamp);
        SendButton(child, c.button, false, at, ++timestamp);
        // The press went on to the parent as a copy: still one report.
        EXPECT_EQ(child->buttonPresses, std::vector<int>{static_cast<int>(c.button)});
        EXPECT_EQ(window.buttonPresses, std::vector<int>{static_cast<int>(c.button)});
        ASSERT_EQ(target.received.size(), 2u) << "button " << c.button;
        EXPECT_EQ(WParams(), (std::vector<WPARAM>{c.down, c.up})) << "button " << c.button;
        for (const Got& got : target.received) {
            EXPECT_EQ(got.message, tivrel::WM_HOOK_KEY_MSMACROPREVIOUS_MSG);
            EXPECT_EQ(got.pointer.x, global.x());
            EXPECT_EQ(got.pointer.y, global.y());
            EXPECT_EQ(got.pointer.mouseData, c.mouseData) << "button " << c.button;
            EXPECT_EQ(got.pointer.window, 0u);
            EXPECT_EQ(got.pointer.hitTest, 0u);
            EXPECT_EQ(got.pointer.extraInfo, 0u);
        }
    }
    // Two clicks at the same place are two clicks.
    target.received.clear();
    for (int i = 0; i < 2; ++i) {
        SendButton(child, Qt::LeftButton, true, at, ++timestamp);
        SendButton(child, Qt::LeftButton, false, at, ++timestamp);
    }
    EXPECT_EQ(target.received.size(), 4u);
}

TEST_F(DeviceHook, MouseMessagesOnlyWhileRecording) {
    quint64 timestamp = 1;
    const struct {
        UINT mode;
        UINT message;
    } cases[] = {
        {CDeviceHook::kSingleKey, 0},
        {CDeviceHook::kHitKey, 0},
        {CDeviceHook::kMouseMacro, 0},
        {CDeviceHook::kRecordAfter, tivrel::WM_HOOK_KEY_MSMACROLATER_MSG},
        {CDeviceHook::kRecordReplace, tivrel::WM_HOOK_KEY_MSMACROSINGLE_MSG},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(hook.Install(c.mode, &target), 1);
        target.received.clear();
        SendButton(child, Qt::RightButton, true, QPoint(3, 3), ++timestamp);
        SendButton(child, Qt::RightButton, false, QPoint(3, 3), ++timestamp);
        if (c.message == 0) {
            EXPECT_TRUE(target.received.empty()) << "mode " << c.mode;
        } else {
            ASSERT_EQ(target.received.size(), 2u) << "mode " << c.mode;
            EXPECT_EQ(target.received[0].message, c.message);
        }
    }
    // Without the mouse side nothing, even while recording.
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordAppend, &target, true, false), 1);
    target.received.clear();
    SendButton(child, Qt::LeftButton, true, QPoint(3, 3), ++timestamp);
    EXPECT_TRUE(target.received.empty());
}

TEST_F(DeviceHook, UninstallStopsReportingAndSwallowing) {
    EXPECT_FALSE(hook.IsInstalled());
    EXPECT_EQ(hook.Uninstall(), 0);
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordAppend, &target), 1);
    EXPECT_TRUE(hook.IsInstalled());
    EXPECT_EQ(hook.HookMode(), CDeviceHook::kRecordAppend);
    EXPECT_EQ(hook.Uninstall(), 1);
    EXPECT_FALSE(hook.IsInstalled());
    Key(KEY_C, true);
    SendButton(child, Qt::LeftButton, true, QPoint(3, 3), 5);
    EXPECT_TRUE(target.received.empty());
    EXPECT_EQ(child->keys, std::vector<int>{KEY_C});

    // A hook without a keyboard side neither reports nor swallows keys.
    child->keys.clear();
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordAppend, &target, false, true), 1);
    Key(KEY_C, true);
    EXPECT_TRUE(target.received.empty());
    EXPECT_EQ(child->keys, std::vector<int>{KEY_C});
    EXPECT_EQ(hook.Uninstall(), 0);

    // Nowhere to send keys: nothing is installed.
    EXPECT_EQ(hook.Install(CDeviceHook::kSingleKey, nullptr), 0);
    EXPECT_FALSE(hook.IsInstalled());
}

TEST_F(DeviceHook, InstallReplacesWhatWasInstalled) {
    HookTarget other;
    ASSERT_NE(other.Create(nullptr, QStringLiteral("other"), UI_WNDSTYLE_FRAME, 0, 0, 0, 40, 30),
              nullptr);
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordAppend, &target), 1);
    ASSERT_EQ(hook.Install(CDeviceHook::kMouseSingleKey, &other), 1);
    EXPECT_EQ(hook.HookMode(), CDeviceHook::kMouseSingleKey);
    Key(KEY_D, true);
    SendButton(child, Qt::LeftButton, true, QPoint(3, 3), 5);
    EXPECT_TRUE(target.received.empty());
    ASSERT_EQ(other.received.size(), 1u);
    EXPECT_EQ(other.received[0].message, tivrel::WM_HOOK_MOU_SINGLEKEY_MSG);
    EXPECT_EQ(other.received[0].key.vkCode, 0x44u);
    hook.Uninstall();
    other.DestroyWindow();
}

TEST_F(DeviceHook, ACaptureThatEndsOnItsFirstKeyStillSwallowsThatKey) {
    ASSERT_EQ(hook.Install(CDeviceHook::kSingleKey, &target), 1);
    target.onMessage = [this](const Got&) { EXPECT_EQ(hook.Uninstall(), 1); };
    Key(KEY_E, true);
    Key(KEY_E, false);
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_TRUE(child->keys.empty());
    Key(KEY_F, true);
    EXPECT_EQ(child->keys, std::vector<int>{KEY_F});
    EXPECT_EQ(target.received.size(), 1u);
}

// The keys and clicks of `tivrel --ui-script`: seen by the hook once, as a user's.
TEST_F(DeviceHook, ScriptedKeysAndButtonsAreSeenOnce) {
    ASSERT_EQ(hook.Install(CDeviceHook::kRecordAppend, &target), 1);
    EXPECT_TRUE(UiTestDriver::SendInputKey(child, KEY_KPENTER, true));
    EXPECT_TRUE(UiTestDriver::SendInputKey(child, KEY_CAPSLOCK, true));
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].key.vkCode, 0x101u);
    EXPECT_EQ(target.received[0].key.flags, 1u);
    EXPECT_EQ(target.received[1].key.vkCode, 0x14u);
    EXPECT_EQ(child->keys, std::vector<int>{KEY_CAPSLOCK});
    EXPECT_FALSE(UiTestDriver::SendInputKey(child, 0, true));
    EXPECT_FALSE(UiTestDriver::SendInputKey(child, 256, true));

    target.received.clear();
    const QPoint at(20, 30);
    EXPECT_TRUE(UiTestDriver::SendInputButton(&window, at, Qt::BackButton, true));
    EXPECT_TRUE(UiTestDriver::SendInputButton(&window, at, Qt::BackButton, false));
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].wParam, CDeviceHook::kXButtonDown);
    EXPECT_EQ(target.received[0].pointer.mouseData, CDeviceHook::kXButtonBack << 16);
    EXPECT_EQ(target.received[0].pointer.x, window.mapToGlobal(at).x());
    EXPECT_EQ(target.received[0].pointer.y, window.mapToGlobal(at).y());
    EXPECT_EQ(child->buttonPresses, std::vector<int>{static_cast<int>(Qt::BackButton)});
}

// Without a capture a scripted key types as the keyboard would, Shift included.
TEST(UiTestDriverInput, KeysTypeTheirText) {
    QLineEdit edit;
    for (const auto& [code, down] : std::initializer_list<std::pair<int, bool>>{
             {KEY_LEFTSHIFT, true},
             {KEY_A, true},
             {KEY_A, false},
             {KEY_LEFTSHIFT, false},
             {KEY_A, true},
             {KEY_A, false},
             {KEY_KP5, true},
             {KEY_SPACE, true},
             {KEY_SLASH, true},
         })
        UiTestDriver::SendInputKey(&edit, code, down);
    EXPECT_EQ(edit.text(), QStringLiteral("Aa5 /"));
}

TEST(EvdevKeyLookup, QtKeysToLinuxKeys) {
    const struct {
        Qt::Key key;
        bool keypad;
        int evdev;
    } cases[] = {
        {Qt::Key_A, false, KEY_A},
        {Qt::Key_Z, false, KEY_Z},
        {Qt::Key_0, false, KEY_0},
        {Qt::Key_0, true, KEY_KP0},
        {Qt::Key_Minus, true, KEY_KPMINUS},
        {Qt::Key_Minus, false, KEY_MINUS},
        {Qt::Key_Home, true, KEY_HOME},
        {Qt::Key_Return, false, KEY_ENTER},
        {Qt::Key_Enter, false, KEY_KPENTER},
        {Qt::Key_Alt, false, KEY_LEFTALT},
        {Qt::Key_AltGr, false, KEY_RIGHTALT},
        {Qt::Key_Super_R, false, KEY_RIGHTMETA},
        {Qt::Key_NumLock, false, KEY_NUMLOCK},
        {Qt::Key_ScrollLock, false, KEY_SCROLLLOCK},
        {Qt::Key_Backtab, false, KEY_TAB},
        {Qt::Key_VolumeUp, false, -1},
        {Qt::Key_unknown, false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EvdevCodeForQtKey(c.key, c.keypad), c.evdev) << "Qt key " << c.key;
    }
}

} // namespace
