/*
 * Builds a CMagicControlUI from an inline layout that holds one enable option and four effect
 * options in the group "magic", attaches it to a test host, and checks what its setters do to
 * those children. The fixture's helpers look the options up by name through the host's manager.
 * This lets each test compare the control's own answers with the children's selected and enabled
 * state. The last test builds the control with no children at all.
 */
#include "support/CustomControlTestHost.h"

#include "headset/CMagicControlUI.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/COptionUI.h"

#include <gtest/gtest.h>

namespace {

const char* const kLayout = R"(
<HorizontalLayout>
  <Option name="magic_enable_option" width="20"/>
  <HorizontalLayout name="magic_option_layout">
    <Option name="magic_option_1" group="magic"/>
    <Option name="magic_option_2" group="magic"/>
    <Option name="magic_option_3" group="magic"/>
    <Option name="magic_option_4" group="magic"/>
  </HorizontalLayout>
</HorizontalLayout>)";

class MagicControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        magic = new CMagicControlUI();
        CDialogBuilder builder;
        // The layout is built into the magic control, which is passed as the last argument; a null
        // result stops SetUp before the host is attached.
        ASSERT_NE(builder.CreateFromString(QString::fromLatin1(kLayout), nullptr, nullptr, magic),
                  nullptr);
        host.Attach(magic);
    }

    COptionUI* Option(const QString& name) { return host.manager.FindControlAs<COptionUI>(name); }
    COptionUI* Effect(int n) { return Option(QStringLiteral("magic_option_%1").arg(n)); }
    // Collects the numbers of the selected effect options, 1 to 4, in order, so that an empty list
    // means none is selected.
    QList<int> SelectedEffects() {
        QList<int> out;
        for (int n = 1; n <= 4; ++n)
            if (Effect(n)->IsSelected())
                out.append(n);
        return out;
    }

    CustomControlTestHost host{QSize(300, 40)};
    CMagicControlUI* magic = nullptr;
};

TEST_F(MagicControlTest, AnswersTheBaseClassName) {
    EXPECT_EQ(magic->GetClass(), QStringLiteral("HorizontalLayout"));
    EXPECT_EQ(magic->GetSelectedEffect(), 0);
    EXPECT_EQ(magic->GetMagicValue(), 0);
}

TEST_F(MagicControlTest, SelectEffectChoosesOneOptionQuietly) {
    struct Case {
        int asked, stored;
        QList<int> selected;
    };
    // The order matters: 0 after 4 has to clear the earlier choice. Out-of-range requests such as
    // 5 and -1 store 0 and leave no option selected, just as 0 does.
    const Case cases[] = {
        {2, 2, {2}}, {4, 4, {4}}, {0, 0, {}}, {1, 1, {1}}, {5, 0, {}}, {-1, 0, {}},
    };
    for (const Case& c : cases) {
        magic->SelectEffect(c.asked);
        EXPECT_EQ(magic->GetSelectedEffect(), c.stored) << c.asked;
        EXPECT_EQ(SelectedEffects(), c.selected) << c.asked;
    }
    // The host records no notification type for any of these calls.
    EXPECT_TRUE(host.types.isEmpty());
}

TEST_F(MagicControlTest, SwitchingEffectsOnEnablesTheOptions) {
    COptionUI* enable = Option(QStringLiteral("magic_enable_option"));
    CControlUI* layout = host.manager.FindControl(QStringLiteral("magic_option_layout"));
    magic->SetEffectsOn(true);
    EXPECT_TRUE(enable->IsSelected());
    EXPECT_TRUE(magic->IsEffectsOn());
    EXPECT_TRUE(layout->IsEnabled());

    magic->SetEffectsOn(false);
    EXPECT_FALSE(enable->IsSelected());
    EXPECT_FALSE(magic->IsEffectsOn());
    EXPECT_FALSE(layout->IsEnabled());
    EXPECT_FALSE(Effect(1)->isEnabled());

    // EnableEffects enables the option layout but leaves the enable option unselected, so
    // IsEffectsOn stays false.
    magic->EnableEffects(true);
    EXPECT_TRUE(layout->IsEnabled());
    EXPECT_FALSE(magic->IsEffectsOn());
    EXPECT_TRUE(host.types.isEmpty());
}

TEST(MagicControlAlone, MissingChildrenAreSkipped) {
    CMagicControlUI magic;
    magic.SetEffectsOn(true);
    // With no enable option to select, switching the effects on reads back as off, while the
    // effect number and the magic value are still stored and returned.
    EXPECT_FALSE(magic.IsEffectsOn());
    magic.SelectEffect(3);
    EXPECT_EQ(magic.GetSelectedEffect(), 3);
    magic.SetMagicValue(7);
    EXPECT_EQ(magic.GetMagicValue(), 7);
}

} // namespace
