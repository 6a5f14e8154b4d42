/*
 * Acts out the parsed script lines on the program's windows without ever blocking, with each wait
 * handled by re-arming a single-shot timer. Start installs an application-wide event filter that
 * stamps each top-level window with the order it was shown in. It then polls the ready hook and,
 * for at most kSettleMs, the settled hook, before RunNext takes the first line. RunNext handles
 * the wait lines itself and passes every other line to Act, which arms the following RunNext
 * before it performs the action. Answers and failures go out through Say. A failure or `quit`
 * calls Stop, which drops every pending timer by bumping m_generation and then closes the windows
 * from the topmost down.
 */
#include "app/UiScriptRunner.h"

#include "uikit/CComboUI.h"
#include "uikit/CControlUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CListUI.h"
#include "uikit/CRichEditUI.h"
#include "uikit/CSliderUI.h"
#include "uikit/CWindowWnd.h"
#include "uikit/UiTestDriver.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>

using tivrel::uiscript::Command;
using tivrel::uiscript::Step;

namespace {

// Times a window that will not close is asked again before the program ends anyway.
constexpr int kCloseTries = 50;

// Return, and any value not listed in the switch, falls through to Qt::Key_Return.
Qt::Key QtKey(tivrel::uiscript::Key key) {
    switch (key) {
    case tivrel::uiscript::Key::Escape:
        return Qt::Key_Escape;
    case tivrel::uiscript::Key::Tab:
        return Qt::Key_Tab;
    case tivrel::uiscript::Key::Return:
        break;
    }
    return Qt::Key_Return;
}

// Left, and any value not listed in the switch, falls through to Qt::LeftButton.
Qt::MouseButton QtButton(tivrel::uiscript::MouseButton button) {
    switch (button) {
    case tivrel::uiscript::MouseButton::Right:
        return Qt::RightButton;
    case tivrel::uiscript::MouseButton::Middle:
        return Qt::MiddleButton;
    case tivrel::uiscript::MouseButton::Back:
        return Qt::BackButton;
    case tivrel::uiscript::MouseButton::Forward:
        return Qt::ForwardButton;
    case tivrel::uiscript::MouseButton::Left:
        break;
    }
    return Qt::LeftButton;
}

QString Quoted(const QString& name) {
    return QStringLiteral("\"%1\"").arg(name);
}

// Closes every visible top-level QMenu. `menu` uses it after a failed choice in a menu it opened
// itself, and CloseFromTheTop uses it at each pass.
void CloseOpenMenus() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
            menu->close();
    }
}

} // namespace

// m_answered and m_notes get one slot per step and are indexed by the step's position in m_steps,
// not by its file line.
UiScriptRunner::UiScriptRunner(std::vector<Step> steps, CWindowWnd& mainWindow, Hooks hooks)
    : m_steps(std::move(steps)), m_answered(m_steps.size(), false), m_notes(m_steps.size()),
      m_main(mainWindow), m_hooks(std::move(hooks)) {}

// qApp is checked because the runner may be destroyed after the application object is gone.
UiScriptRunner::~UiScriptRunner() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void UiScriptRunner::Start() {
    // The filter is installed before the first poll, so the windows shown during start-up already
    // get their show stamps.
    qApp->installEventFilter(this);
    m_clock.start();
    Schedule(kPollMs, [this] { WaitUntilReady(); });
}

// Every Show event of a window gives it the next counter value, so a window shown again moves to
// the front of the Windows order. Returning false lets the event go on to its widget.
bool UiScriptRunner::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow())
            m_shownAt[w] = ++m_showCount;
    }
    return false;
}

// Each scheduled step captures the current generation and runs only if it still matches. After
// Stop increments m_generation, a pending PollWaitFor, a wait or an armed RunNext does nothing.
// Using this as the timer's context drops the timers if the runner is destroyed.
void UiScriptRunner::Schedule(int delayMs, std::function<void()> step) {
    const quint64 generation = m_generation;
    QTimer::singleShot(delayMs, this, [this, generation, step = std::move(step)] {
        if (generation == m_generation)
            step();
    });
}

void UiScriptRunner::WaitUntilReady() {
    if (!MainAlive())
        return;
    if (m_hooks.ready && !m_hooks.ready()) {
        if (m_clock.elapsed() > kReadyTimeoutMs)
            Fail(0, QStringLiteral("the program found no devices in %1 s: no line was run")
                        .arg(kReadyTimeoutMs / 1000));
        else
            Schedule(kPollMs, [this] { WaitUntilReady(); });
        return;
    }
    // The settle deadline is counted from the moment readiness was seen, not from Start.
    WaitUntilSettled(m_clock.elapsed() + kSettleMs);
}

