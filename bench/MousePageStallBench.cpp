// The mouse page against the in-process simulated mouse, answering each report
// after 2 ms (the USB floor) or after 1000 ms: a DPI slider is dragged through 50
// values (one every 16 ms, as a hand does) and the profile is switched 10 times,
// while a 16 ms heartbeat on the window's thread records its longest gap.
// Counters:
//   max_stall_ms    longest time the window's thread did not run its heartbeat,
//                   beyond the heartbeat's own 16 ms
//   drag_writes     performance blocks the mouse received for the 50 drag steps
//   settled_ms      from the release of the slider until the mouse holds the last
//                   value (2 ms only; a 1000 ms mouse takes seconds by design)

#include "app/Families.h"
#include "device/CommandProtocol.h"
#include "device/DeviceCatalog.h"
#include "device/HidDevice.h"
#include "dialogs/CMsgWnd.h"
#include "mouse/MousePage.h"
#include "profile/DataFolders.h"
#include "sim/Simulator.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/ControlRegistry.h"
#include "ui/ProfileCommands.h"
#include "ui/SubLayoutFactory.h"
#include "uikit/CControlFactory.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CSliderUI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kHeartbeatMs = 16;
constexpr int kDragSteps = 50;
constexpr int kProfileSwitches = 10;

QApplication& App() {
    static int argc = 1;
    static char name[] = "MousePageStallBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Runs the event loop for ms milliseconds.
void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Reads the first two hex byte pairs as a little-endian 16-bit value, so "2003…" gives 0x20 | 0x03
// << 8 = 800; an answer shorter than four characters gives -1.
int HexWord(const std::string& hex) {
    return hex.size() < 4 ? -1
                          : static_cast<int>(std::stoul(hex.substr(0, 2), nullptr, 16) |
                                             std::stoul(hex.substr(2, 2), nullptr, 16) << 8);
}

// Setup runs once per latency case, outside the timed loop, so each case builds the page and opens
// the simulated mouse before any counter starts.
void MousePageStall(benchmark::State& state) {
    App();
    const int latencyMs = static_cast<int>(state.range(0));
    QTemporaryDir simDir;
    QTemporaryDir dataDir;
    tivrel::sim::Simulator sim;
    std::string error;
    if (!sim.start(simDir.path().toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Incremented from the simulator's log sink and read once with load() after the drag has
    // settled.
    std::atomic<int> blockWrites{0};
    sim.setLogSink([&blockWrites](const std::string& line) {
        // "node request reply": command byte 3, address bytes 5 and 6 of the request.
        const std::string request = line.substr(line.find(' ') + 1);
        // The request is hex text, two characters a byte: command byte 3 is characters 6–7, and
        // address bytes 5 and 6 are characters 10–13, so a write to address zero counts as one
        // block write; 14 characters guarantee all seven bytes are present.
        if (request.size() >= 14 &&
            std::stoul(request.substr(6, 2), nullptr, 16) == tivrel::CMD_WRITE_DATA &&
            request.substr(10, 4) == "0000")
            ++blockWrites;
    });
    sim.command("log mouse on");
    sim.command("plug mouse cable");
    HidDevice::SetDeviceRoot(simDir.path());
    SetDataHomeOverride(dataDir.path());
    SetDefaultDataFolderOverride(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/"));
    CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin/"));
    CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
    CResourceManager::GetInstance()->LoadLanguage(QStringLiteral("lan_en.xml"));
    RegisterFamilies();
    RegisterControlClasses(CControlFactory::GetInstance());
    // Every message box is answered as confirmed at once, so no dialog waits on a user during the
    // switches.
    CDeviceProfileUI::SetMessageFunction(
        [](QWidget*, const QString&, bool, int) { return UINT{MSG_RESULT_CONFIRM}; });

    QWidget window;
    window.resize(1000, 640);
    CPaintManagerUI manager;
    manager.Init(&window);
    SubLayoutFactory controls(&manager);
    CDialogBuilder builder;
    auto* page = qobject_cast<MousePage*>(
        builder.Create(QStringLiteral("XML\\DeviceXml\\mousedevice.xml"), {}, &controls, &manager));
    if (!page) {
        state.SkipWithError("the mouse page was not built");
        return;
    }
    manager.AttachDialog(page);
    const DevicePagePreset& preset = kDevicePagePresets[0];
    page->SetPageLayoutFile(QString::fromLatin1(preset.pageLayoutFile));
    page->SetKeyCount(preset.keyCount);
    page->SetLightCount(preset.lightCount);
    page->SetFamilyIndex(0);
    page->SetDeviceFolderName(QStringLiteral("mouse"));
    page->BindCatalogRow(DeviceCatalog()[4]);
    page->SetPageNumber(1);
    page->BuildKeyMaps();
    window.show();

    HidDevice lister;
    lister.Enumerate();
    QString path;
    // Keeps the last enumerated path with product 0x222E on interface 1, collection 4; an empty
    // path afterwards skips the case.
    for (const QString& p : lister.Paths()) {
        const HidPathInfo info = HidDevice::ParsePath(p);
        if (info.productId == 0x222E && info.interfaceNumber == 1 && info.collectionNumber == 4)
            path = p;
    }
    tivrel::CommandChannel& channel = page->Channel();
    if (path.isEmpty() || !channel.CableInterface().Open(path, true, true, true, false)) {
        state.SkipWithError("the simulated mouse was not found");
        return;
    }
    channel.SetOpen(true);
    channel.SelectInterface(1);
    // The first read and its settling run before the latency fault is set, so setup always runs
    // against the plain simulated mouse.
    page->OnInitialRead();
    page->SettleDeviceWork(60000);
    CDeviceProfileUI* panel = ProfileCommands::FindPanel(page);
    // A second profile gives the switch loop two profiles to alternate between; without a panel
    // the switch loop does not run.
    if (panel)
        panel->AddProfile();
    sim.command("fault mouse latency " + std::to_string(latencyMs));
    auto* slider = page->findChild<CSliderUI*>(QStringLiteral("DPI_slider_2"));

    double maxStall = 0;
    double settled = 0;
    int dragWrites = 0;
    for (auto _ : state) {
        // The heartbeat runs while the user acts, not while the bench waits for the mouse.
        QElapsedTimer beat;
        // Not reset between the drag and the switch phases, so it holds the longest gap of both.
        qint64 worstGap = 0;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout,
                         [&] { worstGap = std::max(worstGap, beat.restart()); });
        // Restarting the clock with the timer keeps the untimed settle between phases out of the
        // next gap.
        const auto startBeat = [&] {
            beat.start();
            heartbeat.start(kHeartbeatMs);
        };

        startBeat();
        blockWrites = 0;
        for (int step = 0; step < kDragSteps; ++step) {
            // Values run 800, 900, … 5700, one per 16 ms pump, each reported as a change of stage
            // 2.
            slider->SetValue(800 + 100 * step);
            page->OnDpiSliderChanged(2);
            Pump(kHeartbeatMs);
        }
        const std::vector<DpiStage> stages = page->Profile().GetDpiStages();
        // The value the mouse should end with; -1 if the profile has no stage 2.
        const int wanted = stages.size() > 2 ? stages[2].dpiX : -1;
        QElapsedTimer release;
        release.start();
        if (latencyMs < 100) {
            // Polls the mouse's stored word until it matches or 5 s pass; settled is then the wait
            // since the release.
            while (HexWord(sim.command("read mouse 34 2")) != wanted && release.elapsed() < 5000)
                Pump(1);
            settled = static_cast<double>(release.elapsed());
        } else {
            // A 1000 ms mouse is not waited for; only 48 ms of pumping follow so late stalls still
            // count.
            Pump(3 * kHeartbeatMs);
        }
        heartbeat.stop();
        // The heartbeat stops first, so this long wait for queued device work never counts as a
        // stall.
        page->SettleDeviceWork(600000);
        // Read after settling, so writes still queued when the drag ended are included.
        dragWrites = blockWrites.load();

        startBeat();
        for (int i = 0; i < kProfileSwitches && panel; ++i) {
            panel->SelectProfile(i % 2, false);
            ProfileCommands::ApplySelected(page, &window);
            Pump(kHeartbeatMs);
        }
        Pump(3 * kHeartbeatMs);
        heartbeat.stop();
        // The heartbeat's own interval is subtracted; a negative result is clamped at zero when
        // reported.
        maxStall = std::max(maxStall, static_cast<double>(worstGap - kHeartbeatMs));
        page->SettleDeviceWork(600000);
    }
    state.counters["max_stall_ms"] = std::max(0.0, maxStall);
    state.counters["drag_writes"] = dragWrites;
    if (latencyMs < 100)
        state.counters["settled_ms"] = settled;

    sim.command("fault mouse clear");
    delete page;
    sim.stop();
    // The device root and message function are reset so later benchmarks in the process get the
    // defaults.
    HidDevice::SetDeviceRoot(QString());
    CDeviceProfileUI::SetMessageFunction({});
}

} // namespace

// Runs once at each reply latency, 2 ms and 1000 ms, timed by wall clock since the work is
// waiting, not CPU.
BENCHMARK(MousePageStall)
    ->Arg(2)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
