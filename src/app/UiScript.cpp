#include "app/UiScript.h"

#include <QStringList>

#include <array>

namespace tivrel::uiscript {
namespace {

// What follows the command word.
enum class Args {
    None,       // close, quit, openmenu
    Name,       // click NAME
    NameText,   // type NAME TEXT
    NameKey,    // key NAME KEY
    NameNumber, // pick NAME INDEX, drag NAME VALUE
    NameRest,   // pickdata NAME USERDATA
    Number,     // wait MS
    Rest,       // screenshot PATH, waitfile PATH
    Button,     // button NAME down|up
};

struct Form {
    const char* word;
    Command command;
    Args args;
    const char* what; // the argument's name in messages
};

constexpr std::array<Form, 17> kForms = {{
    {"click", Command::Click, Args::Name, "NAME"},
    {"select", Command::Select, Args::Name, "NAME"},
    {"type", Command::Type, Args::NameText, "TEXT"},
    {"key", Command::Key, Args::NameKey, "KEY"},
    {"focusout", Command::FocusOut, Args::Name, "NAME"},
    {"pick", Command::Pick, Args::NameNumber, "INDEX"},
    {"pickdata", Command::PickData, Args::NameRest, "USERDATA"},
    {"drag", Command::Drag, Args::NameNumber, "VALUE"},
    {"menu", Command::Menu, Args::Name, "ITEM"},
    {"openmenu", Command::OpenMenu, Args::None, ""},
    {"close", Command::Close, Args::None, ""},
    {"wait", Command::Wait, Args::Number, "MS"},
    {"waitfor", Command::WaitFor, Args::Name, "NAME"},
    {"waitfile", Command::WaitFile, Args::Rest, "PATH"},
    {"screenshot", Command::Screenshot, Args::Rest, "PATH"},
    {"quit", Command::Quit, Args::None, ""},
    {"button", Command::Button, Args::Button, "BUTTON"},
}};

struct KeyName {
    const char* word;
    Key key;
};
constexpr std::array<KeyName, 3> kKeys = {{
    {"Return", Key::Return},
    {"Escape", Key::Escape},
    {"Tab", Key::Tab},
}};

struct ButtonName {
    const char* word;
    MouseButton button;
};
constexpr std::array<ButtonName, 5> kButtons = {{
    {"left", MouseButton::Left},
    {"right", MouseButton::Right},
    {"middle", MouseButton::Middle},
    {"back", MouseButton::Back},
    {"forward", MouseButton::Forward},
}};

bool IsDirection(const QString& word) {
    return word == QLatin1String("down") || word == QLatin1String("up");
}

bool IsKeyName(const QString& word) {
    for (const KeyName& k : kKeys) {
        if (word == QLatin1String(k.word))
            return true;
    }
    return false;
}

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Takes the next word off rest; rest keeps the blank that ended it.
QString TakeWord(QString& rest) {
    int start = 0;
    while (start < rest.size() && IsBlank(rest[start]))
        ++start;
    int end = start;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    const QString word = rest.mid(start, end - start);
    rest = rest.mid(end);
    return word;
}

bool Fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// The direction word of `key CODE` and `button`, then nothing more.
bool ParseDirection(const QString& word, QString rest, Step& step, QString* error) {
    const QString direction = TakeWord(rest);
    if (direction.isEmpty())
        return Fail(error, QStringLiteral("%1: missing down or up").arg(word));
    if (!IsDirection(direction))
        return Fail(error, QStringLiteral("%1: \"%2\" is not down or up").arg(word, direction));
    step.down = direction == QLatin1String("down");
    const QString extra = rest.trimmed();
    return extra.isEmpty() || Fail(error, QStringLiteral("%1: unexpected \"%2\"").arg(word, extra));
}

// key CODE down|up: the second word says down or up, or the first is a number that no
// Return, Escape or Tab follows (a control may be named by digits).
bool IsKeyCodeForm(const QString& rest) {
    QString words = rest;
    const QString first = TakeWord(words);
    const QString second = TakeWord(words);
    bool number = false;
    first.toInt(&number);
    return IsDirection(second) || (number && !IsKeyName(second));
}

bool ParseKeyCode(QString rest, Step& step, QString* error) {
    step.command = Command::KeyCode;
    const QString code = TakeWord(rest);
    bool ok = false;
    step.number = code.toInt(&ok);
    if (!ok || step.number < 1 || step.number > kMaxKeyCode)
        return Fail(error, QStringLiteral("key: CODE \"%1\" is not a key code from 1 to %2")
                               .arg(code)
                               .arg(kMaxKeyCode));
    return ParseDirection(QStringLiteral("key"), rest, step, error);
}

bool ParseButton(QString rest, Step& step, QString* error) {
    const QString name = TakeWord(rest);
    const QString names = QStringLiteral("left, right, middle, back or forward");
    if (name.isEmpty())
        return Fail(error, QStringLiteral("button: missing BUTTON (%1)").arg(names));
    bool known = false;
    for (const ButtonName& b : kButtons) {
        if (name == QLatin1String(b.word)) {
            step.button = b.button;
            known = true;
        }
    }
    if (!known)
        return Fail(error, QStringLiteral("button: \"%1\" is not %2").arg(name, names));
    return ParseDirection(QStringLiteral("button"), rest, step, error);
}

bool ParseArgs(const Form& form, QString rest, Step& step, QString* error) {
    const QString word = QString::fromLatin1(form.word);
    const QString what = QString::fromLatin1(form.what);
    if (form.args == Args::NameKey && IsKeyCodeForm(rest))
        return ParseKeyCode(rest, step, error);
    if (form.args == Args::Button)
        return ParseButton(rest, step, error);
    if (form.args == Args::Rest) {
        step.text = rest.trimmed();
        return !step.text.isEmpty() ||
               Fail(error, QStringLiteral("%1: missing %2").arg(word, what));
    }
    if (form.args == Args::Number) {
        const QString value = TakeWord(rest);
        bool ok = false;
        step.number = value.toInt(&ok);
        if (!ok || step.number < 0 || step.number > kMaxWaitMs)
            return Fail(error, QStringLiteral("%1: %2 must be a number from 0 to %3")
                                   .arg(word, what)
                                   .arg(kMaxWaitMs));
    } else if (form.args != Args::None) {
        step.name = TakeWord(rest);
        if (step.name.isEmpty())
            return Fail(error,
                        QStringLiteral("%1: missing %2")
                            .arg(word, form.args == Args::Name ? what : QStringLiteral("NAME")));
    }
    switch (form.args) {
    case Args::NameText:
        // Exactly one blank separates the name from the text, which is taken as written.
        step.text = rest.isEmpty() ? QString() : rest.mid(1);
        return true;
    case Args::NameRest:
        step.text = rest.trimmed();
        return !step.text.isEmpty() ||
               Fail(error, QStringLiteral("%1: missing %2").arg(word, what));
    case Args::NameKey: {
        const QString key = TakeWord(rest);
        bool known = false;
        for (const KeyName& k : kKeys) {
            if (key == QLatin1String(k.word)) {
                step.key = k.key;
                known = true;
            }
        }
        if (!known)
            return Fail(error,
                        key.isEmpty()
                            ? QStringLiteral("key: missing KEY (Return, Escape or Tab)")
                            : QStringLiteral("key: \"%1\" is not Return, Escape or Tab").arg(key));
        break;
    }
    case Args::NameNumber: {
        const QString value = TakeWord(rest);
        bool ok = false;
        step.number = value.toInt(&ok);
        if (value.isEmpty())
            return Fail(error, QStringLiteral("%1: missing %2").arg(word, what));
        if (!ok || (step.command == Command::Pick && step.number < 0))
            return Fail(error, QStringLiteral("%1: %2 \"%3\" is not a%4 number")
                                   .arg(word, what, value,
                                        step.command == Command::Pick ? QStringLiteral(" whole")
                                                                      : QString()));
        break;
    }
    default:
        break;
    }
    const QString extra = rest.trimmed();
    if (!extra.isEmpty())
        return Fail(error, QStringLiteral("%1: unexpected \"%2\"").arg(word, extra));
    return true;
}

} // namespace

std::optional<Step> ParseLine(const QString& line, int lineNumber, QString* error) {
    if (error)
        error->clear();
    QString rest = line;
    while (!rest.isEmpty() &&
           (rest.back() == QLatin1Char('\r') || rest.back() == QLatin1Char('\n')))
        rest.chop(1);
    const QString trimmed = rest.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const QString word = TakeWord(rest);
    for (const Form& form : kForms) {
        if (word != QLatin1String(form.word))
            continue;
        Step step;
        step.line = lineNumber;
        step.command = form.command;
        step.source = trimmed;
        if (!ParseArgs(form, rest, step, error))
            return std::nullopt;
        return step;
    }
    Fail(error, QStringLiteral("unknown command \"%1\"").arg(word));
    return std::nullopt;
}

Script ParseScript(const QString& text) {
    Script script;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString error;
        std::optional<Step> step = ParseLine(lines[i], i + 1, &error);
        if (step) {
            script.steps.push_back(std::move(*step));
        } else if (!error.isEmpty()) {
            script.errorLine = i + 1;
            script.error = error;
            script.steps.clear();
            break;
        }
    }
    return script;
}

} // namespace tivrel::uiscript
