// The --ui-script language: what each good line means and why a bad one is refused.

#include "app/UiScript.h"

#include <gtest/gtest.h>

namespace {

using tivrel::uiscript::Command;
using tivrel::uiscript::Key;
using tivrel::uiscript::ParseLine;
using tivrel::uiscript::ParseScript;
using tivrel::uiscript::Step;

// Each row is one accepted line and the Step it must give; name, text and number default to empty,
// empty and 0 when a command does not use them. For example, "pick device_profile_combo 1" puts
// the index in number, and "drag balance_slider -20" shows that drag, unlike pick, accepts a
// negative value.
TEST(UiScriptParse, GoodLines) {
    // number carries whichever integer the command takes: the pick index, the drag value or the
    // wait milliseconds. key matters only for the key rows; the other rows fill it with Return.
    const struct {
        const char* line;
        Command command;
        const char* name;
        const char* text;
        int number;
        Key key;
    } cases[] = {
        {"click system_Op_tab", Command::Click, "system_Op_tab", "", 0, Key::Return},
        {"  select\tDPI_option_1  ", Command::Select, "DPI_option_1", "", 0, Key::Return},
        // The text is taken as written after the one blank, inner and outer spaces kept.
        {"type device_name_edit My  mouse ", Command::Type, "device_name_edit", "My  mouse ", 0,
         Key::Return},
        {"type DPI_edit_2", Command::Type, "DPI_edit_2", "", 0, Key::Return},
        {"type DPI_edit_2 ", Command::Type, "DPI_edit_2", "", 0, Key::Return},
        {"key DPI_edit_2 Return", Command::Key, "DPI_edit_2", "", 0, Key::Return},
        {"key confirm_btn Escape", Command::Key, "confirm_btn", "", 0, Key::Escape},
        {"key DPI_edit_2 Tab", Command::Key, "DPI_edit_2", "", 0, Key::Tab},
        {"focusout DPI_edit_2", Command::FocusOut, "DPI_edit_2", "", 0, Key::Return},
        {"pick device_profile_combo 1", Command::Pick, "device_profile_combo", "", 1, Key::Return},
        {"pickdata rate_combo 1000 Hz", Command::PickData, "rate_combo", "1000 Hz", 0, Key::Return},
        {"drag DPI_slider_2 1650", Command::Drag, "DPI_slider_2", "", 1650, Key::Return},
        {"drag balance_slider -20", Command::Drag, "balance_slider", "", -20, Key::Return},
        {"menu about_menu", Command::Menu, "about_menu", "", 0, Key::Return},
        {"close", Command::Close, "", "", 0, Key::Return},
        {"openmenu", Command::OpenMenu, "", "", 0, Key::Return},
        {"wait 0", Command::Wait, "", "", 0, Key::Return},
        {"wait 600000", Command::Wait, "", "", 600000, Key::Return},
        {"waitfor confirm_btn", Command::WaitFor, "confirm_btn", "", 0, Key::Return},
        {"waitfile /tmp/walk done", Command::WaitFile, "", "/tmp/walk done", 0, Key::Return},
        {"screenshot /tmp/a picture.png\r", Command::Screenshot, "", "/tmp/a picture.png", 0,
         Key::Return},
        {"quit", Command::Quit, "", "", 0, Key::Return},
    };
    for (const auto& c : cases) {
        QString error;
        const std::optional<Step> step = ParseLine(QString::fromUtf8(c.line), 7, &error);
        // ASSERT rather than EXPECT, because the checks below dereference step and would be
        // invalid on a refused line.
        ASSERT_TRUE(step.has_value()) << c.line << ": " << error.toStdString();
        EXPECT_EQ(step->line, 7);
        EXPECT_EQ(step->command, c.command) << c.line;
        EXPECT_EQ(step->name, QString::fromUtf8(c.name)) << c.line;
        EXPECT_EQ(step->text, QString::fromUtf8(c.text)) << c.line;
        EXPECT_EQ(step->number, c.number) << c.line;
        // The key field is compared only for Command::Key, so the test leaves open what the parser
        // stores there for other commands.
        if (c.command == Command::Key) {
            EXPECT_EQ(step->key, c.key) << c.line;
        }
        // A good line must leave the error string untouched, not just return a value.
        EXPECT_TRUE(error.isEmpty()) << c.line;
    }
}

// Each row is a refused line and a fragment its message must contain. The rows show that command
// names and key names are case-sensitive and that extra words are refused. They also show that
// pick needs a non-negative whole number, drag an integer, and wait a value from 0 to 600000.
TEST(UiScriptParse, BadLinesSayWhy) {
    const struct {
        const char* line;
        // Matched as a substring, so the full message may carry more context around it.
        const char* why; // a part of the message
    } cases[] = {
        {"clik system_Op_tab", "unknown command \"clik\""},
        {"Click system_Op_tab", "unknown command \"Click\""},
        {"click", "click: missing NAME"},
        {"click a b", "click: unexpected \"b\""},
        {"select", "select: missing NAME"},
        {"type", "type: missing NAME"},
        {"key DPI_edit_2", "key: missing KEY"},
        {"key DPI_edit_2 Enter", "\"Enter\" is not Return, Escape or Tab"},
        {"key DPI_edit_2 return", "\"return\" is not Return, Escape or Tab"},
        {"key DPI_edit_2 Tab Tab", "key: unexpected \"Tab\""},
        {"focusout", "focusout: missing NAME"},
        {"pick combo", "pick: missing INDEX"},
        {"pick combo -1", "pick: INDEX \"-1\" is not a whole number"},
        {"pick combo two", "pick: INDEX \"two\" is not a whole number"},
        {"pick combo 1 2", "pick: unexpected \"2\""},
        {"pickdata combo", "pickdata: missing USERDATA"},
        {"pickdata", "pickdata: missing NAME"},
        {"drag DPI_slider_2", "drag: missing VALUE"},
        {"drag DPI_slider_2 16.5", "drag: VALUE \"16.5\" is not a number"},
        {"menu", "menu: missing ITEM"},
        {"close now", "close: unexpected \"now\""},
        {"wait", "wait: MS must be a number from 0 to 600000"},
        {"wait -1", "wait: MS must be a number"},
        {"wait 600001", "wait: MS must be a number"},
        {"wait 1s", "wait: MS must be a number"},
        {"wait 10 20", "wait: unexpected \"20\""},
        {"waitfor", "waitfor: missing NAME"},
        {"waitfile ", "waitfile: missing PATH"},
        {"screenshot", "screenshot: missing PATH"},
        {"screenshot   ", "screenshot: missing PATH"},
        {"quit now", "quit: unexpected \"now\""},
    };
    for (const auto& c : cases) {
        QString error;
        // The result must be empty, and the reason must be written through the error pointer.
        EXPECT_FALSE(ParseLine(QString::fromUtf8(c.line), 1, &error).has_value()) << c.line;
        // contains, not equality: "wait -1" only has to mention "wait: MS must be a number", while
        // the bare "wait" is checked for the full range text.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.why)))
            << c.line << " -> " << error.toStdString();
    }
}

TEST(UiScriptParse, ScriptSkipsBlankAndCommentLinesAndStopsAtTheFirstBadOne) {
    const tivrel::uiscript::Script good =
        ParseScript(QStringLiteral("# the performance tab\r\n\r\nclick system_Op_tab\n   \n  # "
                                   "stage 2\ndrag DPI_slider_2 1650\nquit"));
    ASSERT_TRUE(good.ok()) << good.error.toStdString();
    ASSERT_EQ(good.steps.size(), 3u);
    EXPECT_EQ(good.steps[0].line, 3);
    // source keeps the line's text without its "\r\n" ending.
    EXPECT_EQ(good.steps[0].source, QStringLiteral("click system_Op_tab"));
    EXPECT_EQ(good.steps[1].line, 6);
    EXPECT_EQ(good.steps[2].line, 7);
    EXPECT_EQ(good.steps[2].command, Command::Quit);

    const tivrel::uiscript::Script bad = ParseScript(QStringLiteral("click a\n\nwait x\nclik b\n"));
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.errorLine, 3);
    EXPECT_TRUE(bad.error.startsWith(QStringLiteral("wait:"))) << bad.error.toStdString();
    // A failed script keeps no steps, not even the good "click a" before the error, so nothing
    // from it can run.
    EXPECT_TRUE(bad.steps.empty());

