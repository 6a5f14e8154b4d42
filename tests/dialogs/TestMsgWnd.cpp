// The message box with the shipped skin: texts, DPI, button layouts, modal
// results and DPI changes. ShowMessage blocks, so each test drives the open
// box from a timer that runs inside its modal loop.

#include "dialogs/CMsgWnd.h"
#include "uikit/CControlUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/UiTestDriver.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Skin folder in the source tree, made by joining the build-time TIVREL_SOURCE_DIR literal with
// "/skin"; the fixture loads the box's resources from it and the language test reads its language
// files.
const QString kSkinDir = QStringLiteral(TIVREL_SOURCE_DIR "/skin");

// Switches the "tivrel" category on and keeps its lines while alive.
class DebugCapture {
public:
    // The list is static and shared by every capture, so it is cleared first and a line left from
    // an earlier case cannot count; the handler in force before is kept for the destructor.
    DebugCapture() {
        s_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=true"));
        m_previous = qInstallMessageHandler(&Handle);
    }
    // The old handler is put back before the category is switched off; the filter is set to false
    // rather than to whatever rules held before the capture.
    ~DebugCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=false"));
    }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    // Static because Handle is a plain function pointer with no object to write into; the tests
    // read it while the capture is still alive.
    static const QStringList& Lines() { return s_lines; }

private:
    // Keeps messages of any type whose category is exactly "tivrel"; every other message, and one
    // with no category, is dropped here rather than passed on to the previous handler.
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (context.category && qstrcmp(context.category, "tivrel") == 0)
            s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The shown message box, if any.
CMsgWnd* FindBox() {
    // Takes the first visible top-level widget named "MsgWnd" that FromHWND maps back to a
    // CMsgWnd; a hidden or closed box is not returned, which lets a test check that the box has
    // gone.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("MsgWnd") && w->isVisible()) {
            if (auto* box = dynamic_cast<CMsgWnd*>(CWindowWnd::FromHWND(w)))
                return box;
        }
    }
    return nullptr;
}

// Outcome of one WhenShown: shown is set once act has run on a found box, timedOut once the
// two-second guard had to close it.
struct Drive {
    bool shown = false;
    bool timedOut = false;
};

// Runs act on the box once it is up. A box that act leaves open is closed
// after two seconds and reported, so that a broken button never hangs the test.
std::shared_ptr<Drive> WhenShown(std::function<void(CMsgWnd&)> act, int tries = 300) {
    // Shared so that the test can still read the outcome after WhenShown returns, while the timer
    // callbacks that fill it in run later, inside ShowMessage.
    auto drive = std::make_shared<Drive>();
    // The function holds a pointer to itself so each retry can schedule the next; it is cleared on
    // both ways out, a found box or the last failed try.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [drive, act = std::move(act), attempt](int left) {
        // Polls every 10 ms; with the default 300 tries that is about three seconds, after which
        // it gives up and shown stays false.
        CMsgWnd* box = FindBox();
        if (!box) {
            if (left > 0)
                QTimer::singleShot(10, [attempt, left] { (*attempt)(left - 1); });
            else
                *attempt = nullptr;
            return;
        }
        drive->shown = true;
        // A QPointer, so the guard below sees null if the widget has been deleted by the time it
        // fires.
        QPointer<QWidget> host = box->GetHWND();
        act(*box);
        // Two seconds after act, a host that still maps to a window is closed with
        // MSG_RESULT_CANCEL, so ShowMessage returns and the test can report timedOut.
        QTimer::singleShot(2000, [drive, host] {
            if (CWindowWnd* open = host ? CWindowWnd::FromHWND(host) : nullptr) {
                drive->timedOut = true;
                open->Close(MSG_RESULT_CANCEL);
            }
        });
        *attempt = nullptr; // break the self-reference
    };
    // Zero delay, so the first look happens once the caller has entered ShowMessage and its modal
    // loop is running timers.
    QTimer::singleShot(0, [attempt, tries] { (*attempt)(tries); });
    return drive;
}

