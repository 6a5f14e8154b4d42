// The main window's own windows against the simulated mouse: the colour palette
// that picks a DPI stage's colour, and the skin frame under "skinbtn" whose choices
// show on the window's "root", are stored in "main.ini" and come back at the next
// start.

#include "MainWndFixture.h"

#include "dialogs/CColorSelectWnd.h"
#include "dialogs/CSkinFrame.h"
#include "dialogs/SkinSettings.h"
#include "mouse/MousePage.h"
#include "profile/IniFile.h"
#include "profile/JsonFile.h"
#include "support/ModalDriver.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <string>

namespace mainwndtest {
namespace {

using testsupport::WhenWindowShown;

// DeviceBytes reads three bytes from this offset: 14 + 18 + 6 = 38, so DeviceBytes(38, 3) returns
// hex characters 76 to 81 of the simulator's 80-byte dump.
constexpr std::size_t kStageColourByte = 14 + 9 * 2 + 6; // stage 2's red, green, blue

// Adds helpers for the two windows the main window opens itself: the colour palette behind a DPI
// stage's colour button and the skin frame under "skinbtn".
class MainWndSkin : public MainWndFixture {
protected:
    // The pending quit is cleared after the base setup, before this test starts any event loop of
    // its own.
    void SetUp() override {
        MainWndFixture::SetUp();
        testsupport::ClearPendingQuit();
    }
    // The file dialog hook is emptied before the base teardown, so a picture path set by one test
    // is never handed to a later one.
    void TearDown() override {
        CSkinFrame::SetFileDialog({});
        MainWndFixture::TearDown();
    }

    // The page is only used once the protocol reports ready. The last step opens the system tab,
    // the same tab the DPI slider test opens before touching DPI controls.
    void OpenWithMouse() {
        OpenWindow();
        ASSERT_EQ(Sim("plug mouse cable"), "ok");
        ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
        mouse = dynamic_cast<MousePage*>(MouseDevicePage());
        ASSERT_NE(mouse, nullptr);
        ASSERT_TRUE(WaitFor([this] { return mouse->Protocol().Ready(); }, 3000));
        QTest::qWait(100);
        ASSERT_TRUE(UiTestDriver(Pm()).Click(QStringLiteral("system_Op_tab")));
    }
    // Bytes of the mouse's performance block from first, as hex.
    std::string DeviceBytes(std::size_t first, std::size_t count) {
        // Pending device work is settled first, so the dump includes every write already queued.
        // Each byte is two hex characters, hence the doubled offsets: first 38, count 3 takes
        // characters 76 to 81.
        EXPECT_TRUE(mouse->SettleDeviceWork());
        return Sim("read mouse 0 80").substr(2 * first, 2 * count);
    }
    // Reads the profile file from disk on every call, so it shows what was saved and not what the
    // page holds in memory.
    Json::Value FileStage(int n) {
        return ReadJsonFile(mouse->GetProfilePath())["Device"][0]["DPIStages"]["StageDPIs"][n];
    }

    // Clicks the DPI colour button of stage 2 and runs act in the palette; returns whether
    // the palette was there (and left by act).
    bool WithPalette(const std::function<void(CColorSelectWnd&, UiTestDriver&)>& act) {
        // The hook is armed before the click because the click only returns once the palette is
        // gone, as the IsOpen check after it expects. The result is false when the palette never
        // appeared or the hook timed out.
        auto drive = WhenWindowShown(QStringLiteral("ColorSelectWnd"), [&act](CWindowWnd& w) {
            auto& wnd = dynamic_cast<CColorSelectWnd&>(w);
            UiTestDriver ui(wnd.GetPaintManager());
            act(wnd, ui);
        });
        EXPECT_TRUE(UiTestDriver(Pm()).Click(QStringLiteral("DPI_color_option_2")));
        EXPECT_FALSE(window->Palette().IsOpen());
        return drive->shown && !drive->timedOut;
    }

