// The game rules dialog: the rules it is given show in its table and come back
// unchanged; added, picked and removed rows change what it gives; a window class rule
// is a focus rule; a profile that no longer exists stays with its rule; the note on
// focus rules shows only where the desktop cannot tell the focus.

#include "dialogs/GameRulesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

GameRulesDialog::Options Options() {
    GameRulesDialog::Options o;
    o.profiles = {QStringLiteral("Profile1"), QStringLiteral("Profile2")};
    o.rules.rules = {
        {QStringLiteral("game"), GameRule::Match::Executable, QStringLiteral("Profile2"), false},
        {QStringLiteral("Steam"), GameRule::Match::WindowClass, QStringLiteral("Gone"), true}};
    o.rules.defaultProfile = QStringLiteral("Profile1");
    o.running = [] { return QStringList{QStringLiteral("bash"), QStringLiteral("game")}; };
    return o;
}

TEST(GameRulesDialog, GivesBackWhatItWasGiven) {
    GameRulesDialog dialog(Options());
    EXPECT_EQ(dialog.Table()->rowCount(), 2);
    EXPECT_EQ(dialog.Rules(), Options().rules);
    EXPECT_TRUE(dialog.findChildren<QLabel*>().size() == 1) << "only the default's label";
}

TEST(GameRulesDialog, EditsChangeTheRules) {
    GameRulesDialog dialog(Options());
    QTableWidget* table = dialog.Table();
    // A window class makes the rule a focus rule, and the box cannot be cleared.
    table->selectRow(0);
    auto* match = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
    auto* focus = qobject_cast<QCheckBox*>(table->cellWidget(0, 2));
    match->setCurrentIndex(1);
    EXPECT_TRUE(focus->isChecked());
    EXPECT_FALSE(focus->isEnabled());
    // A picked program goes into the selected row as an executable.
    dialog.UseProgram(QStringLiteral("game2"));
    EXPECT_EQ(match->currentIndex(), 0);
    EXPECT_TRUE(focus->isEnabled());
    focus->setChecked(false);

    table->selectRow(1);
    dialog.RemoveSelected();
    table->clearSelection();
    table->setCurrentCell(-1, -1);
    dialog.UseProgram(QStringLiteral("bash")); // no row selected: a new one
    dialog.AddRule({});                        // left out without a program
    dialog.DefaultChoice()->setCurrentIndex(0);

    GameRuleSet expected;
    expected.rules = {
        {QStringLiteral("game2"), GameRule::Match::Executable, QStringLiteral("Profile2"), false},
        {QStringLiteral("bash"), GameRule::Match::Executable, QStringLiteral("Profile1"), false}};
    EXPECT_EQ(dialog.Rules(), expected);
}

TEST(GameRulesDialog, SaysWhenTheDesktopHidesTheFocus) {
    GameRulesDialog::Options o = Options();
    o.focusKnown = false;
    GameRulesDialog dialog(std::move(o));
    EXPECT_EQ(dialog.findChildren<QLabel*>().size(), 2);
}

} // namespace