// Runs the first line once the devices settled, when there is no settled hook, when the main
// window is gone, or when the deadline passed. Reaching the deadline is not an error.
void UiScriptRunner::WaitUntilSettled(qint64 deadline) {
    if (MainAlive() && m_hooks.settled && !m_hooks.settled() && m_clock.elapsed() < deadline) {
        Schedule(kPollMs, [this, deadline] { WaitUntilSettled(deadline); });
        return;
    }
    RunNext();
}

void UiScriptRunner::RunNext() {
    if (m_stopping)
        return;
    // A line still stuck inside a modal window's loop is reported ok here, before the line that
    // answers that window runs.
    AnswerRunning();
    if (!MainAlive()) {
        // Only the next line is reported as not run. m_next then jumps to the end, so Done turns
        // true once m_running empties.
        if (m_next < m_steps.size())
            Say(QStringLiteral("ui-script:%1: not run: the program has ended")
                    .arg(m_steps[m_next].line));
        m_next = m_steps.size();
        return;
    }
    if (m_next >= m_steps.size()) {
        // m_endSaid keeps the end message to one, however often RunNext is reached after the last
        // line.
        if (!m_endSaid)
            Say(QStringLiteral("ui-script: end of script; the program goes on"));
        m_endSaid = true;
        return;
    }
    // m_next is advanced before the line acts, so a RunNext that fires inside a nested modal loop
    // takes the following line instead of repeating this one.
    const std::size_t index = m_next++;
    const Step& step = m_steps[index];
    switch (step.command) {
    case Command::Wait:
        // step.number is the delay in milliseconds. The line is answered only when the timer
        // fires, and only then is the next line started.
        Schedule(step.number, [this, index] {
            Answer(index, QStringLiteral("ok"));
            RunNext();
        });
        break;
    case Command::WaitFor:
        PollWaitFor(index, m_clock.elapsed() + kWaitForMs);
        break;
    case Command::WaitFile:
        // waitfile allows up to kMaxWaitMs, which is 600000 ms, reported as "600 s".
        PollWaitFile(index, m_clock.elapsed() + tivrel::uiscript::kMaxWaitMs);
        break;
    case Command::Quit:
        // Quit is answered before Stop, so its ok still gets printed. No next line is armed.
        Answer(index, QStringLiteral("ok"));
        Stop();
        break;
    default:
        Act(index);
        break;
    }
}

void UiScriptRunner::Act(std::size_t index) {
    // The index sits in m_running while Perform may be inside a nested loop, so AnswerRunning can
    // vouch for it.
    m_running.push_back(index);
    // Armed first: the action may open a modal window, and only the loop of that
    // window runs until it closes.
    Schedule(kPaceMs, [this] { RunNext(); });
    QString why;
    const bool ok = Perform(index, &why);
    // Perform has returned by this point, possibly after a modal window it opened was closed, so
    // the line leaves m_running.
    m_running.erase(std::find(m_running.begin(), m_running.end(), index));
    // A line already reported ok by AnswerRunning during the nested loop is not answered a second
    // time.
    if (m_answered[index])
        return;
    if (ok) {
        Answer(index, QStringLiteral("ok") + m_notes[index]);
    } else {
        // The line is marked answered before Fail, so it is reported only once.
        m_answered[index] = true;
        // Fail calls Stop, whose generation bump drops the RunNext armed above, so no further line
        // runs.
        Fail(m_steps[index].line, why);
    }
}

void UiScriptRunner::PollWaitFor(std::size_t index, qint64 deadline) {
    // m_next is already past this line, so RunNext reports the end of the program for the lines
    // that follow it.
    if (!MainAlive()) {
        RunNext();
        return;
    }
    const Step& step = m_steps[index];
    // Usable: a page's controls wait for the first read of its device.
    if (const Found found = FindControl(step.name);
        found.control && found.visible && found.control->IsEnabled()) {
        Answer(index, QStringLiteral("ok"));
        Schedule(kPaceMs, [this] { RunNext(); });
    } else if (m_clock.elapsed() >= deadline) {
        m_answered[index] = true;
        // The message tells "present but hidden or disabled" apart from "never found". With
        // kWaitForMs at 5000 it reads "after 5 s".
        Fail(step.line, (found.control ? QStringLiteral("%1 still hidden or disabled after %2 s")
                                       : QStringLiteral("no control %1 after %2 s"))
                            .arg(Quoted(step.name))
                            .arg(kWaitForMs / 1000));
    } else {
        Schedule(kPollMs, [this, index, deadline] { PollWaitFor(index, deadline); });
    }
}