    // The control whose background colour and image the skin choices change.
    CControlUI* Root() { return Find("root"); }
    // Returns null, with a failed expectation, when the click leaves no frame open.
    CSkinFrame* OpenFrame() {
        EXPECT_TRUE(UiTestDriver(Pm()).Click(QStringLiteral("skinbtn")));
        CSkinFrame* frame = window->Skin().Frame();
        EXPECT_NE(frame, nullptr);
        return frame;
    }
    // The n-th control of that name in the frame.
    static bool ClickNth(CSkinFrame* frame, const char* name, int n) {
        // Every control in the frame with that object name, in the order findChildren returns
        // them. An n past the end returns false instead of indexing out of range.
        const QList<CControlUI*> all =
            frame->GetHWND()->findChildren<CControlUI*>(QString::fromLatin1(name));
        if (n >= all.size())
            return false;
        CControlUI* target = all[n];
        // The driver's lookup ignores the name and always yields the chosen control, so the empty
        // name still clicks it.
        return UiTestDriver([target](const QString&) { return target; }).Click(QString());
    }
    // Reads from the skin settings file on disk on every call, under the SKINIMAGE section.
    QString Stored(const char* key) {
        return IniFile(SkinSettings::Path())
            .Value(QStringLiteral("SKINIMAGE"), QString::fromLatin1(key));
    }
    // Closes the window and opens a new one on the same folders, as a restart does.
    void Restart() {
        // The old window is destroyed and released before the new one opens. The pending quit is
        // cleared in between, so it cannot end the new window's loops.
        window->DestroyWindow();
        window.reset();
        testsupport::ClearPendingQuit();
        OpenWindow();
    }

    // Set only by OpenWithMouse; stays null in tests that open the window without a mouse.
    MousePage* mouse = nullptr;
};

TEST_F(MainWndSkin, StageColourIsPickedInThePaletteAndReachesTheMouse) {
    OpenWithMouse();
    // The palette must open on this colour, both in its own value and in its preview button.
    const DWORD before = Find("DPI_color_option_2")->GetBkColor();
    const bool shown = WithPalette([before](CColorSelectWnd& wnd, UiTestDriver& ui) {
        EXPECT_EQ(wnd.GetColour(), before);
        EXPECT_EQ(ui.Find(QStringLiteral("color_show_btn"))->GetBkColor(), before);
        const std::pair<const char*, const char*> channels[] = {
            {"color_edit_r", "18"}, {"color_edit_g", "52"}, {"color_edit_b", "86"}};
        // Each box loses focus after its text is replaced, so its value is taken before okbtn is
        // clicked.
        for (const auto& [box, value] : channels) {
            EXPECT_TRUE(ui.ReplaceText(QString::fromLatin1(box), QString::fromLatin1(value)));
            EXPECT_TRUE(ui.FocusOut(QString::fromLatin1(box)));
        }
        ui.Click(QStringLiteral("okbtn"));
    });
    ASSERT_TRUE(shown);
    // 18, 52 and 86 are 0x12, 0x34 and 0x56: the mouse gets the bytes 12 34 56, and the button
    // shows them with full alpha as 0xFF123456.
    EXPECT_EQ(DeviceBytes(kStageColourByte, 3), "123456");
    EXPECT_EQ(Find("DPI_color_option_2")->GetBkColor(), 0xFF123456u);
    EXPECT_EQ(FileStage(2)["StageColorR"].asInt(), 18);
    EXPECT_EQ(FileStage(2)["StageColorG"].asInt(), 52);
    EXPECT_EQ(FileStage(2)["StageColorB"].asInt(), 86);
}

// Both ways of closing are checked against the whole 80-byte block, the stored stage and the
// button colour captured before the palette was opened.
TEST_F(MainWndSkin, ClosingThePaletteChangesNothingAndTheProgramRunsOn) {
    OpenWithMouse();
    const std::string device = DeviceBytes(0, 80);
    const Json::Value stage = FileStage(2);
    const DWORD button = Find("DPI_color_option_2")->GetBkColor();
    const struct {
        const char* how;
        std::function<void(CColorSelectWnd&, UiTestDriver&)> close;
    } cases[] = {
        {"closebtn",
         [](CColorSelectWnd&, UiTestDriver& ui) { ui.Click(QStringLiteral("closebtn")); }},
        {"window manager",
         [](CColorSelectWnd& wnd, UiTestDriver&) { UiTestDriver::CloseWindow(wnd.GetHWND()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The palette runs from inside a loop that a 100 ms timer ends with exit code 7. If
        // closing the palette had quit the running loop, exec would return 0 and the message below
        // would show.
        QEventLoop program;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = WithPalette([&c](CColorSelectWnd& wnd, UiTestDriver& ui) {
                // A colour is chosen first, so closing without okbtn has a change it could wrongly
                // keep.
                ui.Select(QStringLiteral("color_option_7"));
                c.close(wnd, ui);
            });
            QTimer::singleShot(100, &program, [&program] { program.exit(7); });
        });
        EXPECT_EQ(program.exec(), 7) << "the program's loop ended";
        EXPECT_TRUE(shown);
        EXPECT_TRUE(window->IsWindow());
        EXPECT_EQ(DeviceBytes(0, 80), device);
        EXPECT_EQ(FileStage(2), stage);
        EXPECT_EQ(Find("DPI_color_option_2")->GetBkColor(), button);
    }
}

TEST_F(MainWndSkin, FrameOpensUnderTheSkinButtonAndClosesOnAClickOutside) {
    OpenWindow();
    CControlUI* button = Find("skinbtn");
    ASSERT_TRUE(button && button->IsVisible());
    CSkinFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    QWidget* host = frame->GetHWND();
    EXPECT_TRUE(host->isVisible());
    // The button's bottom-right corner in screen coordinates. The frame's top-right corner must
    // sit exactly there, so the frame opens under the button and extends to the left.
    const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
    EXPECT_EQ(host->geometry().topLeft() + QPoint(host->width(), 0), corner);

    // A second click opens a new frame in place of the first.
    CSkinFrame* second = OpenFrame();
    UiTestDriver::ProcessEvents();
    EXPECT_NE(second, nullptr);
    EXPECT_TRUE(window->Skin().FrameOpen());

    // A press on the main window's status bar, as the window system delivers it.
    QWindow* main = window->GetHWND()->windowHandle();
    ASSERT_NE(main, nullptr);
    QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier,
                      window->GetHWND()->rect().bottomLeft() + QPoint(40, -10));
    EXPECT_TRUE(WaitFor([this] { return !window->Skin().FrameOpen(); }, 1000));
}

TEST_F(MainWndSkin, ChoicesShowOnTheWindowAndAreStored) {
    OpenWindow();
    CSkinFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);

