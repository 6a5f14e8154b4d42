// The device ids files: good entries fill the rows and presets of their device,
// bad files and entries are skipped with a warning naming the file, later files
// replace earlier ones, and a device presenting ids from a file is found by the
// scanner on the row of its family (a fake keyboard, and the simulator's devices
// with the simulator's own list).

#include "device/DeviceIds.h"
#include "device/DeviceScanner.h"
#include "device/HidDevice.h"
#include "sim/Simulator.h"

#include "FakeHidDescriptors.h"
#include "FakeHidTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace tivrel {
namespace {

using namespace std::chrono_literals;

constexpr int kKeyboardCommand = 0;
constexpr int kKeyboardEvent = 1;
constexpr int kKeyboardReceiverCommand = 2;
constexpr int kKeyboardReceiverEvent = 3;
constexpr int kMouseCable = 4;
constexpr int kPadCommand = 8;
constexpr int kPadEvent = 9;
constexpr int kHeadset = 10;

constexpr int kMousePreset = 0;
constexpr int kKeyboardPreset = 1;
constexpr int kPadPreset = 2;
constexpr int kHeadsetPreset = 3;

// A folder of device ids files written by the test.
class IdFiles {
public:
    QString write(const QString& name, const QByteArray& text) {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

std::pair<WORD, WORD> IdsOf(const DeviceCatalogData& data, int row) {
    const DeviceCatalogEntry& e = data.rows[static_cast<std::size_t>(row)];
    return {e.vendorId, e.productId};
}

std::pair<WORD, WORD> PresetIds(const DeviceCatalogData& data, int preset) {
    const DeviceListPreset& p = data.listPresets[static_cast<std::size_t>(preset)];
    return {p.vendorId, p.productId};
}

using Ids = std::pair<WORD, WORD>;
const Ids kZero{0, 0};

void ExpectBuiltIn(const DeviceCatalogData& data) {
    const DeviceCatalogData& builtIn = BuiltInCatalogData();
    for (int row = 0; row < kDeviceCatalogRowCount; ++row)
        EXPECT_EQ(IdsOf(data, row), IdsOf(builtIn, row)) << "row " << row;
    for (int preset = 0; preset < kDeviceFamilyCount; ++preset)
        EXPECT_EQ(PresetIds(data, preset), PresetIds(builtIn, preset)) << "preset " << preset;
}

// --- Good files --------------------------------------------------------------------------

TEST(DeviceIds, AnEntryFillsEveryRowOfItsDeviceAndItsFamilysPreset) {
    IdFiles files;
    DeviceIds ids;
    ids.read(files.write(QStringLiteral("DeviceIds.json"), R"({"devices": [
        {"device": "keyboard", "id": "ABCD:1234", "name": "Desk keyboard"},
        {"device": "keyboard-receiver", "id": "abcd:1235"},
        {"device": "mouse-pad", "id": "abcd:2000"},
        {"device": "headset", "id": "abcd:3000"}]})"));
    EXPECT_TRUE(ids.warnings().isEmpty()) << ids.warnings().join('\n').toStdString();
    const DeviceCatalogData data = ids.catalogue();

    EXPECT_EQ(IdsOf(data, kKeyboardCommand), Ids(0xABCD, 0x1234));
    EXPECT_EQ(IdsOf(data, kKeyboardEvent), Ids(0xABCD, 0x1234));
    EXPECT_EQ(IdsOf(data, kKeyboardReceiverCommand), Ids(0xABCD, 0x1235));
    EXPECT_EQ(IdsOf(data, kKeyboardReceiverEvent), Ids(0xABCD, 0x1235));
    EXPECT_EQ(IdsOf(data, kPadCommand), Ids(0xABCD, 0x2000));
    EXPECT_EQ(IdsOf(data, kPadEvent), Ids(0xABCD, 0x2000));
    EXPECT_EQ(IdsOf(data, kHeadset), Ids(0xABCD, 0x3000));
    for (int row = 4; row <= 7; ++row)
        EXPECT_EQ(IdsOf(data, row), IdsOf(BuiltInCatalogData(), row)) << "mouse row " << row;
    EXPECT_EQ(PresetIds(data, kMousePreset), Ids(0x320F, 0x222E));
    EXPECT_EQ(PresetIds(data, kKeyboardPreset), Ids(0xABCD, 0x1234));
    EXPECT_EQ(PresetIds(data, kPadPreset), Ids(0xABCD, 0x2000));
    EXPECT_EQ(PresetIds(data, kHeadsetPreset), Ids(0xABCD, 0x3000));
    EXPECT_EQ(ids.assignments().at(DEVICE_KIND_KEYBOARD).name, QStringLiteral("Desk keyboard"));

    // The look-ups of the scanner and the device list, on the filled tables.
    EXPECT_EQ(FindCatalogRow(data.rows, 0xABCD, 0x1234, DEVICE_KIND_KEYBOARD, ROLE_COMMAND),
              kKeyboardCommand);
    EXPECT_EQ(FindCatalogRow(data.rows, 0xABCD, 0x1235, DEVICE_KIND_KEYBOARD_RECEIVER, ROLE_EVENT),
              kKeyboardReceiverEvent);
    EXPECT_EQ(FindCatalogRow(data.rows, 0, 0, DEVICE_KIND_KEYBOARD, ROLE_COMMAND), -1);
    const std::pair<int, int> presetOfRow[] = {{kKeyboardCommand, kKeyboardPreset},
                                               {kKeyboardReceiverCommand, kKeyboardPreset},
                                               {kPadCommand, kPadPreset},
                                               {kHeadset, kHeadsetPreset},
                                               {kMouseCable, kMousePreset}};
    for (const auto& [row, preset] : presetOfRow)
        EXPECT_EQ(FindDeviceListPresetForRow(data.rows, data.listPresets, row, 0), preset)
            << "row " << row;
}

TEST(DeviceIds, WithoutIdsTheZeroRowsStay) {
    IdFiles files;
    DeviceIds ids;
    ids.read(files.path() + QStringLiteral("/missing.json"));
    ids.read(files.write(QStringLiteral("empty.json"), R"({"devices": []})"));
    EXPECT_TRUE(ids.warnings().isEmpty());
    const DeviceCatalogData data = ids.catalogue();
    ExpectBuiltIn(data);
    EXPECT_EQ(FindCatalogRow(data.rows, 0, 0, DEVICE_KIND_KEYBOARD, ROLE_COMMAND),
              kKeyboardCommand);
    EXPECT_EQ(FindDeviceListPresetForRow(data.rows, data.listPresets, kKeyboardReceiverCommand, 0),
              kKeyboardPreset);
}

TEST(DeviceIds, TheShippedFileReadsWithoutWarnings) {
    DeviceIds ids;
    ids.read(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/DeviceIds.json"));
    EXPECT_TRUE(ids.warnings().isEmpty()) << ids.warnings().join('\n').toStdString();
}

// --- Bad files and entries -------------------------------------------------------------------

struct BadFile {
    const char* text;
    const char* why;
};

TEST(DeviceIds, AFileThatIsNotJsonOfTheRightShapeIsSkippedWithAWarningNamingIt) {
    const BadFile cases[] = {
        {"this is not JSON", "skipped: not JSON"},
        {"", "skipped: not JSON"},
        {"{\"devices\": [", "skipped: not JSON"},
        {"{\"devices\": []} and more", "skipped: not JSON"},
        {"// a comment\n{\"devices\": []}", "skipped: not JSON"},
        {"{\"devices\": [], \"devices\": []}", "skipped: not JSON"},
        {"[]", "skipped: expected an object with a \"devices\" list"},
        {"{}", "skipped: expected an object with a \"devices\" list"},
        {"{\"devices\": {\"device\": \"keyboard\", \"id\": \"abcd:0001\"}}",
         "skipped: expected an object with a \"devices\" list"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.text);
        IdFiles files;
        DeviceIds ids;
        const QString path = files.write(QStringLiteral("DeviceIds.json"), c.text);
        ids.read(path);
        ASSERT_EQ(ids.warnings().size(), 1);
        EXPECT_TRUE(
            ids.warnings()[0].startsWith(path + QStringLiteral(": ") + QString::fromUtf8(c.why)))
            << ids.warnings()[0].toStdString();
        ExpectBuiltIn(ids.catalogue());
    }
}

TEST(DeviceIds, AFolderInPlaceOfTheFileIsSkippedWithAWarning) {
    IdFiles files;
    const QString path = files.path() + QStringLiteral("/DeviceIds.json");
    ASSERT_TRUE(QDir().mkpath(path));
    DeviceIds ids;
    ids.read(path);
    ASSERT_EQ(ids.warnings().size(), 1);
    EXPECT_TRUE(ids.warnings()[0].startsWith(path + QStringLiteral(": skipped: ")));
    ExpectBuiltIn(ids.catalogue());
}

TEST(DeviceIds, APipeInPlaceOfTheFileIsSkippedWithoutWaitingForIt) {
    IdFiles files;
    const QString path = files.path() + QStringLiteral("/DeviceIds.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    DeviceIds ids;
    ids.read(path); // opening a pipe nobody writes would block
    ASSERT_EQ(ids.warnings().size(), 1);
    EXPECT_TRUE(ids.warnings()[0].startsWith(path + QStringLiteral(": skipped: ")));
    ExpectBuiltIn(ids.catalogue());
}

TEST(DeviceIds, ABadEntryIsSkippedWithAWarningNamingTheFile) {
    const BadFile cases[] = {
        {R"(42)", "not an object"},
        {R"("keyboard abcd:0001")", "not an object"},
        {R"({"id": "abcd:0001"})", "\"device\" must be one of keyboard, keyboard-receiver, "
                                   "mouse-pad, headset"},
        {R"({"device": 1, "id": "abcd:0001"})", "\"device\" must be one of"},
        {R"({"device": "mouse", "id": "abcd:0001"})", "\"device\" must be one of"},
        {R"({"device": "Keyboard", "id": "abcd:0001"})", "\"device\" must be one of"},
        {R"({"device": "keyboard"})", "\"id\" must be vendor:product as lsusb prints it"},
        {R"({"device": "keyboard", "id": 43981})", "\"id\" must be vendor:product"},
        {R"({"device": "keyboard", "id": ["abcd", "0001"]})", "\"id\" must be vendor:product"},
        {R"({"device": "keyboard", "id": "0xabcd:0x0001"})", "\"id\" must be vendor:product"},
        {R"({"device": "keyboard", "id": "abcd0001"})", "\"id\" must be vendor:product"},
        {R"({"device": "keyboard", "id": "abcd:1"})", "\"id\" must be vendor:product"},
        {R"({"device": "keyboard", "id": " abcd:0001"})", "\"id\" must be vendor:product"},
        {R"({"device": "keyboard", "id": "abcd:0001", "name": 7})", "\"name\" must be a text"},
        {R"({"device": "keyboard", "id": "0000:5055"})", "vendor 0000 is no device's vendor"},
        {R"({"device": "keyboard", "id": "0000:0000"})", "vendor 0000 is no device's vendor"},
        {R"({"device": "keyboard", "id": "320f:222e"})", "320f:222e is the mouse's own id"},
        {R"({"device": "headset", "id": "320F:2261"})", "320f:2261 is the mouse-receiver's own id"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.text);
        IdFiles files;
        DeviceIds ids;
        const QString path = files.write(QStringLiteral("DeviceIds.json"),
                                         QByteArray("{\"devices\": [") + c.text + "]}");
        ids.read(path);
        ASSERT_EQ(ids.warnings().size(), 1);
        EXPECT_TRUE(ids.warnings()[0].startsWith(path + QStringLiteral(": entry 1 skipped: ") +
                                                 QString::fromUtf8(c.why)))
            << ids.warnings()[0].toStdString();
        ExpectBuiltIn(ids.catalogue());
    }
}

TEST(DeviceIds, ABadEntryLeavesTheGoodOnesOfItsFile) {
    IdFiles files;
    DeviceIds ids;
    const QString path = files.write(QStringLiteral("DeviceIds.json"), R"({"devices": [
        {"device": "keyboard", "id": "abcd:0001"},
        {"device": "mouse-pad", "id": "0000:0001"},
        {"device": "headset", "id": "abcd:0003"}]})");
    ids.read(path);
    ASSERT_EQ(ids.warnings().size(), 1);
    EXPECT_TRUE(ids.warnings()[0].startsWith(path + QStringLiteral(": entry 2 skipped: ")));
    const DeviceCatalogData data = ids.catalogue();
    EXPECT_EQ(IdsOf(data, kKeyboardCommand), Ids(0xABCD, 0x0001));
    EXPECT_EQ(IdsOf(data, kPadCommand), kZero);
    EXPECT_EQ(IdsOf(data, kHeadset), Ids(0xABCD, 0x0003));
}

TEST(DeviceIds, TheSameIdForTwoDevicesSkipsBothWithWarningsNamingTheFile) {
    IdFiles files;
    DeviceIds ids;
    const QString path = files.write(QStringLiteral("DeviceIds.json"), R"({"devices": [
        {"device": "keyboard", "id": "abcd:0001"},
        {"device": "headset", "id": "abcd:0002"},
        {"device": "mouse-pad", "id": "ABCD:0001"}]})");
    ids.read(path);
    ASSERT_EQ(ids.warnings().size(), 2);
    EXPECT_EQ(ids.warnings()[0],
              path + QStringLiteral(": entry 1 skipped: entry 3 gives abcd:0001 to the "
                                    "mouse-pad too"));
    EXPECT_EQ(ids.warnings()[1],
              path + QStringLiteral(": entry 3 skipped: entry 1 gives abcd:0001 to the "
                                    "keyboard too"));
    const DeviceCatalogData data = ids.catalogue();
    EXPECT_EQ(IdsOf(data, kKeyboardCommand), kZero);
    EXPECT_EQ(IdsOf(data, kPadCommand), kZero);
    EXPECT_EQ(IdsOf(data, kHeadset), Ids(0xABCD, 0x0002));
}