// Checks every kFilePollMs (100 ms) for up to 600 s, which is at most about 6000 checks.
void UiScriptRunner::PollWaitFile(std::size_t index, qint64 deadline) {
    if (!MainAlive()) {
        RunNext();
        return;
    }
    const Step& step = m_steps[index];
    // A relative PATH is resolved against the program's current working directory.
    if (QFileInfo::exists(step.text)) {
        Answer(index, QStringLiteral("ok"));
        Schedule(kPaceMs, [this] { RunNext(); });
    } else if (m_clock.elapsed() >= deadline) {
        m_answered[index] = true;
        Fail(step.line, QStringLiteral("no file %1 after %2 s")
                            .arg(Quoted(step.text))
                            .arg(tivrel::uiscript::kMaxWaitMs / 1000));
    } else {
        Schedule(kFilePollMs, [this, index, deadline] { PollWaitFile(index, deadline); });
    }
}

// Commands that act on a window or on the whole program are handled in the switch. Every other
// command needs a control looked up by name and goes to PerformOnControl.
bool UiScriptRunner::Perform(std::size_t index, QString* why) {
    const Step& step = m_steps[index];
    switch (step.command) {
    case Command::Menu: {
        // The hook opens a menu only when none is open already. opened remembers that, so a
        // failure closes only a menu this line opened itself.
        const bool opened = !UiTestDriver::IsMenuOpen() && m_hooks.openMenu;
        if (opened)
            m_hooks.openMenu();
        if (UiTestDriver::ChooseOpenMenuItem(step.name))
            return true;
        *why = UiTestDriver::IsMenuOpen()
                   ? QStringLiteral("the menu has no enabled item %1").arg(Quoted(step.name))
                   : QStringLiteral("no menu is open");
        if (opened)
            CloseOpenMenus();
        return false;
    }
    case Command::OpenMenu:
        // Unlike `menu`, the menu stays open for the lines that follow.
        if (m_hooks.openMenu)
            m_hooks.openMenu();
        if (UiTestDriver::IsMenuOpen())
            return true;
        *why = QStringLiteral("no menu opened");
        return false;
    case Command::Close: {
        // Takes the topmost visible window, or the main window when none is visible.
        QWidget* top = TopWindow();
        if (!top) {
            *why = QStringLiteral("no window to close");
            return false;
        }
        UiTestDriver::CloseWindow(top);
        return true;
    }
    case Command::KeyCode: {
        // Where the keyboard's keys go: the focus widget, else the active window.
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (!target)
            target = m_main.GetHWND();
        UiTestDriver::SendInputKey(target, step.number, step.down);
        return true;
    }
    case Command::Button: {
        QWidget* main = m_main.GetHWND();
        // Needs both the main window and a control named kButtonPlace lying directly in it.
        const std::optional<QPoint> at = ButtonPoint();
        if (!main || !at) {
            *why = QStringLiteral("the main window has no %1").arg(Quoted(kButtonPlace));
            return false;
        }
        UiTestDriver::SendInputButton(main, *at, QtButton(step.button), step.down);
        return true;
    }
    case Command::Screenshot: {
        QWidget* top = TopWindow();
        if (!top) {
            *why = QStringLiteral("no window to take");
            return false;
        }
        // The image is always written in PNG format, whatever extension PATH has.
        if (!top->grab().save(step.text, "PNG")) {
            *why = QStringLiteral("cannot write %1").arg(step.text);
            return false;
        }
        return true;
    }
    default:
        break;
    }
    const Found found = FindControl(step.name);
    if (!found.control) {
        *why = QStringLiteral("no control %1").arg(Quoted(step.name));
        return false;
    }
    // Allowed, as a program may act on a page it has not shown yet, but worth a word.
    if (!found.visible)
        m_notes[index] = QStringLiteral(" (the control is hidden)");
    return PerformOnControl(step, found.control, why);
}