    // The fifth image button. The background image replaces the colour (0), and FLAGS and IMAGE
    // are written to the file at once.
    ASSERT_TRUE(ClickNth(frame, "skin_image_btn", 4));
    EXPECT_EQ(Root()->GetBkColor(), 0u);
    EXPECT_EQ(Root()->GetBkImage(), QStringLiteral("common/bg_hexgrid.png"));
    EXPECT_EQ(Stored("FLAGS"), QStringLiteral("1"));
    EXPECT_EQ(Stored("IMAGE"), QStringLiteral("common/bg_hexgrid.png"));

    // Switches the frame to its colour tab. Picking a colour clears the image but leaves FLAGS at
    // 1, and stores the colour as eight hex digits: FF2F6FD6.
    ASSERT_TRUE(UiTestDriver(frame->GetPaintManager()).Click(QStringLiteral("skin_color")));
    ASSERT_TRUE(ClickNth(frame, "skin_color_btn", 13));
    EXPECT_EQ(Root()->GetBkColor(), 0xFF2F6FD6u);
    EXPECT_TRUE(Root()->GetBkImage().isEmpty());
    EXPECT_EQ(Stored("FLAGS"), QStringLiteral("1")); // the picture's keys stay
    EXPECT_EQ(Stored("COLOR"), QStringLiteral("FF2F6FD6"));
    // After the restart, the colour comes back from the stored settings alone.
    Restart();
    EXPECT_EQ(Root()->GetBkColor(), 0xFF2F6FD6u);
    EXPECT_TRUE(Root()->GetBkImage().isEmpty());