TEST(DeviceIds, ADeviceListedTwiceInOneFileIsSkipped) {
    IdFiles files;
    DeviceIds ids;
    const QString path = files.write(QStringLiteral("DeviceIds.json"), R"({"devices": [
        {"device": "keyboard", "id": "abcd:0001"},
        {"device": "keyboard", "id": "abcd:0002"}]})");
    ids.read(path);
    ASSERT_EQ(ids.warnings().size(), 2);
    EXPECT_TRUE(ids.warnings()[0].startsWith(path + QStringLiteral(": entry 1 skipped: entry 2 "
                                                                   "names the keyboard too")));
    EXPECT_TRUE(ids.warnings()[1].startsWith(path + QStringLiteral(": entry 2 skipped: entry 1 ")));
    ExpectBuiltIn(ids.catalogue());
}

// --- Several files ---------------------------------------------------------------------------

TEST(DeviceIds, ALaterFileReplacesAndExtendsAnEarlierOne) {
    IdFiles files;
    DeviceIds ids;
    const QString factory = files.write(QStringLiteral("factory.json"), R"({"devices": [
        {"device": "keyboard", "id": "abcd:0001"},
        {"device": "headset", "id": "abcd:0003"}]})");
    const QString owner = files.write(QStringLiteral("owner.json"), R"({"devices": [
        {"device": "keyboard", "id": "abcd:0002", "name": "mine"},
        {"device": "mouse-pad", "id": "abcd:0004"}]})");
    ids.read(factory);
    ids.read(owner);
    EXPECT_TRUE(ids.warnings().isEmpty()) << ids.warnings().join('\n').toStdString();
    const DeviceCatalogData data = ids.catalogue();
    EXPECT_EQ(IdsOf(data, kKeyboardCommand), Ids(0xABCD, 0x0002));
    EXPECT_EQ(IdsOf(data, kHeadset), Ids(0xABCD, 0x0003));
    EXPECT_EQ(IdsOf(data, kPadCommand), Ids(0xABCD, 0x0004));
    EXPECT_EQ(PresetIds(data, kKeyboardPreset), Ids(0xABCD, 0x0002));
    EXPECT_EQ(ids.assignments().at(DEVICE_KIND_KEYBOARD).file, owner);
    EXPECT_EQ(ids.assignments().at(DEVICE_KIND_HEADSET).file, factory);
}

