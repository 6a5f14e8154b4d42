// The run-time catalogue: free rows, claiming a row for a path, releasing it.

#include "device/RuntimeCatalog.h"

#include <gtest/gtest.h>

namespace tivrel {
namespace {

// Indices into DeviceCatalog(): the tests expect rows 4 and 5 to be the mouse's command and event
// rows, and rows 0 and 2 to be keyboard command rows that differ only in kind.
constexpr int kMouseCommand = 4;
constexpr int kMouseEvent = 5;
constexpr int kKeyboardCableCommand = 0;
constexpr int kKeyboardReceiverCommand = 2;

// The two paths differ only in their collection suffix, so they count as two distinct paths.
const QString kCablePath = QStringLiteral("/dev/hidraw1#vid_320f&pid_222e&mi_01&col04");
const QString kEventPath = QStringLiteral("/dev/hidraw1#vid_320f&pid_222e&mi_01&col03");

// Copies a row of the constant table, which gives claim the key for that row.
DeviceCatalogEntry keyOf(int row) {
    return DeviceCatalog()[static_cast<std::size_t>(row)];
}

TEST(RuntimeCatalog, StartsAsTheConstantTableWithEveryRowFree) {
    // Row 3 of this copy is marked present with a path, yet the check expects every row to be
    // free, so the constructor must drop presence and path from the table it is given.
    DeviceCatalogTable dirty = DeviceCatalog();
    dirty[3].present = 1;
    dirty[3].devicePath = kCablePath;
    const auto check = [](const RuntimeCatalog& catalog) {
        const DeviceCatalogTable rows = catalog.snapshot();
        for (int i = 0; i < RuntimeCatalog::rowCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(CatalogRowsEqual(rows[static_cast<std::size_t>(i)], keyOf(i)));
            EXPECT_TRUE(rows[static_cast<std::size_t>(i)].isFree());
        }
        EXPECT_TRUE(catalog.anyFree());
        EXPECT_TRUE(catalog.presentRows().empty());
    };
    check(RuntimeCatalog());
    check(RuntimeCatalog(dirty));
}

TEST(RuntimeCatalog, ClaimMarksTheFirstEqualFreeRowPresent) {
    RuntimeCatalog catalog;
    EXPECT_TRUE(catalog.hasFreeRow(0x320F, 0x222E, 1, 4));
    // claim returns the index of the row it filled; each key here equals its own row, so the index
    // equals the constant.
    EXPECT_EQ(catalog.claim(keyOf(kMouseCommand), kCablePath), kMouseCommand);
    EXPECT_EQ(catalog.claim(keyOf(kMouseEvent), kEventPath), kMouseEvent);

    EXPECT_TRUE(catalog.isPresent(kMouseCommand));
    EXPECT_EQ(catalog.devicePath(kMouseCommand), kCablePath);
    EXPECT_EQ(catalog.row(kMouseEvent).devicePath, kEventPath);
    EXPECT_TRUE(catalog.holdsPath(kCablePath));
    // With rows 4 and 5 claimed, no free row is left for these four numbers.
    EXPECT_FALSE(catalog.hasFreeRow(0x320F, 0x222E, 1, 4));
    EXPECT_TRUE(catalog.hasFreeRow(0x320F, 0x2261, 1, 4)); // the receiver rows stay free
    const std::vector<std::pair<int, QString>> expected{{kMouseCommand, kCablePath},
                                                        {kMouseEvent, kEventPath}};
    EXPECT_EQ(catalog.presentRows(), expected);
}

TEST(RuntimeCatalog, ClaimRefusesWhatWouldFillARowTwiceOrTakeAPathTwice) {
    RuntimeCatalog catalog;
    const QString idless = QStringLiteral("/dev/hidraw7#&mi_01&col04");
    // A path without vendor or product ids is still accepted; ASSERT because the cases below rely
    // on row 0 being held by it.
    ASSERT_EQ(catalog.claim(keyOf(kKeyboardCableCommand), idless), kKeyboardCableCommand);

    struct Case {
        const char* what;
        DeviceCatalogEntry key;
        QString path;
    };
    const Case cases[] = {
        {"row already present", keyOf(kKeyboardCableCommand),
         QStringLiteral("/dev/hidraw8#&mi_01&col04")},
        // Rows 0 and 2 differ only in kind: one interface must not fill both.
        {"path held by another row", keyOf(kKeyboardReceiverCommand), idless},
        {"empty path", keyOf(kMouseCommand), QString()},
        {"no such row", DeviceCatalogEntry{}, QStringLiteral("/dev/hidraw9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // -1 is the refusal; every case meets a catalogue where only row 0 is present.
        EXPECT_EQ(catalog.claim(c.key, c.path), -1);
    }
    // The refused claim for row 2 left it free, so a refusal changes nothing.
    EXPECT_TRUE(catalog.row(kKeyboardReceiverCommand).isFree());
}

TEST(RuntimeCatalog, ReleaseFreesARowOnce) {
    RuntimeCatalog catalog;
    ASSERT_EQ(catalog.claim(keyOf(kMouseCommand), kCablePath), kMouseCommand);
    // release is true only when it frees a present row; a second call, or an index outside
    // 0..rowCount()-1, gives false.
    EXPECT_TRUE(catalog.release(kMouseCommand));
    EXPECT_TRUE(catalog.row(kMouseCommand).isFree());
    EXPECT_FALSE(catalog.holdsPath(kCablePath));
    EXPECT_FALSE(catalog.release(kMouseCommand));
    EXPECT_FALSE(catalog.release(-1));
    EXPECT_FALSE(catalog.release(RuntimeCatalog::rowCount()));
    EXPECT_EQ(catalog.claim(keyOf(kMouseCommand), kCablePath), kMouseCommand); // free again

    // Out-of-range accessors answer with neutral values instead of failing: kind 0, not present,
    // an empty path.
    EXPECT_EQ(catalog.row(-1).kind, 0);
    EXPECT_FALSE(catalog.isPresent(RuntimeCatalog::rowCount()));
    EXPECT_TRUE(catalog.devicePath(99).isEmpty());
}

} // namespace
} // namespace tivrel
