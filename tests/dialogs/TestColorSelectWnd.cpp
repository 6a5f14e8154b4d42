// The colour palette with the shipped skin and factory data: channel boxes,
// presets, favourites that survive a restart, the colour file (missing, damaged)
// and the ways the window closes. Choose blocks, so each test drives the open
// window from inside its modal loop.

#include "dialogs/CColorSelectWnd.h"
#include "profile/DataFolders.h"
#include "profile/JsonFile.h"
#include "support/ModalDriver.h"
#include "uikit/CColorPaletteUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/UiTestDriver.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testsupport::WhenWindowShown;

// Factory data in the source tree; it serves as the default data folder and as the reference the
// colour file is compared with.
const QString kDefaultData = QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/");

// Each test gets a new temporary data home, so the colour file starts absent, and reloads the
// shipped skin with its English strings; TearDown clears both overrides and handles pending events
// before the next test.
class ColorSelectWnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        SetDataHomeOverride(dataDir.path());
        SetDefaultDataFolderOverride(kDefaultData);
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin"));
        CResourceManager* res = CResourceManager::GetInstance();
        // Emptied first so that nothing loaded by an earlier test stays in the shared manager.
        res->Release();
        ASSERT_TRUE(res->LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(res->LoadLanguage(QStringLiteral("lan_en.xml")));
    }
    void TearDown() override {
        CResourceManager::GetInstance()->Release();
        SetDataHomeOverride(QString());
        SetDefaultDataFolderOverride(QString());
        UiTestDriver::ProcessEvents();
    }

    // Lies under the overridden data home, so it is the copy a test may write and damage.
    QString ColourFile() const { return ApplicationDataFolder() + ColorOptionFile::kFileName; }

    // Opens the palette at initial, runs act in it; the palette's answer.
    struct Answer {
        // accepted is what Choose returns and colour what it writes through its out pointer; shown
        // and timedOut come from the driver and tell whether the window appeared and whether the
        // driver gave up waiting.
        bool accepted = false;
        DWORD colour = 0;
        bool shown = false;
        bool timedOut = false;
    };
    // The action is registered before Choose because Choose blocks in its modal loop until the
    // window closes; act runs inside that loop and must close the window itself. Choose gets no
    // parent and 96 DPI.
    Answer Run(DWORD initial, const std::function<void(CColorSelectWnd&, UiTestDriver&)>& act) {
        auto drive = WhenWindowShown(QStringLiteral("ColorSelectWnd"), [&act](CWindowWnd& w) {
            // A reference cast, so a shown window of another type throws std::bad_cast instead of
            // running act.
            auto& wnd = dynamic_cast<CColorSelectWnd&>(w);
            UiTestDriver ui(wnd.GetPaintManager());
            act(wnd, ui);
        });
        Answer answer;
        answer.accepted = CColorSelectWnd::Choose(nullptr, 96, initial, &answer.colour);
        answer.shown = drive->shown;
        answer.timedOut = drive->timedOut;
        return answer;
    }

    static COptionUI* Swatch(UiTestDriver& ui, const QString& name) {
        return ui.FindAs<COptionUI>(name);
    }
    // A missing control yields "<missing>", or 0 for the preview, so the comparison fails rather
    // than dereferencing null.
    static QString Text(UiTestDriver& ui, const char* name) {
        CControlUI* c = ui.Find(QString::fromLatin1(name));
        return c ? c->GetText() : QStringLiteral("<missing>");
    }
    static DWORD Preview(UiTestDriver& ui) {
        CControlUI* c = ui.Find(QStringLiteral("color_show_btn"));
        return c ? c->GetBkColor() : 0;
    }

    QTemporaryDir dataDir;
};

