#include "platform/DebugLog.h"

#include <gtest/gtest.h>

namespace {

int formatted = 0;

QString costlyText() {
    ++formatted;
    return QStringLiteral("line");
}

} // namespace

TEST(DebugLog, FormatsNothingWhileTheCategoryIsOff) {
    QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=false"));
    formatted = 0;
    TIVREL_DEBUG(costlyText());
    EXPECT_EQ(formatted, 0);

    QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=true"));
    TIVREL_DEBUG(costlyText());
    EXPECT_EQ(formatted, 1);
    QLoggingCategory::setFilterRules(QString());
}