TEST(DeviceIds, AnIdAnEarlierFileGaveAnotherDeviceIsSkipped) {
    IdFiles files;
    DeviceIds ids;
    const QString factory =
        files.write(QStringLiteral("factory.json"),
                    R"({"devices": [{"device": "keyboard", "id": "abcd:0001"}]})");
    const QString owner =
        files.write(QStringLiteral("owner.json"),
                    R"({"devices": [{"device": "mouse-pad", "id": "abcd:0001"}]})");
    ids.read(factory);
    ids.read(owner);
    ASSERT_EQ(ids.warnings().size(), 1);
    EXPECT_EQ(ids.warnings()[0], owner +
                                     QStringLiteral(": entry 1 skipped: abcd:0001 is the "
                                                    "keyboard's id from ") +
                                     factory);
    const DeviceCatalogData data = ids.catalogue();
    EXPECT_EQ(IdsOf(data, kKeyboardCommand), Ids(0xABCD, 0x0001));
    EXPECT_EQ(IdsOf(data, kPadCommand), kZero);
}

TEST(DeviceIds, AFileThatMovesAnIdToAnotherDeviceGivesTheFirstOneNewIds) {
    IdFiles files;
    DeviceIds ids;
    ids.read(files.write(QStringLiteral("factory.json"),
                         R"({"devices": [{"device": "keyboard", "id": "abcd:0001"}]})"));
    ids.read(files.write(QStringLiteral("owner.json"), R"({"devices": [
        {"device": "mouse-pad", "id": "abcd:0001"},
        {"device": "keyboard", "id": "abcd:0002"}]})"));
    EXPECT_TRUE(ids.warnings().isEmpty()) << ids.warnings().join('\n').toStdString();
    const DeviceCatalogData data = ids.catalogue();
    EXPECT_EQ(IdsOf(data, kKeyboardCommand), Ids(0xABCD, 0x0002));
    EXPECT_EQ(IdsOf(data, kPadCommand), Ids(0xABCD, 0x0001));
}