TEST_F(ColorSelectWnd, OpensWithTheCallersColourAndItsChannels) {
    // 0xFF0A141E splits into red 0x0A = 10, green 0x14 = 20 and blue 0x1E = 30 under an opaque top
    // byte.
    const Answer answer = Run(0xFF0A141E, [](CColorSelectWnd& wnd, UiTestDriver& ui) {
        EXPECT_EQ(Preview(ui), 0xFF0A141Eu);
        EXPECT_EQ(ui.FindAs<CColorPaletteUI>(QStringLiteral("Pallet"))->GetSelectColor(),
                  0xFF0A141Eu);
        EXPECT_EQ(Text(ui, "color_edit_r"), QStringLiteral("10"));
        EXPECT_EQ(Text(ui, "color_edit_g"), QStringLiteral("20"));
        EXPECT_EQ(Text(ui, "color_edit_b"), QStringLiteral("30"));
        // The callers never offer the colour cycle.
        EXPECT_FALSE(ui.Find(QStringLiteral("7color_layout"))->IsVisible());
        EXPECT_FALSE(ui.Find(QStringLiteral("7color"))->IsEnabled());
        EXPECT_EQ(wnd.GetDPI(), 96);
        // Named for the desktop's window list, not after its layout file.
        EXPECT_EQ(wnd.GetHWND()->windowTitle(), QStringLiteral("Tivrel \u2014 Colour"));
        ui.Click(QStringLiteral("okbtn"));
    });
    EXPECT_TRUE(answer.shown);
    EXPECT_FALSE(answer.timedOut);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.colour, 0xFF0A141Eu);
}

TEST_F(ColorSelectWnd, ChannelBoxesAreLimitedAndAnEmptyBoxIsZero) {
    // Each case opens a new palette on 0xFF102030. Green 300 is clamped to 255, giving 0xFF10FF30.
    // An emptied blue box becomes 0, giving 0xFF102000. Red 99 = 0x63 gives 0xFF632030.
    const struct {
        const char* box;
        const char* typed;
        const char* shown;
        DWORD colour;
    } cases[] = {
        {"color_edit_g", "300", "255", 0xFF10FF30},
        {"color_edit_b", "", "0", 0xFF102000},
        {"color_edit_r", "99", "99", 0xFF632030},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        const Answer answer = Run(0xFF102030, [&c](CColorSelectWnd&, UiTestDriver& ui) {
            const QString box = QString::fromLatin1(c.box);
            EXPECT_TRUE(ui.ReplaceText(box, QString::fromLatin1(c.typed)));
            // Losing focus commits the typed text; the clamp and the new preview colour are
            // checked only after it.
            EXPECT_TRUE(ui.FocusOut(box));
            EXPECT_EQ(Text(ui, c.box), QString::fromLatin1(c.shown));
            EXPECT_EQ(Preview(ui), c.colour);
            ui.Click(QStringLiteral("okbtn"));
        });
        EXPECT_TRUE(answer.accepted);
        EXPECT_EQ(answer.colour, c.colour);
    }
}

TEST_F(ColorSelectWnd, PresetIsChosenAndStoredWithoutLosingTheFilesOtherMembers) {
    Json::Value file = ReadJsonFile(kDefaultData + ColorOptionFile::kFileName);
    // Members the window does not use, at the top level and inside coloroptioninfo, must still be
    // in the file after it stores the preset.
    file["kept"] = "yes";
    file["coloroptioninfo"]["kept_too"] = 7;
    ASSERT_TRUE(WriteJsonFile(ColourFile(), file));
    const Answer answer = Run(0xFF000000, [](CColorSelectWnd& wnd, UiTestDriver& ui) {
        EXPECT_TRUE(ui.Select(QStringLiteral("color_option_13")));
        // The preview follows the swatch colour from the skin; the returned colour must match the
        // stored text FF0000FF, the same value written as eight hex digits.
        const DWORD skinColour = Swatch(ui, QStringLiteral("color_option_13"))->GetBkColor();
        EXPECT_EQ(Preview(ui), skinColour);
        EXPECT_EQ(wnd.PresetIndex(), 13);
        ui.Click(QStringLiteral("okbtn"));
    });
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.colour, 0xFF0000FFu);
    const Json::Value stored = ReadJsonFile(ColourFile());
    EXPECT_EQ(stored["kept"].asString(), "yes");
    EXPECT_EQ(stored["coloroptioninfo"]["kept_too"].asInt(), 7);
    EXPECT_EQ(stored["coloroptioninfo"]["palletDialogcoloroption_selectitem"].asInt(), 13);
    // All 20 presets are written back, with the chosen index stored beside them.
    ASSERT_EQ(stored["coloroptioninfo"]["palletDialogcoloroption"].size(), 20u);
    EXPECT_EQ(stored["coloroptioninfo"]["palletDialogcoloroption"][13]["color"].asString(),
              "FF0000FF");
}