QString TextOf(CMsgWnd& box, const QString& name) {
    CControlUI* c = box.GetPaintManager()->FindControl(name);
    // A missing control gives a text naming it, such as "<missing MessageTitle>", so the failed
    // comparison shows which control was absent.
    return c ? c->GetText() : QStringLiteral("<missing %1>").arg(name);
}

bool Click(CMsgWnd& box, const QString& name) {
    // Callers ignore the result; a click that does nothing leaves the box open, and the two-second
    // guard in WhenShown then closes it and reports it.
    return UiTestDriver(box.GetPaintManager()).Click(name);
}

// Keys reach the active window only, as on a desktop.
void PressKey(CMsgWnd& box, Qt::Key key) {
    // Activation is requested and waited for; if the window never becomes active the expectation
    // fails, but the key is still sent.
    box.GetHWND()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(box.GetHWND()));
    QTest::keyClick(box.GetHWND(), key);
}

class MsgWnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Resources are released before loading so nothing stays from an earlier test, such as the
        // empty skin folder used by MsgWndSkin; a failed load stops the test in SetUp.
        CPaintManagerUI::SetResourcePath(kSkinDir);
        CResourceManager* res = CResourceManager::GetInstance();
        res->Release();
        ASSERT_TRUE(res->LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(res->LoadLanguage(QStringLiteral("lan_en.xml")));
    }
    void TearDown() override {
        CResourceManager::GetInstance()->Release();
        // Runs pending events once the resources are released, before the next test starts.
        UiTestDriver::ProcessEvents();
    }

    // What an untouched box shows in a label.
    static QString SkinText(const QString& name) {
        // Built with Create rather than ShowMessage, so the labels keep what the layout gives
        // them; the box is never shown and is read at once.
        auto* box = new CMsgWnd;
        box->Create(nullptr, QStringLiteral("msgwnd"), UI_WNDSTYLE_DIALOG, WS_EX_TOOLWINDOW);
        const QString text = TextOf(*box, name);
        box->DestroyWindow(); // deletes the box
        return text;
    }
};

TEST_F(MsgWnd, TitleAndTextFollowTheirRules) {
    const QString skinTitle = SkinText(QStringLiteral("MessageTitle"));
    const QString skinText = SkinText(QStringLiteral("MessageText"));
    // Only the title's skin text is pinned; the skin's message text is compared with itself alone,
    // in the first case.
    EXPECT_EQ(skinTitle, QStringLiteral("Notice"));

    // resourceText true makes ShowMessage treat text as a language key, false shows it as given,
    // as the third and fourth cases show with the same key.
    const struct {
        const char* what;
        QString title;
        QString text;
        bool resourceText;
        QString shownTitle;
        QString shownText;
    } cases[] = {
        {"empty title and text keep the skin's", {}, {}, true, skinTitle, skinText},
        {"title is set",
         QStringLiteral("Profiles"),
         {},
         false,
         QStringLiteral("Profiles"),
         skinText},
        {"text key is translated",
         {},
         QStringLiteral("message_text_22"),
         true,
         skinTitle,
         QStringLiteral("Restore the factory settings?")},
        {"finished text is shown as it is",
         {},
         QStringLiteral("message_text_22"),
         false,
         skinTitle,
         QStringLiteral("message_text_22")},
        {"formatted text", QStringLiteral("Macros"), QStringLiteral("Remove 3 actions."), false,
         QStringLiteral("Macros"), QStringLiteral("Remove 3 actions.")},
    };
    for (const auto& c : cases) {
        QString title, text;
        auto drive = WhenShown([&](CMsgWnd& box) {
            title = TextOf(box, QStringLiteral("MessageTitle"));
            text = TextOf(box, QStringLiteral("MessageText"));
            Click(box, QStringLiteral("confirm_btn"));
        });
        // Each case opens its own box at 96 DPI with the notice layout and the drive answers with
        // confirm_btn, so every case expects MSG_RESULT_CONFIRM.
        EXPECT_EQ(ShowMessage(nullptr, c.title, c.text, 96, c.resourceText, MSG_BUTTONS_NOTICE),
                  MSG_RESULT_CONFIRM)
            << c.what;
        EXPECT_TRUE(drive->shown && !drive->timedOut) << c.what;
        EXPECT_EQ(title, c.shownTitle) << c.what;
        EXPECT_EQ(text, c.shownText) << c.what;
    }
}