bool UiScriptRunner::PerformOnControl(const Step& step, CControlUI* control, QString* why) {
    const QString& name = step.name;
    const QString quoted = Quoted(name);
    // FocusOut is the one command allowed on a disabled control.
    if (!control->IsEnabled() && step.command != Command::FocusOut) {
        *why = QStringLiteral("%1 is disabled").arg(quoted);
        return false;
    }
    // The driver finds the same control again by the same rules.
    const UiTestDriver ui([this](const QString& n) { return FindControl(n).control; });
    auto* combo = dynamic_cast<CComboUI*>(control);
    auto* list = dynamic_cast<CListUI*>(control);
    const bool textBox = dynamic_cast<CEditUI*>(control) || dynamic_cast<CRichEditUI*>(control);
    // Sets why and returns false, so a message can be chained after a driver call with ||.
    const auto fail = [why](const QString& text) {
        *why = text;
        return false;
    };
    switch (step.command) {
    case Command::Click:
        return ui.Click(name);
    case Command::Select:
        return ui.Select(name) ||
               fail(QStringLiteral("%1 is not selected after a click").arg(quoted));
    case Command::Type:
        if (!textBox)
            return fail(QStringLiteral("%1 is not a text box").arg(quoted));
        // The read-only check applies only to CEditUI; a CRichEditUI goes straight to ReplaceText.
        if (auto* edit = dynamic_cast<CEditUI*>(control); edit && edit->IsReadOnly())
            return fail(QStringLiteral("%1 is read-only").arg(quoted));
        return ui.ReplaceText(name, step.text) ||
               fail(QStringLiteral("%1 does not take text").arg(quoted));
    case Command::Key:
        return ui.PressKey(name, QtKey(step.key));
    case Command::FocusOut:
        return ui.FocusOut(name) || fail(QStringLiteral("%1 is not a text box").arg(quoted));
    case Command::Pick: {
        if (!combo && !list)
            return fail(QStringLiteral("%1 is not a drop-down or a list").arg(quoted));
        const int count = combo ? combo->GetCount() : list->GetCount();
        // For example, a drop-down with 3 items refuses `pick NAME 3` with "has no item 3 (it has
        // 3)".
        if (step.number >= count)
            return fail(QStringLiteral("%1 has no item %2 (it has %3)")
                            .arg(quoted)
                            .arg(step.number)
                            .arg(count));
        // A drop-down is picked through PickComboItem, and a list item is clicked.
        return (combo ? ui.PickComboItem(name, step.number)
                      : ui.ClickListItem(name, step.number)) ||
               fail(QStringLiteral("item %1 of %2 cannot be picked").arg(step.number).arg(quoted));
    }
    case Command::PickData:
        if (!combo && !list)
            return fail(QStringLiteral("%1 is not a drop-down or a list").arg(quoted));
        return ui.PickItemByUserData(name, step.text) ||
               fail(QStringLiteral("%1 has no item with user data %2")
                        .arg(quoted, Quoted(step.text)));
    case Command::Drag:
        // Only a CSliderUI can be dragged. The value is passed to the driver as it is.
        if (!dynamic_cast<CSliderUI*>(control))
            return fail(QStringLiteral("%1 is not a slider").arg(quoted));
        return ui.DragSlider(name, step.number);
    default:
        break;
    }
    // Reached only by a command that none of the cases above handles.
    return fail(QStringLiteral("not a control command"));
}

// Called at each RunNext. A running line that is still unanswered has gone as far as opening its
// window, which counts as success.
void UiScriptRunner::AnswerRunning() {
    // A line still inside its action waits in a window's loop: its action got through.
    for (const std::size_t index : m_running) {
        if (!m_answered[index])
            Answer(index, QStringLiteral("ok") + m_notes[index]);
    }
}

void UiScriptRunner::Answer(std::size_t index, const QString& result) {
    m_answered[index] = true;
    const Step& step = m_steps[index];
    // A note is part of the result, for example "ok (the control is hidden)".
    Say(QStringLiteral("ui-script:%1: %2: %3").arg(step.line).arg(step.source, result));
}

void UiScriptRunner::Fail(int line, const QString& why) {
    m_failed = true;
    Say(line > 0 ? QStringLiteral("ui-script:%1: error: %2").arg(line).arg(why)
                 : QStringLiteral("ui-script: error: %1").arg(why));
    Stop();
}

// Stop runs only once. Closing starts on a fresh zero-delay timer, so it runs after the current
// action returns to the event loop.
void UiScriptRunner::Stop() {
    if (m_stopping)
        return;
    m_stopping = true;
    ++m_generation;
    Schedule(0, [this] { CloseFromTheTop(kCloseTries); });
}