TEST_F(ColorSelectWnd, EmptyFavouriteTakesTheNextColourAndKeepsItAfterARestart) {
    DWORD picked = 0;
    // The first opening only fills favourite 3 and then closes with laterbtn, so the favourite is
    // stored even though the palette is not accepted.
    Run(0xFF000000, [&picked](CColorSelectWnd& wnd, UiTestDriver& ui) {
        // After opening no favourite is the target.
        EXPECT_EQ(wnd.FavouriteIndex(), -1);
        EXPECT_TRUE(ui.Select(QStringLiteral("collect_color_option_3")));
        // With favourite 3 selected as the target, picking a point on the palette writes that
        // colour into it and marks it with user data "1".
        EXPECT_TRUE(ui.PickColor(QStringLiteral("Pallet"), QPoint(120, 60)));
        picked = wnd.GetColour();
        COptionUI* favourite = Swatch(ui, QStringLiteral("collect_color_option_3"));
        EXPECT_EQ(favourite->GetBkColor(), picked);
        EXPECT_EQ(favourite->GetUserData(), QStringLiteral("1"));
        ui.Click(QStringLiteral("laterbtn"));
    });
    // Zero or the empty colour would leave the second opening unable to tell the stored favourite
    // from an empty one.
    ASSERT_NE(picked, 0u);
    ASSERT_NE(picked, ColorOptionFile::kEmptyColour);

    // The next opening (a restart reads the same file).
    const Answer again = Run(0xFF000000, [picked](CColorSelectWnd&, UiTestDriver& ui) {
        COptionUI* favourite = Swatch(ui, QStringLiteral("collect_color_option_3"));
        EXPECT_EQ(favourite->GetBkColor(), picked);
        EXPECT_EQ(favourite->GetUserData(), QStringLiteral("1"));
        COptionUI* other = Swatch(ui, QStringLiteral("collect_color_option_4"));
        EXPECT_EQ(other->GetBkColor(), ColorOptionFile::kEmptyColour);
        EXPECT_NE(other->GetUserData(), QStringLiteral("1"));
        // A filled favourite chosen gives its colour.
        EXPECT_TRUE(ui.Select(QStringLiteral("collect_color_option_3")));
        EXPECT_EQ(Preview(ui), picked);
        ui.Click(QStringLiteral("okbtn"));
    });
    EXPECT_TRUE(again.accepted);
    EXPECT_EQ(again.colour, picked);
}

TEST_F(ColorSelectWnd, WithoutAColourFileTheDefaultIsCopied) {
    ASSERT_FALSE(QFile::exists(ColourFile()));
    // Even a cancelled opening copies the default file unchanged when no colour file exists.
    Run(0xFF000000,
        [](CColorSelectWnd&, UiTestDriver& ui) { ui.Click(QStringLiteral("laterbtn")); });
    ASSERT_TRUE(QFile::exists(ColourFile()));
    EXPECT_EQ(ReadJsonFile(ColourFile()), ReadJsonFile(kDefaultData + ColorOptionFile::kFileName));
}

