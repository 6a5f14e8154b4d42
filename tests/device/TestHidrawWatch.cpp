// The node folder watch: which changes count, and losing the folder.

#include "device/HidrawWatch.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace tivrel {
namespace {

namespace fs = std::filesystem;

// The dev folder must exist before watch(), since watching a root without dev/ fails, as
// CannotWatchAMissingFolder shows.
class HidrawWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = fs::path(dir.path().toStdString());
        fs::create_directories(root / "dev");
        ASSERT_TRUE(watch.watch(dir.path()));
        ASSERT_TRUE(watch.isActive());
    }
    // Writing a byte creates the file if it is absent, which is the event the "appears" steps rely
    // on.
    void touch(const char* name) { std::ofstream(root / "dev" / name) << "x"; }

    QTemporaryDir dir;
    fs::path root;
    HidrawWatch watch;
};

TEST_F(HidrawWatchTest, ReportsChangesOfHidrawNodesOnly) {
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changed;
    };
    // Each step acts on dev/ and states whether takeChanges must report it. Only hidraw entries
    // count, including a permission change and a rename; ttyS0 never does.
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"node appears", [this] { touch("hidraw3"); }, true},
        {"other node appears", [this] { touch("ttyS0"); }, false},
        {"access granted",
         [this] {
             fs::permissions(root / "dev/hidraw3", fs::perms::owner_read,
                             fs::perm_options::replace);
         },
         true},
        {"node renamed", [this] { fs::rename(root / "dev/hidraw3", root / "dev/hidraw4"); }, true},
        {"node removed", [this] { fs::remove(root / "dev/hidraw4"); }, true},
        {"other node removed", [this] { fs::remove(root / "dev/ttyS0"); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(watch.takeChanges(), step.changed);
        EXPECT_FALSE(watch.takeChanges()); // read once
    }
    EXPECT_TRUE(watch.isActive());
    // root() returns the folder passed to watch(), not its dev/ subfolder.
    EXPECT_EQ(watch.root(), dir.path());
}

// Removing dev/ is reported once as a change and deactivates the watch, so later calls report
// nothing.
TEST_F(HidrawWatchTest, LosingTheFolderCountsAsAChangeAndEndsTheWatch) {
    fs::remove_all(root / "dev");
    EXPECT_TRUE(watch.takeChanges());
    EXPECT_FALSE(watch.isActive());
    EXPECT_FALSE(watch.takeChanges());
}

TEST(HidrawWatch, CannotWatchAMissingFolder) {
    QTemporaryDir dir;
    HidrawWatch watch;
    EXPECT_FALSE(watch.watch(dir.path())); // no dev/ inside
    EXPECT_FALSE(watch.isActive());
    EXPECT_FALSE(watch.takeChanges());
}

} // namespace
} // namespace tivrel
