#pragma once

// Acts out a parsed UI script (UiScript.h) on the program's windows, one line
// per step of the UI thread's event loop, and answers each line on standard
// error ("ui-script:3: click system_Op_tab: ok", "ui-script:4: error: ...").
//
// Nothing here blocks: waits re-arm timers. The next line is armed before a
// line acts, so that a line that opens a modal window (whose own loop runs
// until it closes) is followed by the lines that answer that window. Controls
// are looked up in the topmost visible window first, then in the others down
// to the main window; among controls of one name (pages share names) a
// visible one wins. An error or `quit` closes the open windows from the top,
// then ends the program through `quit` of the hooks.

#include "app/UiScript.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class CControlUI;
class CWindowWnd;
class QWidget;

class UiScriptRunner : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The program is ready for the first line (the first device pass is done).
        std::function<bool()> ready;
        // The devices that pass found have been read; waited for at most kSettleMs
        // (a wireless device out of reach of its receiver is never read).
        std::function<bool()> settled;
        // Opens the main window's own menu, for `menu` when no menu is open.
        std::function<void()> openMenu;
        // Ends the program the orderly way (as the menu's "exit").
        std::function<void()> quit;
        // Where the answers go; standard error when empty.
        std::function<void(const QString&)> answer;
    };

    static constexpr int kPaceMs = 10;      // between two lines
    static constexpr int kPollMs = 20;      // checks of ready and waitfor
    static constexpr int kWaitForMs = 5000; // the longest waitfor
    static constexpr int kFilePollMs = 100; // checks of waitfile
    static constexpr int kReadyTimeoutMs = 30000;
    static constexpr int kSettleMs = 5000;
    // Where `button` presses the mouse: the middle of the thin line under the main
    // window's caption. No control there takes a click, and it is below the caption
    // area, so a left press does not start moving the window.
    static inline const QString kButtonPlace = QStringLiteral("caption_line");

    UiScriptRunner(std::vector<tivrel::uiscript::Step> steps, CWindowWnd& mainWindow, Hooks hooks);
    ~UiScriptRunner() override;

    void Start();
    // A line failed (or the program never got ready): the run ends with an error status.
    bool Failed() const { return m_failed; }
    // Every line was run.
    bool Done() const { return m_next >= m_steps.size() && m_running.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Found {
        CControlUI* control = nullptr;
        bool visible = false;
    };

    void Schedule(int delayMs, std::function<void()> step);
    void WaitUntilReady();
    void WaitUntilSettled(qint64 deadline);
    void RunNext();
    void PollWaitFile(std::size_t index, qint64 deadline);
    void Act(std::size_t index);
    void PollWaitFor(std::size_t index, qint64 deadline);
    // Performs a line that acts on a window; false with why on failure.
    bool Perform(std::size_t index, QString* why);
    bool PerformOnControl(const tivrel::uiscript::Step& step, CControlUI* control, QString* why);
    void AnswerRunning();
    void Answer(std::size_t index, const QString& result);
    void Fail(int line, const QString& why);
    void Stop();
    void CloseFromTheTop(int triesLeft);
    void Say(const QString& text);

    bool MainAlive() const;
    // The program's windows, the topmost first (the modal one, then by the time they
    // were shown, the main window last); hidden windows only when includeHidden.
    std::vector<QWidget*> Windows(bool includeHidden) const;
    QWidget* TopWindow() const;
    Found FindControl(const QString& name) const;
    // The main window's point for `button`, in its coordinates.
    std::optional<QPoint> ButtonPoint() const;

    std::vector<tivrel::uiscript::Step> m_steps;
    std::vector<bool> m_answered;
    std::vector<QString> m_notes;       // added to a line's "ok"
    std::vector<std::size_t> m_running; // lines still inside their action (a nested loop)
    std::size_t m_next = 0;
    CWindowWnd& m_main;
    Hooks m_hooks;
    quint64 m_generation = 0; // scheduled steps of an older generation are dropped
    bool m_failed = false;
    bool m_stopping = false;
    bool m_endSaid = false;
    QElapsedTimer m_clock;
    QHash<QWidget*, quint64> m_shownAt;
    quint64 m_showCount = 0;
};
