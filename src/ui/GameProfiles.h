#pragma once

// Profiles that follow the game: each device page's family rules (GameRules.h) are
// matched against the focused window and the running programs, and the matching
// rule's profile is switched to as a choice in the profile list would (selected,
// loaded, shown, written into the device, published on the bus).
//
// - The first match applies at once; any later change (another match, the match
//   ending) waits until the wanted profile has held kStableMs, so a brief look at
//   another window changes nothing.
// - Leaving every match returns to the family's default, or to the profile the user
//   had chosen by hand when the first match came.
// - Nothing switches while the user edits (the key panel's pending changes, a macro
//   recording, an open dialog or message box): the switch waits for the edit to end.
// - Nothing runs without rules: the focus watch exists while some page's family has
//   rules, /proc is read (every kProcessPassMs) only while a process rule exists, and
//   neither while automatic switching is off (the tray menu).
//
// Runs on the UI thread.

#include "platform/ActiveWindow.h"
#include "platform/DesktopNotifications.h"
#include "platform/ProcessTable.h"
#include "profile/GameRules.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class DevicePage;
class QWidget;

class GameProfiles {
public:
    static constexpr int kStableMs = 1000;
    static constexpr int kProcessPassMs = 2000;
    // How often a switch held back by an edit looks again (only while one waits).
    static constexpr int kEditRetryMs = 250;

    struct Host {
        std::function<QList<DevicePage*>()> pages;
        // True while the user edits something a switch would overwrite.
        std::function<bool(DevicePage*)> editing;
        // After a switch (the device API publishes again).
        std::function<void(DevicePage*)> switched;
        QWidget* window = nullptr;
        // After every look: what List() gives may have changed.
        std::function<void()> listChanged;
        // Empty: the session's own (tests give an X display of their own).
        std::function<std::unique_ptr<tivrel::ActiveWindowWatch>()> makeWatch;
    };
    explicit GameProfiles(Host host);
    ~GameProfiles();

    // The user's choice, kept in the program's settings; on unless turned off.
    static bool Enabled();
    // Turns switching off or on; on again, the current match applies.
    void SetEnabled(bool enabled);

    // A page arrived or left: its family's rules are read (once per family).
    void PagesChanged();
    // The user did something: a switch that waited for an edit may go now.
    void UserActed();
    // The family's rules changed on disk (the rules dialog saved them).
    void ReloadRules(const QString& familyFolder);
    // The rules dialog for the page's family; saved and applied when accepted.
    void EditRules(DevicePage* page);

    // What tivrel-ctl lists: each family's rules and the rule in effect.
    struct Listing {
        QString family; // "mouse"
        GameRuleSet rules;
        std::optional<int> active; // the rule in effect now
    };
    QList<Listing> List() const;
    tivrel::FocusSource FocusSourceInUse() const;

private:
    struct FamilyState {
        GameRuleSet rules;
        std::optional<int> applied; // the rule in effect; nullopt: none
        QString handProfile;        // to return to; empty: the one shown when the first came
        // A wanted change waiting for kStableMs: the rule and since when.
        std::optional<std::optional<int>> waiting;
        QElapsedTimer waitingSince;
    };

    void UpdateSources();
    void OnFocusChanged();
    void OnProcessPass();
    void Evaluate();
    void EvaluatePages();
    // One page: what its switch still waits for.
    enum class Wait { None, Stability, Edit };
    Wait EvaluatePage(DevicePage* page, FamilyState& state, std::optional<int> wanted);
    void Switch(DevicePage* page, FamilyState& state, std::optional<int> wanted);
    std::optional<FocusedWindow> Focused() const;
    QList<RunningProgram> Running() const;
    bool AnyRules() const;
    bool AnyProcessRules() const;

    Host m_host;
    bool m_enabled = true;
    std::map<QString, FamilyState> m_families; // by family folder name
    std::unique_ptr<tivrel::ActiveWindowWatch> m_watch;
    std::optional<FocusedWindow> m_focused;
    tivrel::ProcessTable m_processes;
    QList<RunningProgram> m_running;
    QTimer m_processTimer;
    QTimer m_stableTimer;
    QTimer m_editRetry;
    tivrel::DesktopNotifications m_notifications;
    QObject m_context;
};
