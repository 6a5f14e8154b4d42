#pragma once

// Profiles that follow the game: per device family, rules that name a program and
// the profile to use while it runs or has the focus, kept as "GameRules.json" in the
// family's data folder:
//
//   {
//     "rules": [
//       {"program": "game.x86_64", "match": "executable", "profile": "Profile2",
//        "focusOnly": false},
//       {"program": "steam_app_570", "match": "windowClass", "profile": "Profile3",
//        "focusOnly": true}
//     ],
//     "default": ""
//   }
//
// "program" is an executable's file name (as /proc/PID/exe ends) or a window's class
// (either part of WM_CLASS); a window class is only known for the focused window, so
// such a rule is a focus rule whatever "focusOnly" says. "default" names the profile
// used when no rule matches; empty: the profile the user chose by hand.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

inline constexpr char kGameRulesFileName[] = "GameRules.json";
// A rule list beyond this is somebody else's file, not ours.
inline constexpr int kMaxGameRules = 100;

struct GameRule {
    enum class Match { Executable, WindowClass };
    QString program;
    Match match = Match::Executable;
    QString profile;
    bool focusOnly = false;

    // Needs the running processes (not only the focused window).
    bool IsProcessRule() const { return match == Match::Executable && !focusOnly; }
    bool operator==(const GameRule&) const = default;
};

struct GameRuleSet {
    QList<GameRule> rules;
    QString defaultProfile; // empty: the profile chosen by hand

    bool HasProcessRules() const;
    bool HasFocusRules() const; // any rule the focused window can match
    bool operator==(const GameRuleSet&) const = default;
};

// Reads the family folder's rules. A missing file is an empty set. A file that is
// there but not a rules file (not JSON, wrong types, a rule without a program or
// profile) is set aside as damaged (the listener tells the user once) and read as
// empty; *damaged says so.
GameRuleSet ReadGameRules(const QString& familyFolder, bool* damaged = nullptr);
// Writes them whole through the atomic writer; false when the disk refused.
bool WriteGameRules(const QString& familyFolder, const GameRuleSet& rules);

// What a rule can be matched against.
struct FocusedWindow {
    QString windowClass; // WM_CLASS instance
    QString className;   // WM_CLASS class
    QString executable;  // file name of the owner's executable, empty when unknown
    bool operator==(const FocusedWindow&) const = default;
};

struct RunningProgram {
    QString executable;
    std::uint64_t started = 0; // start time, in the kernel's ticks since boot
    bool operator==(const RunningProgram&) const = default;
};

// The rule that applies now: a focus match first (the first such rule in the list),
// then of the running programs the one that started last with a process rule;
// nullopt when none matches.
std::optional<int> MatchGameRule(const GameRuleSet& rules,
                                 const std::optional<FocusedWindow>& focused,
                                 const QList<RunningProgram>& running);
