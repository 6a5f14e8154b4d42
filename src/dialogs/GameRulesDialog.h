#pragma once

// The rules of profiles that follow the game for one device family: a table of rules
// (program, how it is matched, only while focused, profile), a running program to pick
// from, the profile used when no rule matches, and a note when the desktop cannot tell
// which window has the focus.

#include "profile/GameRules.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QTableWidget;

class GameRulesDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        GameRuleSet rules;
        QStringList profiles;
        // The programs running now (their executable names), asked when the user picks one.
        std::function<QStringList()> running;
        bool focusKnown = true; // false: the note on focus rules shows
    };
    GameRulesDialog(Options options, QWidget* parent = nullptr);

    // The rules as the table holds them; rows without a program are left out.
    GameRuleSet Rules() const;

    // The table's parts, for tests.
    QTableWidget* Table() const { return m_table; }
    QComboBox* DefaultChoice() const { return m_default; }
    void AddRule(const GameRule& rule);
    void RemoveSelected();
    // Fills the selected row's program (a new row when none is selected).
    void UseProgram(const QString& executable);

private:
    void PickRunning();

    Options m_options;
    QTableWidget* m_table = nullptr;
    QComboBox* m_default = nullptr;
};
