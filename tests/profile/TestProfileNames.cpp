// Names of new, copied and imported profiles; names compare without regard to case.

#include "profile/ProfileNames.h"

#include <gtest/gtest.h>

namespace {

// One case shape for all three name rules.
struct NameCase {
    const char* what;
    QString given; // source or base name; unused for new names
    QStringList existing;
    QString expected;
};

// The result is lowercase "profile" followed by the lowest number whose name is free. Taken names
// are compared ignoring case, and names without a number do not block one.
TEST(ProfileNames, NewNameIsFirstFreeNumberIgnoringCase) {
    const NameCase cases[] = {
        {"empty list", {}, {}, QStringLiteral("profile1")},
        {"case ignored",
         {},
         {QStringLiteral("profile1"), QStringLiteral("Profile2")},
         QStringLiteral("profile3")},
        {"gap is filled",
         {},
         {QStringLiteral("PROFILE1"), QStringLiteral("profile3")},
         QStringLiteral("profile2")},
        {"other names do not count", {}, {QStringLiteral("profile")}, QStringLiteral("profile1")},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(NewProfileName(c.existing), c.expected) << c.what;
}

// " copy" is appended again and again until the name is free, ignoring case. So "a COPY" blocks "A
// copy", and "A Copy Copy" blocks the next step.
TEST(ProfileNames, CopyAppendsCopyUntilFree) {
    const NameCase cases[] = {
        {"free", QStringLiteral("A"), {QStringLiteral("A")}, QStringLiteral("A copy")},
        {"taken once",
         QStringLiteral("A"),
         {QStringLiteral("A"), QStringLiteral("A copy")},
         QStringLiteral("A copy copy")},
        {"case ignored",
         QStringLiteral("A"),
         {QStringLiteral("A"), QStringLiteral("a COPY"), QStringLiteral("A Copy Copy")},
         QStringLiteral("A copy copy copy")},
        {"non-Latin name", QStringLiteral("配置"), {}, QStringLiteral("配置 copy")},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(CopyProfileName(c.given, c.existing), c.expected) << c.what;
}

// A free name is kept. A taken one gets "(1)", and if that is taken too, "(2)" is appended to it,
// giving x(1)(2). A blank name follows the new-name rule, giving profile2 because profile1 is
// taken.
TEST(ProfileNames, ImportChainsNumberedSuffixes) {
    const NameCase cases[] = {
        {"free", QStringLiteral("x"), {QStringLiteral("y")}, QStringLiteral("x")},
        {"second import", QStringLiteral("x"), {QStringLiteral("x")}, QStringLiteral("x(1)")},
        {"third import",
         QStringLiteral("x"),
         {QStringLiteral("x"), QStringLiteral("x(1)")},
         QStringLiteral("x(1)(2)")},
        {"case ignored", QStringLiteral("X"), {QStringLiteral("x")}, QStringLiteral("X(1)")},
        {"no base name",
         QStringLiteral(" "),
         {QStringLiteral("profile1")},
         QStringLiteral("profile2")},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(ImportProfileName(c.given, c.existing), c.expected) << c.what;
}

} // namespace
