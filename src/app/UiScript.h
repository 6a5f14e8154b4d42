#pragma once

// The language of `tivrel --ui-script FILE`: one command per line, acted out
// on the program's windows by UiScriptRunner. Blank lines and lines starting
// with '#' are skipped.
//
//   click NAME            select NAME           type NAME TEXT
//   key NAME Return|Escape|Tab                  focusout NAME
//   key CODE down|up      button left|right|middle|back|forward down|up
//   pick NAME INDEX       pickdata NAME USERDATA                drag NAME VALUE
//   menu ITEM             close                 wait MS         waitfor NAME
//   screenshot PATH       quit
//
// TEXT is everything after the single space that follows NAME (it may hold
// spaces, or be empty to clear the box); USERDATA and PATH are the rest of
// the line without the surrounding blanks. The two `key` forms are told apart
// by their second argument: down or up (or a first argument that is a number
// without Return, Escape or Tab after it) is a key of the keyboard by its
// Linux key code, as `input key` of the simulator.

#include <QString>

#include <optional>
#include <vector>

namespace tivrel::uiscript {

enum class Command {
    Click,
    Select,
    Type,
    Key,
    FocusOut,
    Pick,
    PickData,
    Drag,
    Menu,
    OpenMenu, // the tray menu, left open
    Close,
    Wait,
    WaitFor,
    WaitFile, // waitfile PATH: until the file exists, so that a test can pace the script
    Screenshot,
    Quit,
    KeyCode, // key CODE down|up: a key of the keyboard
    Button,  // button NAME down|up: a button of the mouse
};

enum class Key { Return, Escape, Tab };
enum class MouseButton { Left, Right, Middle, Back, Forward };

// The key codes `key CODE` takes: the kernel's keyboard keys.
inline constexpr int kMaxKeyCode = 255;

// The longest `wait` accepted: a script that means to wait longer is a mistake.
inline constexpr int kMaxWaitMs = 600000;

struct Step {
    int line = 0; // 1-based line in the file
    Command command = Command::Quit;
    QString name;   // control or menu item
    QString text;   // type: the text; pickdata: the user data; screenshot, waitfile: the path
    int number = 0; // pick: index; drag: value; wait: milliseconds; key CODE: the code
    Key key = Key::Return;
    MouseButton button = MouseButton::Left;
    bool down = false; // key CODE, button: pressed (down) or released (up)
    QString source;    // the line as written, without surrounding blanks
};

// One line; nullopt for a blank or comment line and for a bad one (then error says why).
std::optional<Step> ParseLine(const QString& line, int lineNumber, QString* error);

struct Script {
    std::vector<Step> steps;
    int errorLine = 0; // the first bad line, 0 when every line is good
    QString error;
    bool ok() const { return errorLine == 0; }
};

// The whole file's text; stops at the first bad line.
Script ParseScript(const QString& text);

} // namespace tivrel::uiscript
