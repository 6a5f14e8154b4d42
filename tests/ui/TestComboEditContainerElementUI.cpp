#include "support/CustomControlTestHost.h"

#include "ui/CComboEditContainerElementUI.h"
#include "uikit/COptionUI.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const char* const kItemLayout = R"(
<HorizontalLayout>
  <Option name="text1" group="row"/>
  <Option name="text2" group="row"/>
  <Edit name="delay_edit"/>
</HorizontalLayout>)";

// A list with two rows; the skin folder holds the row's content layout.
class ComboEditContainerElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedPath = CPaintManagerUI::GetResourcePath();
        CPaintManagerUI::SetResourcePath(dir.path() + QLatin1Char('/'));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("XML/CustomControlXML")));
        QFile file(dir.filePath(QStringLiteral("XML/CustomControlXML/ComboEditElementItem.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kItemLayout);
        file.close();

        list = new CListUI();
        list->SetMultiSelect(true);
        for (auto*& row : rows) {
            row = new CComboEditContainerElementUI();
            row->SetAttribute(QStringLiteral("height"), QStringLiteral("30"));
            list->Add(row);
        }
        host.Attach(list);
    }
    void TearDown() override { CPaintManagerUI::SetResourcePath(savedPath); }

    QTemporaryDir dir;
    QString savedPath;
    CustomControlTestHost host{QSize(300, 100)};
    CListUI* list = nullptr;
    CComboEditContainerElementUI* rows[2] = {};
};

TEST_F(ComboEditContainerElementTest, BuildsItsContent) {
    CComboEditContainerElementUI* row = rows[0];
    EXPECT_EQ(row->GetClass(), QStringLiteral("ComboEditContainerElement"));
    ASSERT_NE(row->GetText1(), nullptr);
    ASSERT_NE(row->GetText2(), nullptr);
    ASSERT_NE(row->GetDelayEdit(), nullptr);
    EXPECT_TRUE(row->isAncestorOf(row->GetText1()));
    EXPECT_NE(rows[1]->GetText1(), row->GetText1());
}

TEST_F(ComboEditContainerElementTest, ChildChangesMarkTheRowChanged) {
    CComboEditContainerElementUI* row = rows[0];
    EXPECT_FALSE(row->IsChanged());
    host.manager.SendNotify(row->GetText1(), DUI_MSGTYPE_CLICK);
    EXPECT_FALSE(row->IsChanged());
    host.manager.SendNotify(row->GetText2(), DUI_MSGTYPE_SELECTCHANGED);
    EXPECT_TRUE(row->IsChanged());
    EXPECT_FALSE(rows[1]->IsChanged()) << "another row's children do not count";

    row->SetChanged(false);
    host.manager.SendNotify(row->GetDelayEdit(), DUI_MSGTYPE_RETURN);
    EXPECT_TRUE(row->IsChanged());

    // The user's click on an option reaches the row the same way.
    row->SetChanged(false);
    QTest::mouseClick(row->GetText1(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(row->IsChanged());
}

TEST_F(ComboEditContainerElementTest, ReturnActivatesAndReports) {
    QTest::keyClick(rows[1], Qt::Key_Return);
    EXPECT_EQ(host.TypesFrom(rows[1]),
              (QStringList{QStringLiteral("itemactivate"), QStringLiteral("return")}));
}

TEST_F(ComboEditContainerElementTest, MouseSelectsClicksAndActivates) {
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(295, 5));
    EXPECT_TRUE(rows[0]->IsItemSelected());
    EXPECT_TRUE(host.TypesFrom(rows[0]).contains(QStringLiteral("itemclick")));

    QTest::mouseClick(rows[1], Qt::LeftButton, Qt::ControlModifier, QPoint(295, 5));
    EXPECT_TRUE(rows[0]->IsItemSelected());
    EXPECT_TRUE(rows[1]->IsItemSelected());

    CustomControlTestHost::DoubleClick(rows[1], QPoint(295, 5));
    EXPECT_TRUE(host.TypesFrom(rows[1]).contains(QStringLiteral("itemactivate")));
}

TEST_F(ComboEditContainerElementTest, RowLookAttributesAreIgnored) {
    CComboEditContainerElementUI row;
    row.SetAttribute(QStringLiteral("normalimage"), QStringLiteral("x.png"));
    row.SetAttribute(QStringLiteral("SelectedImage"), QStringLiteral("x.png"));
    row.SetAttribute(QStringLiteral("bkimage"), QStringLiteral("bk.png"));
    EXPECT_EQ(row.GetBkImage(), QStringLiteral("bk.png"));
}

TEST_F(ComboEditContainerElementTest, TimerAndMenuAreSentOn) {
    rows[0]->SetContextMenuUsed(true);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(290, 7), QPoint(290, 7));
    QApplication::sendEvent(rows[0], &menu);
    rows[0]->DoTimer(3);
    EXPECT_EQ(host.TypesFrom(rows[0]),
              (QStringList{QStringLiteral("menu"), QStringLiteral("timer")}));
}

} // namespace