TEST(DeviceIds, NoTwoDevicesEverEndWithTheSameIds) {
    // The owner's keyboard entry collides with the factory headset and is skipped, so
    // the factory keyboard keeps abcd:0001, which the owner's pad entry then collides with.
    IdFiles files;
    DeviceIds ids;
    ids.read(files.write(QStringLiteral("factory.json"), R"({"devices": [
        {"device": "keyboard", "id": "abcd:0001"},
        {"device": "headset", "id": "abcd:0003"}]})"));
    const QString owner = files.write(QStringLiteral("owner.json"), R"({"devices": [
        {"device": "keyboard", "id": "abcd:0003"},
        {"device": "mouse-pad", "id": "abcd:0001"}]})");
    ids.read(owner);
    ASSERT_EQ(ids.warnings().size(), 2);
    EXPECT_TRUE(ids.warnings()[0].startsWith(owner + QStringLiteral(": entry 1 skipped: abcd:0003 "
                                                                    "is the headset's id")));
    EXPECT_TRUE(ids.warnings()[1].startsWith(owner + QStringLiteral(": entry 2 skipped: abcd:0001 "
                                                                    "is the keyboard's id")));
    const DeviceCatalogData data = ids.catalogue();
    EXPECT_EQ(IdsOf(data, kKeyboardCommand), Ids(0xABCD, 0x0001));
    EXPECT_EQ(IdsOf(data, kHeadset), Ids(0xABCD, 0x0003));
    EXPECT_EQ(IdsOf(data, kPadCommand), kZero);
}

