// The rules of profiles that follow the game: their file (kept, read back, damaged
// files set aside) and which rule applies to a focused window and running programs.

#include "profile/DamagedFiles.h"
#include "profile/GameRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

GameRule Rule(const char* program, const char* profile, bool focusOnly = false,
              GameRule::Match match = GameRule::Match::Executable) {
    return {QString::fromLatin1(program), match, QString::fromLatin1(profile), focusOnly};
}

class GameRulesFile : public ::testing::Test {
protected:
    void Write(const QByteArray& text) {
        QFile f(QDir(dir.path()).filePath(QString::fromLatin1(kGameRulesFileName)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files); }
    QTemporaryDir dir;
};

TEST_F(GameRulesFile, WhatIsWrittenIsReadBack) {
    GameRuleSet rules;
    rules.rules = {Rule("game.x86_64", "Profile2"),
                   Rule("steam_app_570", "Profile 3 ü", true, GameRule::Match::WindowClass),
                   Rule("tool", "Profile1", true)};
    rules.defaultProfile = QStringLiteral("Profile1");
    ASSERT_TRUE(WriteGameRules(dir.path(), rules));
    bool damaged = true;
    EXPECT_EQ(ReadGameRules(dir.path(), &damaged), rules);
    EXPECT_FALSE(damaged);
    EXPECT_TRUE(rules.HasProcessRules());
}

TEST_F(GameRulesFile, AMissingFileIsNoRules) {
    bool damaged = true;
    const GameRuleSet rules = ReadGameRules(dir.path(), &damaged);
    EXPECT_TRUE(rules.rules.isEmpty());
    EXPECT_FALSE(damaged);
    EXPECT_TRUE(Files().isEmpty()) << "nothing is made by reading";
}

TEST_F(GameRulesFile, AWindowClassRuleIsAFocusRule) {
    Write(R"({"rules": [{"program": "Steam", "match": "windowClass", "profile": "P",
                         "focusOnly": false}]})");
    const GameRuleSet rules = ReadGameRules(dir.path());
    ASSERT_EQ(rules.rules.size(), 1);
    EXPECT_TRUE(rules.rules[0].focusOnly);
    EXPECT_FALSE(rules.HasProcessRules());
}

TEST_F(GameRulesFile, ADamagedFileIsSetAsideOnceAndReadsAsNoRules) {
    const QByteArray cases[] = {
        "{\"rules\": [",                                    // not JSON
        "[]",                                               // not an object
        R"({"rules": {"program": "a", "profile": "b"}})",   // rules not a list
        R"({"rules": [{"program": 5, "profile": "b"}]})",   // a number for a name
        R"({"rules": [{"program": "a"}]})",                 // no profile
        R"({"rules": [{"program": " ", "profile": "b"}]})", // a blank program
        R"({"rules": [{"program": "a", "profile": "b", "focusOnly": 1}]})",
        R"({"rules": [{"program": "a", "profile": "b", "match": "title"}]})",
        R"({"rules": [], "default": 3})",
    };
    int told = 0;
    SetDamagedFileListener([&told](const QString&, const QString&) { ++told; });
    for (const QByteArray& text : cases) {
        SCOPED_TRACE(text.constData());
        for (const QString& f : Files())
            QFile::remove(QDir(dir.path()).filePath(f));
        told = 0;
        Write(text);
        bool damaged = false;
        EXPECT_TRUE(ReadGameRules(dir.path(), &damaged).rules.isEmpty());
        EXPECT_TRUE(damaged);
        EXPECT_EQ(told, 1);
        const QStringList files = Files();
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files[0].startsWith(QStringLiteral("GameRules.json.damaged-")))
            << files[0].toStdString();
        // Read again: the copy is not looked at, nothing more is told.
        EXPECT_TRUE(ReadGameRules(dir.path(), &damaged).rules.isEmpty());
        EXPECT_FALSE(damaged);
        EXPECT_EQ(told, 1);
    }
    SetDamagedFileListener({});
}

TEST(GameRuleMatch, TheFocusedWindowComesFirstThenTheLatestStart) {
    GameRuleSet rules;
    rules.rules = {Rule("early", "A"), Rule("late", "B"),
                   Rule("Editor", "C", true, GameRule::Match::WindowClass),
                   Rule("focused-exe", "D", true)};
    const QList<RunningProgram> running = {{QStringLiteral("late"), 200},
                                           {QStringLiteral("early"), 100}};
    struct Case {
        const char* what;
        std::optional<FocusedWindow> focused;
        QList<RunningProgram> running;
        std::optional<int> rule;
    };
    const FocusedWindow editor{QStringLiteral("editor"), QStringLiteral("Editor"),
                               QStringLiteral("code")};
    const FocusedWindow byExe{QStringLiteral("x"), QStringLiteral("X"),
                              QStringLiteral("focused-exe")};
    const FocusedWindow other{QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("x")};
    const Case cases[] = {
        {"nothing", std::nullopt, {}, std::nullopt},
        {"an unknown window", other, {}, std::nullopt},
        {"the later start wins", std::nullopt, running, 1},
        {"the earlier alone", std::nullopt, {{QStringLiteral("early"), 100}}, 0},
        {"a window class ignoring case", editor, running, 2},
        {"the focused window's executable", byExe, running, 3},
        {"a focus-only rule does not match by running",
         std::nullopt,
         {{QStringLiteral("focused-exe"), 300}},
         std::nullopt},
        {"executables match exactly", std::nullopt, {{QStringLiteral("Late"), 300}}, std::nullopt},
        {"the same start: the first rule",
         std::nullopt,
         {{QStringLiteral("late"), 100}, {QStringLiteral("early"), 100}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MatchGameRule(rules, c.focused, c.running), c.rule);
    }
}

} // namespace