TEST_F(MsgWnd, DpiIsSetOrFallsBackTo96WithDebugLine) {
    // 96, 144 and 48 are taken as given; 100, 0 and -1 fall back to 96 and leave the "MSG_WND DPI
    // SET ERROR" line.
    const struct {
        int dpi;
        int shown;
        bool error;
    } cases[] = {{96, 96, false}, {144, 144, false}, {48, 48, false},
                 {100, 96, true}, {0, 96, true},     {-1, 96, true}};
    for (const auto& c : cases) {
        // A new capture per case clears the lines, so the error line of one case cannot make the
        // next one pass.
        DebugCapture capture;
        int windowDpi = 0, managerDpi = 0;
        QSize size;
        auto drive = WhenShown([&](CMsgWnd& box) {
            windowDpi = box.GetDPI();
            managerDpi = box.GetPaintManager()->GetDPI();
            size = box.GetHWND()->size();
            Click(box, QStringLiteral("confirm_btn"));
        });
        ShowMessage(nullptr, {}, QStringLiteral("message_text_6"), c.dpi, true, MSG_BUTTONS_NOTICE);
        EXPECT_TRUE(drive->shown) << c.dpi;
        EXPECT_EQ(windowDpi, c.shown) << c.dpi;
        EXPECT_EQ(managerDpi, c.shown) << c.dpi;
        // The 420x220 window scales with the DPI: 144 gives 630x330, 48 gives 210x110, and every
        // fallback case expects 420x220.
        EXPECT_EQ(size, QSize(420, 220) * c.shown / 96) << c.dpi;
        EXPECT_EQ(DebugCapture::Lines().contains(QStringLiteral("MSG_WND DPI SET ERROR")), c.error)
            << c.dpi;
    }
}

TEST_F(MsgWnd, OnlyConfirmAnswersYes) {
    // Only confirm_btn and Return answer MSG_RESULT_CONFIRM; the cancel button, the close button,
    // a close by the desktop and Escape all give MSG_RESULT_CANCEL.
    const struct {
        const char* what;
        std::function<void(CMsgWnd&)> act;
        UINT expected;
    } cases[] = {
        {"confirm_btn", [](CMsgWnd& b) { Click(b, QStringLiteral("confirm_btn")); },
         MSG_RESULT_CONFIRM},
        {"cancel_btn", [](CMsgWnd& b) { Click(b, QStringLiteral("cancel_btn")); },
         MSG_RESULT_CANCEL},
        {"closebtn", [](CMsgWnd& b) { Click(b, QStringLiteral("closebtn")); }, MSG_RESULT_CANCEL},
        {"window closed by the desktop", [](CMsgWnd& b) { b.GetHWND()->close(); },
         MSG_RESULT_CANCEL},
        {"Escape", [](CMsgWnd& b) { PressKey(b, Qt::Key_Escape); }, MSG_RESULT_CANCEL},
        {"Return", [](CMsgWnd& b) { PressKey(b, Qt::Key_Return); }, MSG_RESULT_CONFIRM},
    };
    for (const auto& c : cases) {
        auto drive = WhenShown(c.act);
        EXPECT_EQ(ShowMessage(nullptr, {}, QStringLiteral("message_text_29"), 96, true,
                              MSG_BUTTONS_QUESTION),
                  c.expected)
            << c.what;
        EXPECT_TRUE(drive->shown && !drive->timedOut) << c.what;
        // Once ShowMessage has returned no visible box may remain, whichever way it was answered.
        EXPECT_EQ(FindBox(), nullptr) << c.what;
    }
}

