// Recording 4000 key events into one macro of the editor built from the skin, shown in
// an offscreen window, the event loop run after each event (so the list's layout and
// paint are counted as a user would wait for them).
// Counters:
//   early_us   mean cost of events 10-19 (microseconds)
//   late_us    mean cost of events 3990-3999
//   ratio      late_us / early_us: a list that is rebuilt or laid out whole per row
//              grows with its length; the goal is at most 2

#include "pages/CMacroControlUI.h"
#include "ui/ControlRegistry.h"
#include "uikit/CControlFactory.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

namespace {

constexpr int kEvents = 4000;
constexpr WORD kScanA = 0x1E;

QApplication& App() {
    static int argc = 1;
    static char name[] = "MacroRecordBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

double Mean(const std::vector<qint64>& ns, int from, int to) {
    return std::accumulate(ns.begin() + from, ns.begin() + to, 0.0) / (to - from) / 1000.0;
}

void BM_Record4000Events(benchmark::State& state) {
    App();
    CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin/"));
    CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
    CResourceManager::GetInstance()->LoadLanguage(QStringLiteral("lan_en.xml"));
    RegisterControlClasses(CControlFactory::GetInstance());
    double early = 0;
    double late = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QWidget window;
        CPaintManagerUI manager;
        manager.Init(&window);
        CDialogBuilder builder;
        auto* panel = qobject_cast<CMacroControlUI*>(builder.Create(
            QStringLiteral("XML\\CustomControlXML\\MacroControl.xml"), {}, nullptr, &manager));
        manager.AttachDialog(panel);
        panel->setParent(&window);
        window.resize(1000, 600);
        panel->resize(1000, 600);
        window.show();
        panel->SetFolder(dir.path() + QLatin1Char('/'));
        panel->AddMacro();
        panel->StartRecording(QStringLiteral("macro_btn_starredio"));
        QApplication::processEvents();
        state.ResumeTiming();

        std::vector<qint64> ns(kEvents);
        QElapsedTimer clock;
        for (int i = 0; i < kEvents; ++i) {
            clock.start();
            panel->OnKeyEvent(CMacroControlUI::kRecordAppend, i % 2 == 0, kScanA, false);
            QApplication::processEvents();
            ns[static_cast<std::size_t>(i)] = clock.nsecsElapsed();
        }

        state.PauseTiming();
        if (panel->ActionCount() != kEvents)
            state.SkipWithError("not every event was recorded");
        early = Mean(ns, 10, 20);
        late = Mean(ns, kEvents - 10, kEvents);
        panel->StopRecording();
        state.ResumeTiming();
    }
    state.counters["early_us"] = early;
    state.counters["late_us"] = late;
    state.counters["ratio"] = early > 0 ? late / early : 0;
}
BENCHMARK(BM_Record4000Events)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
