// The focused window on an X server of the test's own: a change of the root's
// _NET_ACTIVE_WINDOW is told (others are not), with the window's class and process;
// no window and a window that is gone read safely.

#include "platform/ActiveWindow.h"
#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

class X11Focus : public ::testing::Test {
protected:
    void SetUp() override {
        if (x.Display().isEmpty())
            GTEST_SKIP() << "no Xvfb";
        c = xcb_connect(x.Display().toLocal8Bit().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        visual = screen->root_visual;
        active = Atom("_NET_ACTIVE_WINDOW");
        pidAtom = Atom("_NET_WM_PID");
    }
    void TearDown() override {
        if (c)
            xcb_disconnect(c);
    }
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    xcb_window_t Window(const QByteArray& instance, const QByteArray& cls, uint32_t pid) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, 0, nullptr);
        const QByteArray value = instance + '\0' + cls + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(value.size()), value.constData());
        if (pid)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom, XCB_ATOM_CARDINAL, 32, 1,
                                &pid);
        Sync();
        return w;
    }
    void SetRoot(xcb_atom_t atom, xcb_window_t value) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom, XCB_ATOM_WINDOW, 32, 1, &value);
        Sync();
    }
    // Runs the event loop until told grows past before, or a second passes.
    bool ToldAfter(int before) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000 && told <= before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return told > before;
    }

    Xvfb x;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_visualid_t visual = 0;
    xcb_atom_t active = XCB_ATOM_NONE;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
    int told = 0;
};

TEST_F(X11Focus, ActivationsAreToldWithClassAndProcess) {
    auto watch = tivrel::WatchX11ActiveWindow(x.Display());
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->Source(), tivrel::FocusSource::X11);
    EXPECT_FALSE(watch->Current());
    watch->SetListener([this] { ++told; });

    const xcb_window_t game = Window("game", "Game", static_cast<uint32_t>(::getpid()));
    SetRoot(active, game);
    ASSERT_TRUE(ToldAfter(0));
    ASSERT_TRUE(watch->Current());
    EXPECT_EQ(watch->Current()->instance, QStringLiteral("game"));
    EXPECT_EQ(watch->Current()->className, QStringLiteral("Game"));
    EXPECT_EQ(watch->Current()->pid, ::getpid());

    // Another root property is not a focus change.
    SetRoot(Atom("TIVREL_TEST_OTHER"), game);
    EXPECT_FALSE(ToldAfter(1));

    SetRoot(active, XCB_WINDOW_NONE);
    ASSERT_TRUE(ToldAfter(1));
    EXPECT_FALSE(watch->Current());

    // A window that went away between the change and the look.
    const xcb_window_t gone = Window("gone", "Gone", 0);
    xcb_destroy_window(c, gone);
    SetRoot(active, gone);
    ASSERT_TRUE(ToldAfter(2));
    ASSERT_TRUE(watch->Current());
    EXPECT_TRUE(watch->Current()->instance.isEmpty());
    EXPECT_EQ(watch->Current()->pid, 0);
}

TEST(ActiveWindow, NoDisplayNoWatch) {
    EXPECT_FALSE(tivrel::WatchX11ActiveWindow(QStringLiteral(":9999")));
    DesktopSession gnome;
    gnome.sessionType = QStringLiteral("wayland");
    gnome.currentDesktop = QStringLiteral("GNOME");
    EXPECT_EQ(tivrel::FocusSourceFor(gnome), tivrel::FocusSource::None);
    DesktopSession plasma = gnome;
    plasma.currentDesktop = QStringLiteral("KDE");
    EXPECT_EQ(tivrel::FocusSourceFor(plasma), tivrel::FocusSource::KWin);
}

TEST(ActiveWindow, AProcessIsKnownByItsExecutable) {
    const QString self =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    EXPECT_EQ(tivrel::ExecutableOfProcess(::getpid()), self);
    EXPECT_TRUE(tivrel::ExecutableOfProcess(0).isEmpty());
}

TEST(ActiveWindow, TheKWinScriptCallsUsBack) {
    const QString script = tivrel::KWinActiveWindowScript(
        QStringLiteral(":1.42"), QStringLiteral("/org/tivrel/ActiveWindow"));
    EXPECT_TRUE(script.contains(QLatin1String("callDBus(\":1.42\", \"/org/tivrel/ActiveWindow\"")));
    EXPECT_TRUE(script.contains(QLatin1String("windowActivated.connect(report)")));
    EXPECT_TRUE(script.contains(QLatin1String("clientActivated.connect(report)")));
}

} // namespace