TEST_F(MsgWnd, ButtonLayouts) {
    // The notice layout hides cancel, the question layout shows it, and 7, a value that is
    // neither, is expected to show it too; confirm is expected in all three.
    const struct {
        int layout;
        bool cancelShown;
    } cases[] = {{MSG_BUTTONS_NOTICE, false}, {MSG_BUTTONS_QUESTION, true}, {7, true}};
    for (const auto& c : cases) {
        bool confirmShown = false, cancelShown = false;
        auto drive = WhenShown([&](CMsgWnd& box) {
            CPaintManagerUI* pm = box.GetPaintManager();
            confirmShown = pm->FindControl(QStringLiteral("confirm_btn"))->isVisible();
            cancelShown = pm->FindControl(QStringLiteral("cancel_btn"))->isVisible();
            Click(box, QStringLiteral("confirm_btn"));
        });
        ShowMessage(nullptr, {}, {}, 96, true, c.layout);
        EXPECT_TRUE(drive->shown) << c.layout;
        EXPECT_TRUE(confirmShown) << c.layout;
        EXPECT_EQ(cancelShown, c.cancelShown) << c.layout;
    }
}

TEST_F(MsgWnd, HiddenCancelCannotAnswer) {
    bool stillOpen = false;
    // Clicking the hidden cancel button must not close the notice box; events are processed so
    // that a close it caused would have taken effect before stillOpen is read. If the box stayed
    // open, confirm closes it and ShowMessage returns MSG_RESULT_CONFIRM.
    auto drive = WhenShown([&](CMsgWnd& box) {
        QPointer<QWidget> host = box.GetHWND();
        Click(box, QStringLiteral("cancel_btn"));
        UiTestDriver::ProcessEvents();
        stillOpen = !host.isNull() && host->isVisible();
        if (stillOpen)
            Click(box, QStringLiteral("confirm_btn"));
    });
    EXPECT_EQ(
        ShowMessage(nullptr, {}, QStringLiteral("message_text_5"), 96, true, MSG_BUTTONS_NOTICE),
        MSG_RESULT_CONFIRM);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(drive->timedOut);
}

TEST_F(MsgWnd, CentredOverItsParentAsToolWindow) {
    QWidget parent;
    parent.setGeometry(200, 150, 900, 640);
    parent.show();
    QRect box;
    QString caption;
    bool tool = false, modal = false;
    QWidget* boxParent = nullptr;
    WhenShown([&](CMsgWnd& b) {
        box = b.GetHWND()->frameGeometry();
        caption = b.GetHWND()->windowTitle();
        tool = b.GetHWND()->windowFlags().testFlag(Qt::Tool);
        modal = b.GetHWND()->isModal();
        boxParent = b.GetHWND()->parentWidget();
        Click(b, QStringLiteral("closebtn"));
    });
    // Closed through closebtn, so the answer is MSG_RESULT_CANCEL; the checks below use what the
    // drive read while the box was up.
    EXPECT_EQ(ShowMessage(&parent, {}, {}, 96, true, MSG_BUTTONS_QUESTION), MSG_RESULT_CANCEL);
    // At most one pixel apart, which allows for rounding when the two sizes differ by an odd
    // amount.
    EXPECT_LE((box.center() - parent.frameGeometry().center()).manhattanLength(), 1);
    EXPECT_EQ(caption, QStringLiteral("Tivrel \u2014 Message"));
    EXPECT_TRUE(tool);
    EXPECT_TRUE(modal);
    EXPECT_EQ(boxParent, &parent);
}