    frame = OpenFrame();
    // Reset shows the default background and stores it with FLAGS 0. Picking the first image and
    // restarting then shows that a plain choice is stored as well.
    ASSERT_TRUE(UiTestDriver(frame->GetPaintManager()).Click(QStringLiteral("skin_reset")));
    EXPECT_EQ(Root()->GetBkColor(), 0u);
    EXPECT_EQ(Root()->GetBkImage(), QStringLiteral("common/background.png"));
    EXPECT_EQ(Stored("FLAGS"), QStringLiteral("0"));
    EXPECT_EQ(Stored("IMAGE"), QStringLiteral("common/background.png"));
    ASSERT_TRUE(ClickNth(frame, "skin_image_btn", 0));
    Restart();
    EXPECT_EQ(Root()->GetBkImage(), QStringLiteral("common/bg_aurora.png"));
}

TEST_F(MainWndSkin, OwnPictureShowsAtOnceAndAfterARestart) {
    QTemporaryDir pictures;
    const QString source = pictures.filePath(QStringLiteral("mine.png"));
    // A solid 800 by 512 picture, so any pixel, here (10, 10), can be compared with the fill
    // colour.
    QImage image(800, 512, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x90, 0x40));
    ASSERT_TRUE(image.save(source, "PNG"));
    CSkinFrame::SetFileDialog([source](QWidget*) { return source; });

    OpenWindow();
    CSkinFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(UiTestDriver(frame->GetPaintManager()).Click(QStringLiteral("skin_Custom")));
    // The frame gives way to the file dialog; the picture follows.
    ASSERT_TRUE(WaitFor(
        [this] {
            return !Root()->GetBkImage().isEmpty() &&
                   Root()->GetBkImage() != QStringLiteral("common/background.png");
        },
        2000));
    EXPECT_FALSE(window->Skin().FrameOpen());
    const QString shown = Root()->GetBkImage();
    // What is shown is a copy inside the application data folder, not the chosen file.
    EXPECT_TRUE(shown.startsWith(ApplicationDataFolder()));
    EXPECT_EQ(QImage(shown).pixelColor(10, 10), QColor(0x20, 0x90, 0x40));
    EXPECT_EQ(Root()->GetBkColor(), 0u);

    // Deleting the source proves that the restart loads the copy.
    QFile::remove(source); // the copy is what is kept
    Restart();
    EXPECT_EQ(Root()->GetBkImage(), shown);
}

TEST_F(MainWndSkin, PictureThatCannotBeShownIsRefusedWithAMessage) {
    QTemporaryDir pictures;
    // A text file with a picture's suffix, so the refusal has to come from reading the content.
    const QString text = pictures.filePath(QStringLiteral("x.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture\n");
    file.close();
    CSkinFrame::SetFileDialog([text](QWidget*) { return text; });

    OpenWindow();
    const QString before = Root()->GetBkImage();
    // Missing settings read as an empty array both here and after the attempt, so the comparison
    // also holds when no file exists.
    const QByteArray settings = [] {
        QFile f(SkinSettings::Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QString message;
    // The message box's hook records its text and confirms it, so the test never blocks on the
    // box.
    auto drive = WhenWindowShown(QStringLiteral("MsgWnd"), [&message](CWindowWnd& box) {
        UiTestDriver ui(box.GetPaintManager());
        message = ui.Find(QStringLiteral("MessageText"))->GetText();
        ui.Click(QStringLiteral("confirm_btn"));
    });
    CSkinFrame* frame = OpenFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(UiTestDriver(frame->GetPaintManager()).Click(QStringLiteral("skin_Custom")));
    ASSERT_TRUE(WaitFor([&drive] { return drive->shown; }, 3000));
    UiTestDriver::ProcessEvents();
    EXPECT_FALSE(drive->timedOut);
    EXPECT_EQ(message,
              CResourceManager::GetInstance()->GetText(QStringLiteral("skin_custom_not_picture")));
    // A non-empty text ensures that the equality above is not two missing texts matching.
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Root()->GetBkImage(), before);
    QFile after(SkinSettings::Path());
    EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), settings);
}

} // namespace
} // namespace mainwndtest