// --- The files read at start -----------------------------------------------------------------

// The default data folder, the owner's folder and the device root of the test.
class StartFiles : public ::testing::Test {
protected:
    void SetUp() override { HidDevice::SetDeviceRoot(root.path()); }
    void TearDown() override { HidDevice::SetDeviceRoot(QString()); }

    QStringList files() const { return DeviceIdsFiles(defaults.path(), owner.path()); }

    IdFiles defaults;
    IdFiles owner;
    IdFiles root;
};

// Collects what is written to the log while alive.
class LogCapture {
public:
    LogCapture() {
        s_active = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    QStringList warnings() const { return m_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (LogCapture* self = s_active; self && type == QtWarningMsg)
            self->m_warnings.append(message);
    }
    static inline LogCapture* s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_warnings;
};

TEST_F(StartFiles, DefaultDataThenTheOwnersFileThenTheSimulatorsList) {
    EXPECT_EQ(files(), (QStringList{defaults.path() + QStringLiteral("/DeviceIds.json"),
                                    owner.path() + QStringLiteral("/DeviceIds.json"),
                                    root.path() + QStringLiteral("/DeviceIds.json")}));
    HidDevice::SetDeviceRoot(QStringLiteral("/"));
    EXPECT_EQ(files().size(), 2); // real hardware: no simulator's list
}

TEST_F(StartFiles, LoadingReadsAllThreeInOrderAndLogsEachWarning) {
    defaults.write(QStringLiteral("DeviceIds.json"), R"({"devices": [
        {"device": "keyboard", "id": "abcd:0001"},
        {"device": "headset", "id": "abcd:0003"}]})");
    const QString mine = owner.write(QStringLiteral("DeviceIds.json"), R"({"devices": [
        {"device": "keyboard", "id": "abcd:0002"},
        {"device": "mouse-pad", "id": "0000:0001"}]})");
    const QString simulated = root.write(QStringLiteral("DeviceIds.json"), "not JSON");
    LogCapture log;
    const DeviceCatalogData data = LoadDeviceCatalogData(files());
    EXPECT_EQ(IdsOf(data, kKeyboardCommand), Ids(0xABCD, 0x0002));
    EXPECT_EQ(IdsOf(data, kHeadset), Ids(0xABCD, 0x0003));
    EXPECT_EQ(IdsOf(data, kPadCommand), kZero);
    const QStringList warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(mine + QStringLiteral(": entry 2 skipped: vendor 0000")));
    EXPECT_TRUE(warnings[1].contains(simulated + QStringLiteral(": skipped: not JSON")));
}