TEST_F(MsgWnd, DpiChangedMessageRescalesAndMoves) {
    auto* box = new CMsgWnd;
    box->Create(nullptr, QStringLiteral("msgwnd"), UI_WNDSTYLE_DIALOG, WS_EX_TOOLWINDOW);
    ASSERT_TRUE(box->IsWindow());
    box->ShowWindow();
    // At 144 DPI a 420x220 box would be 630x330; the box is expected to take this suggested
    // rectangle exactly.
    const QRect suggested(40, 30, 630, 330);
    // The new DPI goes in both halves of the wParam built by MakeLParam, and the lParam points at
    // the suggested rectangle.
    box->SendMessage(WM_DPICHANGED, static_cast<WPARAM>(MakeLParam(144, 144)),
                     reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(box->GetDPI(), 144);
    EXPECT_EQ(box->GetPaintManager()->GetDPI(), 144);
    EXPECT_EQ(box->GetHWND()->geometry(), suggested);
    // Pending events run first so the button's width is read from the rescaled layout.
    UiTestDriver::ProcessEvents();
    EXPECT_EQ(box->GetPaintManager()->FindControl(QStringLiteral("confirm_btn"))->width(), 174);

    {
        DebugCapture capture;
        // No rectangle this time (lParam 0); 110 is not accepted, so the DPI falls back to 96 and
        // the error line is caught while the capture is alive.
        box->SendMessage(WM_DPICHANGED, static_cast<WPARAM>(MakeLParam(110, 110)), 0);
        EXPECT_EQ(box->GetDPI(), 96);
        EXPECT_TRUE(DebugCapture::Lines().contains(QStringLiteral("MSG_WND DPI SET ERROR")));
    }
    // DestroyWindow deletes the box, as in SkinText, so there is no delete here.
    box->DestroyWindow();
}

TEST(MsgWndScreens, DpiFollowsTheScreenDensity) {
    // Cases of DpiForScreenChange(window DPI, old density, new density): 96 moving 96 to 144 gives
    // 144 and 144 moving back gives 96; equal densities keep 120; 96 moving 96 to 110 gives 120,
    // not 110; 192 moving 96 to 192 stays 192; a zero old density keeps 96; 48 moving 96 to 40
    // stays 48.
    const struct {
        int windowDpi;
        qreal from, to;
        int expected;
    } cases[] = {
        {96, 96, 144, 144},  {144, 144, 96, 96}, {120, 96, 96, 120}, {96, 96, 110, 120},
        {192, 96, 192, 192}, {96, 0, 144, 96},   {48, 96, 40, 48},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMsgWnd::DpiForScreenChange(c.windowDpi, c.from, c.to), c.expected)
            << c.windowDpi << " " << c.from << "->" << c.to;
}

TEST(MsgWndSkin, MissingLayoutReturnsAtOnce) {
    QTemporaryDir empty;
    // An empty temporary folder as resource path with resources released, so ShowMessage has no
    // layout and must return MSG_RESULT_CANCEL without leaving a box; the MsgWnd fixture sets the
    // path again in its SetUp.
    CPaintManagerUI::SetResourcePath(empty.path());
    CResourceManager::GetInstance()->Release();
    EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("t"), QStringLiteral("x"), 96, false,
                          MSG_BUTTONS_QUESTION),
              MSG_RESULT_CANCEL);
    EXPECT_EQ(FindBox(), nullptr);
}

// Both languages carry the same message keys, and each file is well formed.
TEST(MsgWndSkin, LanguagesCarryTheSameMessages) {
    // Collects the key attribute of every Text element in document order, expecting each element's
    // trimmed text to be non-empty; readElementText reads on to the element's end.
    auto keys = [](const QString& file) {
        QFile f(kSkinDir + QStringLiteral("/language/") + file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        QXmlStreamReader xml(&f);
        QStringList out;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Text")) {
                const QString key = xml.attributes().value(QLatin1String("key")).toString();
                EXPECT_FALSE(xml.readElementText().trimmed().isEmpty()) << key.toStdString();
                out << key;
            }
        }
        EXPECT_FALSE(xml.hasError())
            << file.toStdString() << ": " << xml.errorString().toStdString();
        return out;
    };
    const QStringList en = keys(QStringLiteral("lan_en_msg.xml"));
    EXPECT_FALSE(en.isEmpty());
    // Compared as ordered lists, so both files need the same keys in the same sequence, not only
    // the same set.
    EXPECT_EQ(en, keys(QStringLiteral("lan_cn_msg.xml")));
}

} // namespace