    // An empty script is valid and simply has nothing to do.
    const tivrel::uiscript::Script empty = ParseScript(QString());
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.steps.empty());
}

// The keyboard's and mouse's own lines, and the older `key NAME KEY` beside them.
TEST(UiScriptParse, KeyboardAndMouseLines) {
    using tivrel::uiscript::MouseButton;
    // The second and third words choose the form. "key 30 down" is a KeyCode with a code and a
    // direction, while "key 30 Return" and "key down Escape" are the older Key form with "30" or
    // "down" as the control name.
    const struct {
        const char* line;
        Command command;
        int number;
        MouseButton button;
        bool down;
        const char* name; // key NAME KEY: the control
    } cases[] = {
        {"key 30 down", Command::KeyCode, 30, MouseButton::Left, true, ""},
        {"  key\t1 up ", Command::KeyCode, 1, MouseButton::Left, false, ""},
        {"key 255 down", Command::KeyCode, 255, MouseButton::Left, true, ""},
        // A control named by digits keeps the older form.
        {"key 30 Return", Command::Key, 0, MouseButton::Left, false, "30"},
        {"key down Escape", Command::Key, 0, MouseButton::Left, false, "down"},
        {"button left down", Command::Button, 0, MouseButton::Left, true, ""},
        {"button right up", Command::Button, 0, MouseButton::Right, false, ""},
        {"button middle down", Command::Button, 0, MouseButton::Middle, true, ""},
        {"button back up", Command::Button, 0, MouseButton::Back, false, ""},
        {"button forward down", Command::Button, 0, MouseButton::Forward, true, ""},
    };
    for (const auto& c : cases) {
        QString error;
        const std::optional<Step> step = ParseLine(QString::fromUtf8(c.line), 3, &error);
        ASSERT_TRUE(step.has_value()) << c.line << ": " << error.toStdString();
        EXPECT_EQ(step->command, c.command) << c.line;
        EXPECT_EQ(step->name, QString::fromUtf8(c.name)) << c.line;
        // Each field is checked only for the commands that set it: number for KeyCode, button for
        // Button, and down for everything except the older key form.
        if (c.command == Command::KeyCode) {
            EXPECT_EQ(step->number, c.number) << c.line;
        }
        if (c.command == Command::Button) {
            EXPECT_EQ(step->button, c.button) << c.line;
        }
        if (c.command != Command::Key) {
            EXPECT_EQ(step->down, c.down) << c.line;
        }
    }

    // A key code must be a whole number from 1 to 255, and button names are lowercase only. "key
    // DPI_edit_0 down" shows that a trailing down or up forces the code form, so a non-numeric
    // second word is reported as a bad CODE.
    const struct {
        const char* line;
        const char* why;
    } bad[] = {
        {"key 0 down", "key: CODE \"0\" is not a key code from 1 to 255"},
        {"key 256 up", "key: CODE \"256\" is not a key code from 1 to 255"},
        {"key -3 up", "key: CODE \"-3\" is not a key code from 1 to 255"},
        {"key DPI_edit_0 down", "key: CODE \"DPI_edit_0\" is not a key code"},
        {"key 30", "key: missing down or up"},
        {"key 30 sideways", "key: \"sideways\" is not down or up"},
        {"key 30 down now", "key: unexpected \"now\""},
        {"button", "button: missing BUTTON (left, right, middle, back or forward)"},
        {"button Left down", "button: \"Left\" is not left, right, middle, back or forward"},
        {"button left", "button: missing down or up"},
        {"button left click", "button: \"click\" is not down or up"},
        {"button left up twice", "button: unexpected \"twice\""},
    };
    for (const auto& c : bad) {
        QString error;
        EXPECT_FALSE(ParseLine(QString::fromUtf8(c.line), 1, &error).has_value()) << c.line;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.why)))
            << c.line << " -> " << error.toStdString();
    }
    // Checked before anything runs, as every line.
    const tivrel::uiscript::Script script =
        ParseScript(QStringLiteral("key 30 down\nbutton back down\nkey 30 dwn\n"));
    EXPECT_EQ(script.errorLine, 3);
    EXPECT_TRUE(script.steps.empty());
}

} // namespace