// --- A device presenting ids from a file -----------------------------------------------------

// The rows the scanner reported arriving.
class Arrivals {
public:
    LRESULT send(UINT msg, WPARAM wParam) {
        const std::lock_guard lock(m_mutex);
        if (msg == kScannerArrivalMessage)
            m_rows.insert(static_cast<int>(wParam));
        m_changed.notify_all();
        return 0;
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] { return m_rows.size() >= count; });
    }
    std::set<int> rows() {
        const std::lock_guard lock(m_mutex);
        return m_rows;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<int> m_rows;
};

std::unique_ptr<DeviceScanner> StartScanner(RuntimeCatalog& catalog, Arrivals& arrivals) {
    auto scanner = std::make_unique<DeviceScanner>(
        catalog, DeviceScannerMessages{},
        [&arrivals](UINT m, WPARAM w, LPARAM) { return arrivals.send(m, w); },
        [](UINT, WPARAM, LPARAM) {});
    EXPECT_TRUE(scanner->start());
    return scanner;
}

class FakeKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.valid());
        fakehid::NodeSetup keyboard;
        keyboard.vendorId = 0xF00D; // made up
        keyboard.productId = 0x0001;
        keyboard.descriptor = fakehid::mouseInterface1(); // the family's interface 1
        ASSERT_TRUE(tree.addNode(0, keyboard).ok());
        HidDevice::SetDeviceRoot(tree.root());
    }
    void TearDown() override { HidDevice::SetDeviceRoot(QString()); }

    fakehid::FakeHidTree tree;
    IdFiles files;
};