// Closes one window per pass with IDCANCEL and then looks again after kPollMs. After kCloseTries
// passes (50 × 20 ms, about 1 s) it quits even if a window stays open. Windows without an owner,
// and the main window, are skipped.
void UiScriptRunner::CloseFromTheTop(int triesLeft) {
    if (!MainAlive())
        return;
    CloseOpenMenus();
    // Windows above the main one first, so that no modal loop is cut short.
    for (QWidget* w : Windows(false)) {
        CWindowWnd* owner = CWindowWnd::FromHWND(w);
        if (owner && owner != &m_main && triesLeft > 0) {
            owner->Close(IDCANCEL);
            Schedule(kPollMs, [this, triesLeft] { CloseFromTheTop(triesLeft - 1); });
            return;
        }
    }
    // The quit hook takes the orderly way out. Without it the main window is closed with IDOK.
    if (m_hooks.quit)
        m_hooks.quit();
    else
        m_main.Close(IDOK);
}

void UiScriptRunner::Say(const QString& text) {
    if (m_hooks.answer) {
        m_hooks.answer(text);
        return;
    }
    // Flushed at once, so a reader of standard error sees each answer as soon as its line
    // finishes.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool UiScriptRunner::MainAlive() const {
    return m_main.IsWindow();
}

// Only widgets that are their owner's own window are kept, so a child window is not counted on its
// own.
std::vector<QWidget*> UiScriptRunner::Windows(bool includeHidden) const {
    std::vector<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const CWindowWnd* owner = CWindowWnd::FromHWND(w);
        if (owner && owner->GetHWND() == w && (includeHidden || w->isVisible()))
            windows.push_back(w);
    }
    const QWidget* modal = QApplication::activeModalWidget();
    const QWidget* main = m_main.GetHWND();
    const auto rank = [&](QWidget* w) {
        // The rank orders visible windows before hidden ones, then the modal window (0), then
        // other windows (1), then the main window (2), then the latest shown first. For example, a
        // modal dialog, the main window, and tools shown 3rd and 5th sort as modal, 5th, 3rd,
        // main.
        const int layer = w == modal ? 0 : w == main ? 2 : 1;
        return std::make_tuple(w->isVisible() ? 0 : 1, layer,
                               -static_cast<qint64>(m_shownAt.value(w)));
    };
    // stable_sort keeps the order of topLevelWidgets for windows that rank equal.
    std::stable_sort(windows.begin(), windows.end(),
                     [&](QWidget* a, QWidget* b) { return rank(a) < rank(b); });
    return windows;
}

QWidget* UiScriptRunner::TopWindow() const {
    const std::vector<QWidget*> windows = Windows(false);
    // Falls back to the main window even when it is hidden.
    return windows.empty() ? m_main.GetHWND() : windows.front();
}

std::optional<QPoint> UiScriptRunner::ButtonPoint() const {
    QWidget* main = m_main.GetHWND();
    if (!main)
        return std::nullopt;
    // Takes the first control of that name whose window is the main window itself, and returns its
    // centre in main-window coordinates.
    for (const CControlUI* c : main->findChildren<CControlUI*>(kButtonPlace)) {
        if (c->window() == main)
            return c->mapTo(main, c->rect().center());
    }
    return std::nullopt;
}

// Searches the windows in the Windows(true) order. The first visible control of the name wins.
// Failing that, the first hidden one is returned with visible false.
UiScriptRunner::Found UiScriptRunner::FindControl(const QString& name) const {
    Found found;
    if (name.isEmpty())
        return found;
    // "name#n": the n-th visible control of that name (the device list's items share theirs).
    const qsizetype hash = name.lastIndexOf(QLatin1Char('#'));
    bool numbered = false;
    // A suffix after the last '#' counts only if it parses as a number above 0 and the '#' is not
    // the first character. For example, "item#2" looks for "item" and the 2nd visible match, while
    // "item#0" or "#3" is looked up as written.
    const int wanted = hash > 0 ? name.mid(hash + 1).toInt(&numbered) : 0;
    const QString plain = numbered && wanted > 0 ? name.left(hash) : name;
    int seen = 0;
    for (QWidget* w : Windows(true)) {
        for (CControlUI* c : w->findChildren<CControlUI*>(plain)) {
            // Controls of a window that sits on this one belong to that window.
            if (c->window() != w)
                continue;
            if (plain != name) {
                // Numbered lookups count only visible controls, across windows in search order,
                // and have no hidden fallback. If there are too few, the result is empty.
                if (c->isVisible() && ++seen == wanted)
                    return {c, true};
                continue;
            }
            if (c->isVisible())
                return {c, true};
            if (!found.control)
                found.control = c;
        }
    }
    return found;
}