// A damaged file opens: what is wrong is skipped on its own.
TEST_F(ColorSelectWnd, DamagedColourFileOpensAndKeepsWhatIsRight) {
    // favouriteFourFilled says whether the valid entry 4 is still read when entry 2 is bad.
    // replacedByDefault marks text that is no JSON object at all; such a file is replaced by the
    // default after a copy of it is kept.
    const struct {
        const char* what;
        const char* text;
        bool favouriteFourFilled;
        bool replacedByDefault;
    } cases[] = {
        {"a number as colour", R"({"coloroptioninfo":{"palletDialogcollectcoloroption":[
            {},{},{"color":12345,"UserData":"1"},{},{"color":"FF123456","UserData":"1"}]}})",
         true, false},
        {"a number as user data", R"({"coloroptioninfo":{"palletDialogcollectcoloroption":[
            {},{},{"color":"FF00FF00","UserData":1},{},{"color":"FF123456","UserData":"1"}]}})",
         true, false},
        {"colour text that is no number", R"({"coloroptioninfo":{"palletDialogcollectcoloroption":[
            {},{},{"color":"green","UserData":"1"},{},{"color":"FF123456","UserData":"1"}]}})",
         true, false},
        {"entries not objects", R"({"coloroptioninfo":{"palletDialogcollectcoloroption":[1,2,3,4,5],
            "palletDialogcoloroption_selectitem":"x"}})",
         false, false},
        {"info not an object", R"({"coloroptioninfo":"text"})", false, false},
        {"favourites an object",
         R"({"coloroptioninfo":{"palletDialogcollectcoloroption":{"4":1}}})", false, false},
        {"not an object", R"([1, 2, 3])", false, true},
        {"not JSON", "colour", false, true},
    };
    const QFileInfo colourFile(ColourFile());
    // Counts the kept copies, named after the colour file with a .damaged- suffix; the cases share
    // the folder, so each case compares against the count taken before it.
    const auto keptCopies = [&] {
        return QDir(colourFile.path())
            .entryList({colourFile.fileName() + QStringLiteral(".damaged-*")}, QDir::Files)
            .size();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype copiesBefore = keptCopies();
        QFile file(ColourFile());
        // Truncate removes whatever the previous case or the default copy left in the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        const Answer answer = Run(0xFF000000, [&c](CColorSelectWnd&, UiTestDriver& ui) {
            COptionUI* two = Swatch(ui, QStringLiteral("collect_color_option_2"));
            // Entry 2 is bad or missing in every case, so swatch 2 shows the empty colour.
            EXPECT_EQ(two->GetBkColor(), ColorOptionFile::kEmptyColour);
            COptionUI* four = Swatch(ui, QStringLiteral("collect_color_option_4"));
            EXPECT_EQ(four->GetBkColor(),
                      c.favouriteFourFilled ? 0xFF123456u : ColorOptionFile::kEmptyColour);
            ui.Click(QStringLiteral("laterbtn"));
        });
        EXPECT_TRUE(answer.shown);
        EXPECT_FALSE(answer.accepted);
        if (c.replacedByDefault) {
            EXPECT_EQ(ReadJsonFile(ColourFile()),
                      ReadJsonFile(kDefaultData + ColorOptionFile::kFileName));
        }
        // What could not be read is kept, never overwritten.
        EXPECT_EQ(keptCopies(), copiesBefore + (c.replacedByDefault ? 1 : 0));
    }
}

// Every way of closing cancels the palette, and nothing else: the program's own loop
// runs on.
TEST_F(ColorSelectWnd, ClosingCancelsOnlyThePalette) {
    // Both buttons, the window manager's close and the system close command must each end Choose
    // with a refusal.
    const struct {
        const char* how;
        std::function<void(CColorSelectWnd&, UiTestDriver&)> close;
    } cases[] = {
        {"closebtn",
         [](CColorSelectWnd&, UiTestDriver& ui) { ui.Click(QStringLiteral("closebtn")); }},
        {"laterbtn",
         [](CColorSelectWnd&, UiTestDriver& ui) { ui.Click(QStringLiteral("laterbtn")); }},
        {"window manager",
         [](CColorSelectWnd& wnd, UiTestDriver&) { UiTestDriver::CloseWindow(wnd.GetHWND()); }},
        {"system close command",
         [](CColorSelectWnd& wnd, UiTestDriver&) { wnd.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // program stands for the program's own loop. Run starts from a zero timer inside it, so
        // the palette's modal loop runs nested. exec returning 7 from the 100 ms timer, set after
        // Choose returns, shows that closing the palette did not end the outer loop.
        QEventLoop program;
        Answer answer;
        QTimer::singleShot(0, [&] {
            answer = Run(0xFF00FF00, [&c](CColorSelectWnd& wnd, UiTestDriver& ui) {
                // A colour is picked first: closing must not return it.
                ui.Select(QStringLiteral("color_option_0"));
                c.close(wnd, ui);
            });
            QTimer::singleShot(100, &program, [&program] { program.exit(7); });
        });
        EXPECT_EQ(program.exec(), 7) << "the program's loop ended";
        EXPECT_TRUE(answer.shown);
        // timedOut false shows that the close came from the action, not from the driver giving up.
        EXPECT_FALSE(answer.timedOut);
        EXPECT_FALSE(answer.accepted);
    }
}

} // namespace