TEST_F(FakeKeyboard, IsFoundOnTheKeyboardRowsOnceAFileNamesItsId) {
    DeviceIds ids;
    ids.read(files.write(QStringLiteral("DeviceIds.json"),
                         R"({"devices": [{"device": "keyboard", "id": "f00d:0001"}]})"));
    ASSERT_TRUE(ids.warnings().isEmpty());
    RuntimeCatalog catalog(ids.catalogue());
    EXPECT_EQ(
        FindCatalogRow(catalog.data().rows, 0xF00D, 0x0001, DEVICE_KIND_KEYBOARD, ROLE_COMMAND),
        kKeyboardCommand);

    Arrivals arrivals;
    const auto scanner = StartScanner(catalog, arrivals);
    ASSERT_TRUE(arrivals.waitFor(2));
    scanner->stop();
    EXPECT_EQ(arrivals.rows(), (std::set<int>{kKeyboardCommand, kKeyboardEvent}));
    EXPECT_TRUE(catalog.devicePath(kKeyboardCommand).contains(QLatin1String("&col04")));
    EXPECT_TRUE(catalog.devicePath(kKeyboardEvent).contains(QLatin1String("&col03")));
    EXPECT_EQ(FindDeviceListPresetForRow(catalog.snapshot(), catalog.data().listPresets,
                                         kKeyboardCommand, 0),
              kKeyboardPreset);
}

TEST_F(FakeKeyboard, StaysUnknownWithoutIds) {
    RuntimeCatalog catalog;
    Arrivals arrivals;
    const auto scanner = StartScanner(catalog, arrivals);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (scanner->passCount() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(500ms); // several pass intervals: a retry would have come
    scanner->stop();
    EXPECT_GE(scanner->passCount(), 1u);
    EXPECT_TRUE(arrivals.rows().empty());
}

// The simulator writes its own list; its keyboard, pad and headset present the ids in it.
class SimulatorList : public StartFiles {
protected:
    void SetUp() override {
        StartFiles::SetUp();
        std::string error;
        ASSERT_TRUE(sim.start(simRoot.path().toStdString(), &error)) << error;
        HidDevice::SetDeviceRoot(simRoot.path());
    }
    void TearDown() override {
        sim.stop();
        StartFiles::TearDown();
    }

    QTemporaryDir simRoot;
    sim::Simulator sim;
};

TEST_F(SimulatorList, SimulatedDevicesAreFoundOnTheRowsOfTheirFamilies) {
    LogCapture log;
    RuntimeCatalog catalog(LoadDeviceCatalogData(files()));
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().join('\n').toStdString();
    const DeviceCatalogData& data = catalog.data();
    EXPECT_EQ(IdsOf(data, kKeyboardCommand), Ids(0x320F, 0x2231));
    EXPECT_EQ(IdsOf(data, kKeyboardReceiverCommand), Ids(0x320F, 0x2262));
    EXPECT_EQ(IdsOf(data, kPadCommand), Ids(0x320F, 0x2230));
    EXPECT_EQ(IdsOf(data, kHeadset), Ids(0x1209, 0x0004));

    Arrivals arrivals;
    const auto scanner = StartScanner(catalog, arrivals);
    for (const char* line :
         {"plug keyboard cable", "plug keyboard receiver", "plug pad cable", "plug headset cable"})
        ASSERT_EQ(sim.command(line), "ok") << line;
    ASSERT_TRUE(arrivals.waitFor(7));
    scanner->stop();
    EXPECT_EQ(arrivals.rows(),
              (std::set<int>{kKeyboardCommand, kKeyboardEvent, kKeyboardReceiverCommand,
                             kKeyboardReceiverEvent, kPadCommand, kPadEvent, kHeadset}));
}

// A keyboard by cable that presents no ids is left out of the simulator's list,
// so the catalogue's own keyboard rows (vendor and product 0) take it.
TEST_F(SimulatorList, AKeyboardWithoutIdsTakesTheCataloguesOwnRows) {
    ASSERT_EQ(sim.command("plug keyboard cable noids"), "ok");
    RuntimeCatalog catalog(LoadDeviceCatalogData(files()));
    const DeviceCatalogData& data = catalog.data();
    EXPECT_EQ(IdsOf(data, kKeyboardCommand), kZero);
    EXPECT_EQ(IdsOf(data, kKeyboardReceiverCommand), Ids(0x320F, 0x2262));

    Arrivals arrivals;
    const auto scanner = StartScanner(catalog, arrivals);
    ASSERT_TRUE(arrivals.waitFor(2));
    scanner->stop();
    EXPECT_EQ(arrivals.rows(), (std::set<int>{kKeyboardCommand, kKeyboardEvent}));
}

} // namespace
} // namespace tivrel
