// The settings window against a local HTTPS service: the list the check fills, the
// status line and date file, the confirmed update running through download,
// verification and installer, the installer's reports over the bus, and the close
// rules.

#include "UpdateTestServer.h"

#include "online/CSetWnd.h"
#include "online/CUpdateInfoListItemUI.h"
#include "online/UpdateInstall.h"
#include "platform/MessageBusService.h"
#include "platform/MessageNumbers.h"
#include "platform/RegisteredMessages.h"
#include "profile/DataFolders.h"
#include "profile/JsonFile.h"
#include "uikit/CControlUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/UiTestDriver.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tivrel::online;
using update_test::kAppRow;
using update_test::kMouseRow;
using update_test::TestCertificates;
using update_test::TestServer;

namespace {

// Drives the settings window against a local HTTPS test server. Each test sets the server's
// answers, opens the window with options that point at the server and its test CA, and waits for
// the update check. It then clicks through the UI and inspects entry states, the status line, the
// date file, messages to a recording main window and a log written by a test updater program. The
// fixture redirects the data and cache homes into a temporary folder and reloads the skin
// resources per test; TearDown undoes both. Environment variables set before the window starts the
// updater steer its behaviour.
const QString kUpdater = QStringLiteral(TIVREL_TEST_UPDATER);

// Gives an empty array when the file cannot be opened, so UpdaterStarts counts 0 before any
// updater has written its log.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lowercase hex text of the digest, the form OfferMouseUpdate puts into the answer's sha256
// member.
QByteArray Sha256Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Stands in for the main window: records what the settings window sends it.
class RecordingMain : public CWindowWnd {
public:
    QString GetWindowClassName() const override { return QStringLiteral("RecordingMain"); }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        // Only messages numbered 3000 to 3999 are kept, with their wParam. kMsgClearUpdateBadge
        // and kMsgLanguageChange must fall in this range for the tests to see them. Every message
        // still goes on to the base handler.
        if (uMsg >= 3000 && uMsg < 4000)
            messages.emplace_back(uMsg, wParam);
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    std::vector<std::pair<UINT, WPARAM>> messages;
};

class SetWndTest : public ::testing::Test {
protected:
    // The certificates are made once per suite and shared; each test's TestServer is built from
    // them.
    static void SetUpTestSuite() { s_certs = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { s_certs.reset(); }

    void SetUp() override {
        // Skips rather than fails when HttpClient reports it is unavailable.
        if (!HttpClient::Available())
            GTEST_SKIP() << "built without the update check";
        ASSERT_TRUE(s_certs->Ok());
        ASSERT_TRUE(dir.isValid());
        // Data and cache homes point into the per-test temporary folder, so one test's date file,
        // downloads and updater log never reach another.
        SetDataHomeOverride(dir.filePath(QStringLiteral("data")));
        SetCacheHomeOverride(dir.filePath(QStringLiteral("cache")));
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin"));
        CResourceManager* res = CResourceManager::GetInstance();
        // Releases before loading so resources from a previous test do not remain.
        res->Release();
        ASSERT_TRUE(res->LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(res->LoadLanguage(QStringLiteral("lan_en.xml")));
        tivrel::RegisterPeerMessages();
        // The recording main window must exist before Options, which passes its handle as the
        // settings window's main window.
        main.Create(nullptr, QStringLiteral("main"), UI_WNDSTYLE_FRAME, 0, 0, 0, 200, 100);
        server = std::make_unique<TestServer>(*s_certs);
        // Each updater start leaves a line here.
        qputenv("TIVREL_TEST_UPDATER_LOG", dir.filePath(QStringLiteral("updater.log")).toUtf8());
        // silent is the default mode. Only the bus test switches to report, and
        // AnUpdaterThatEndsWithoutReportingFailsOnce relies on this default.
        qputenv("TIVREL_TEST_UPDATER_MODE", "silent");
    }
    void TearDown() override {
        // ForceClose is used because the bus test shows that a busy window refuses the close
        // button and the system close.
        if (window && window->IsWindow())
            window->ForceClose();
        window.reset();
        server.reset();
        if (main.IsWindow())
            main.DestroyWindow();
        CResourceManager::GetInstance()->Release();
        // Empty overrides restore the normal folders for later tests.
        SetDataHomeOverride({});
        SetCacheHomeOverride({});
        // Lets queued events from the closed windows run before the next test starts.
        UiTestDriver::ProcessEvents();
    }

    SetWndOptions Options(std::vector<UpdateIdentity> rows) {
        SetWndOptions options;
        options.mainWindow = main.GetHWND();
        options.languageIndex = 0;
        options.languageTexts = {QStringLiteral("setwnd_language"),
                                 QStringLiteral("setwnd_updates")};
        options.identities = std::move(rows);
        options.baseUrl = server->BaseUrl();
        options.caFile = s_certs->CaFile();
        // Short limits keep failing checks quick. The fixed date makes the date file read
        // 2026-3-7, with no zero padding.
        options.limits.connectTimeoutMs = 2000;
        options.limits.stallSeconds = 1;
        options.limits.requestTimeoutMs = 3000;
        options.today = QDate(2026, 3, 7);
        // 300 ms is below the 500 ms that AnUpdaterThatEndsWithoutReportingFailsOnce waits after
        // the failure.
        options.reportGraceMs = 300;
        return options;
    }

    // Opens the window and waits for its check.
    void Open(SetWndOptions options) {
        window = std::make_unique<CSetWnd>(std::move(options));
        // Records every state change per entry. currentWhenDone keeps the entry's current version
        // as it reads when Done is reported, so a test can see that it already shows the installed
        // version.
        window->SetStateObserver([this](int index, int state) {
            states.emplace_back(index, state);
            if (state == kStateDone)
                currentWhenDone = window->Entry(index)->CurrentVersion();
        });
        window->Create(main.GetHWND(), QStringLiteral("Settings"), UI_WNDSTYLE_DIALOG, 0, 0, 0,
                       CSetWnd::kWidth, CSetWnd::kHeight);
        ASSERT_TRUE(window->IsWindow());
        window->ShowWindow(true);
        // Every test starts from a finished check. 15 s leaves room for the connect and request
        // limits set in Options.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->CheckDone(); }, 15000));
    }
    QString StatusText() {
        CControlUI* text =
            window->GetPaintManager()->FindControl(QStringLiteral("Update_Status_text"));
        // GetText gives the shown, translated text. GetRawText gives the resource key, which
        // FailingChecksAndMissingServicesSayWhy compares. Both give an empty string if the control
        // is missing.
        return text ? text->GetText() : QString();
    }
    QString StatusKey() {
        CControlUI* text =
            window->GetPaintManager()->FindControl(QStringLiteral("Update_Status_text"));
        return text ? text->GetRawText() : QString();
    }
    void Click(const char* name) {
        // A failed click is reported with the control's name but does not stop the test. Events
        // are then processed so the click's effects land before the next check.
        EXPECT_TRUE(UiTestDriver(window->GetPaintManager()).Click(QString::fromLatin1(name)))
            << name;
        UiTestDriver::ProcessEvents();
    }
    // Serves file as the mouse's update; sha256 empty: none in the answer.
    void OfferMouseUpdate(const QByteArray& file, const QByteArray& sha256) {
        // Example: a 4004-byte file and an empty sha256 give {"version": "0107", "name": "mouse",
        // "device_id": 2, "path": "<server>/fw/mouse-updater", "size": 4004}, with no sha256
        // member.
        const std::string answer =
            R"({"version": "0107", "name": "mouse", "device_id": 2,)"
            R"( "path": ")" +
            server->Url(QStringLiteral("/fw/mouse-updater")).toStdString() + R"(", "size": )" +
            std::to_string(file.size()) +
            (sha256.isEmpty() ? "" : R"(, "sha256": ")" + sha256.toStdString() + "\"") + "}";
        // Every check gets this answer. The file is captured by value, so the handler keeps
        // serving it after this call returns.
        server->AnswerChecks(answer);
        server->On("GET /fw/mouse-updater", [file](const httplib::Request&, httplib::Response& r) {
            r.set_content(file.toStdString(), "application/octet-stream");
        });
    }
    int UpdaterStarts() {
        // Each updater start writes a line containing started to the log named by
        // TIVREL_TEST_UPDATER_LOG.
        return static_cast<int>(
            ReadAll(dir.filePath(QStringLiteral("updater.log"))).count("started"));
    }
    std::vector<int> StatesOf(int index) const {
        std::vector<int> seen;
        for (const auto& [i, state] : states) {
            if (i == index)
                seen.push_back(state);
        }
        return seen;
    }

    static inline std::unique_ptr<TestCertificates> s_certs;
    QTemporaryDir dir;
    RecordingMain main;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<CSetWnd> window;
    // Pairs of entry index and state, in the order the observer saw them.
    std::vector<std::pair<int, int>> states;
    QString currentWhenDone;
};

TEST_F(SetWndTest, CheckTicksNewerVersionsAndWritesTheDateFile) {
    server->On("POST /api/updates", [](const httplib::Request& request, httplib::Response& r) {
        // The app row's key contains KAVRO_0_ALL, so the app is told 105, equal to its current
        // version. The mouse row gets 0107, newer than its V0105.
        const bool app = request.body.find("KAVRO_0_ALL") != std::string::npos;
        r.set_content(app ? R"({"version": "105", "version_name": "1.0.5"})"
                          : R"({"version": "0107", "name": "m", "path": "https://127.0.0.1/x"})",
                      "application/json");
    });
    Open(Options({kMouseRow, kAppRow}));
    ASSERT_EQ(window->EntryCount(), 2);
    CUpdateInfoListItemUI* mouse = window->Entry(0);
    CUpdateInfoListItemUI* app = window->Entry(1);
    // A newer offer gives Need and ticks the entry; an equal one gives Done and leaves it
    // unticked.
    EXPECT_EQ(mouse->State(), kStateNeed);
    EXPECT_TRUE(mouse->IsChecked());
    EXPECT_EQ(mouse->Name(), QStringLiteral("Dorezed A-20D Ivida"));
    EXPECT_EQ(mouse->CurrentVersion(), QStringLiteral("V0105"));
    EXPECT_EQ(mouse->OfferedVersion(), QStringLiteral("V0107"));
    EXPECT_EQ(app->State(), kStateDone);
    EXPECT_FALSE(app->IsChecked());
    EXPECT_EQ(app->Name(), QStringLiteral("AP"));
    EXPECT_EQ(window->StatusCode(), CSetWnd::kStatusHaveUpdate);
    EXPECT_TRUE(
        window->GetPaintManager()->FindControl(QStringLiteral("update_fw_and_ap"))->IsVisible());

    const Json::Value date = ReadJsonFile(CSetWnd::DateFilePath());
    EXPECT_EQ(date["updatelasttime"]["value"].asString(), "2026-3-7");
    // The date file holds the updatelasttime member and nothing else.
    EXPECT_EQ(date.getMemberNames().size(), 1u);
}

TEST_F(SetWndTest, NothingOfferedShowsTheLastCheckDateAndClearsTheBadge) {
    // A date from an earlier check is shown, although this check writes today's.
    Json::Value stored;
    stored["updatelasttime"]["value"] = "2026-1-2";
    ASSERT_TRUE(WriteJsonFile(CSetWnd::DateFilePath(), stored));
    server->AnswerChecks(R"({"version": "0105"})");
    Open(Options({kMouseRow}));
    EXPECT_EQ(window->StatusCode(), CSetWnd::kStatusLatest);
    // The status line shows the stored date, read before the check replaced it, appended to the
    // UpdateIsLastText string.
    EXPECT_EQ(StatusText(),
              CResourceManager::GetInstance()->GetText(QStringLiteral("UpdateIsLastText")) +
                  QStringLiteral("2026-1-2"));
    EXPECT_EQ(ReadJsonFile(CSetWnd::DateFilePath())["updatelasttime"]["value"].asString(),
              "2026-3-7");
    ASSERT_FALSE(main.messages.empty());
    // With nothing offered, the last message the main window receives is the badge clear.
    EXPECT_EQ(main.messages.back().first, tivrel::kMsgClearUpdateBadge);
}

TEST_F(SetWndTest, FailingChecksAndMissingServicesSayWhy) {
    struct Case {
        const char* what;
        std::function<void(SetWndOptions&)> setup;
        int status;
        const char* key;
    };
    // Each case breaks one thing: the answer, the port, the CA file or the base URL.
    const Case cases[] = {
        {"unusable answers", [this](SetWndOptions&) { server->AnswerChecks("not json"); },
         CSetWnd::kStatusNoInfo, "NoUpdateInfoText"},
        {"a closed port",
         [](SetWndOptions& o) { o.baseUrl = QStringLiteral("https://127.0.0.1:1/api/"); },
         CSetWnd::kStatusNoInfo, "NoUpdateInfoText"},
        {"an unknown CA", [](SetWndOptions& o) { o.caFile.clear(); }, CSetWnd::kStatusUnverified,
         "UpdateUnverifiedText"},
        {"no service", [](SetWndOptions& o) { o.baseUrl.clear(); }, CSetWnd::kStatusNoService,
         "UpdateNoServiceText"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWndOptions options = Options({kMouseRow, kAppRow});
        // A newer version is answered before setup, so only the case's fault keeps the check from
        // offering it.
        server->AnswerChecks(R"({"version": "0107"})");
        c.setup(options);
        // Counts the requests seen so far, to prove that the no-service case sends none.
        const auto before = server->Seen().size();
        Open(std::move(options));
        EXPECT_EQ(window->StatusCode(), c.status);
        EXPECT_EQ(StatusKey(), QString::fromLatin1(c.key));
        // Whatever failed, no entry stays in Need.
        for (int k = 0; k < window->EntryCount(); ++k) {
            EXPECT_EQ(window->Entry(k)->State(), kStateDone);
        }
        if (c.status == CSetWnd::kStatusNoService) {
            EXPECT_EQ(server->Seen().size(), before);
        }
        // ForceClose lets the next case open a fresh window.
        window->ForceClose();
    }
    // No failed check ever led to a download.
    EXPECT_EQ(server->Count("GET", "/fw/mouse-updater"), 0);
}

TEST_F(SetWndTest, ConfirmedUpdateRunsTheUpdaterWhichReportsOverTheBus) {
    // The updater reports over the session bus, so the test is skipped when there is none.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // The pid makes the bus name unique per test process. The updater learns the name from
    // TIVREL_TEST_UPDATER_SERVICE, and report mode makes it send its results there.
    const QString service =
        QStringLiteral("org.tivrel.TestUpdate%1").arg(QCoreApplication::applicationPid());
    qputenv("TIVREL_TEST_UPDATER_SERVICE", service.toUtf8());
    qputenv("TIVREL_TEST_UPDATER_MODE", "report");
    tivrel::DeviceMessageGate gate;
    tivrel::RegisteredMessagePolicy policy(gate);
    tivrel::MessageBusService bus(policy, service);
    // Bus messages are posted to the settings window only while it exists, since it closes itself
    // at the end.
    bus.setMessageDelivery([this](UINT message, WPARAM wParam, LPARAM lParam) {
        if (window && window->IsWindow())
            window->PostMessage(message, wParam, lParam);
    });
    ASSERT_TRUE(bus.start());
    const QByteArray updater = ReadAll(kUpdater);
    ASSERT_FALSE(updater.isEmpty());
    // Serves the real test updater with its correct hash, so the download passes verification.
    OfferMouseUpdate(updater, Sha256Hex(updater));
    Open(Options({kMouseRow}));
    ASSERT_EQ(window->Entry(0)->State(), kStateNeed);
    EXPECT_EQ(server->Count("GET", "/fw/mouse-updater"), 0);

    Click("update_fw_and_ap");
    // The confirmation names the download's host and file. Nothing is fetched until the
    // confirmation is accepted.
    EXPECT_TRUE(window->ConfirmText().contains(QStringLiteral("127.0.0.1 (mouse-updater)")));
    EXPECT_EQ(server->Count("GET", "/fw/mouse-updater"), 0); // nothing before the confirmation
    Click("update_OK_btn");
    // Waits until the entry's progress reads 40, so the close attempts below happen while the
    // update is in flight. On timeout the message lists the updater starts and the entry's state.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->Entry(0)->Progress() == 40; }, 15000))
        << "updater starts: " << UpdaterStarts() << ", state " << window->Entry(0)->State() << " "
        << qPrintable(window->Entry(0)->StateTextKey());
    // Busy: neither the buttons nor the window manager close it.
    Click("closebtn");
    // A system close is refused as well, so the window is still there.
    window->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(window->IsWindow());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->IsWindow(); }, 10000))
        << "the window closes once the update is installed; updater: "
        << ReadAll(dir.filePath(QStringLiteral("updater.log"))).constData() << " state "
        << window->Entry(0)->State();
    // The full path of states, from Need through download and install to Done.
    EXPECT_EQ(StatesOf(0), (std::vector<int>{kStateNeed, kStateWaitDownload, kStateDownloading,
                                             kStateDownloaded, kStateInstalling, kStateDone}));
    EXPECT_EQ(currentWhenDone, QStringLiteral("V0107"));
    // The updater ran exactly once.
    EXPECT_EQ(UpdaterStarts(), 1);
    bus.stop();
}

TEST_F(SetWndTest, FilesThatFailTheirChecksNeverRun) {
    const QByteArray updater = ReadAll(kUpdater);
    // Bytes that InspectInstaller classes as a Windows program. Each case serves them with a
    // correct hash, so only their kind can reject them.
    const QByteArray windows = QByteArray("MZ\x90\0", 4) + QByteArray(4000, 'w');
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray sha256;
        const char* textKey;
    };
    const Case cases[] = {
        {"a wrong hash", updater, Sha256Hex("something else"), ""},
        {"a Windows program", windows, Sha256Hex(windows), "UpdateNotForLinuxText"},
        // Without a hash the file must come from the service's host, which it does, but
        // a shell script is no updater program.
        {"a script", "#!/bin/sh\necho hi\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // states is cleared so each case's list of states stands alone.
        states.clear();
        OfferMouseUpdate(c.file, c.sha256);
        Open(Options({kMouseRow}));
        Click("update_fw_and_ap");
        Click("update_OK_btn");
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return window->Entry(0)->State() == kStateFailed; }, 30000));
        // A hash mismatch and a script leave no text key; the Windows file gives
        // UpdateNotForLinuxText.
        EXPECT_EQ(window->Entry(0)->StateTextKey(), QString::fromLatin1(c.textKey));
        // Neither the downloaded file nor its .part file remains after the failure.
        EXPECT_FALSE(QFile::exists(window->Record(0)->localFile));
        EXPECT_FALSE(QFile::exists(window->Record(0)->localFile + QStringLiteral(".part")));
        EXPECT_EQ(UpdaterStarts(), 0);
        // A failed entry can be ticked and tried again; the window closes.
        EXPECT_TRUE(window->Entry(0)->SelectBox()->IsEnabled());
        // Unlike during an install, a plain close ends the window once the entry has failed.
        window->Close(IDCANCEL);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->IsWindow(); }, 2000));
    }
}

// The updater runs in the default silent mode, so it ends without reporting over the bus.
TEST_F(SetWndTest, AnUpdaterThatEndsWithoutReportingFailsOnce) {
    const QByteArray updater = ReadAll(kUpdater);
    OfferMouseUpdate(updater, Sha256Hex(updater));
    Open(Options({kMouseRow}));
    Click("update_fw_and_ap");
    Click("update_OK_btn");
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window->Entry(0)->State() == kStateFailed; }, 30000));
    // Waits past reportGraceMs to show that the failure stays and the updater is not started a
    // second time.
    QTest::qWait(500);
    EXPECT_EQ(UpdaterStarts(), 1) << qPrintable(window->Entry(0)->StateTextKey());
    EXPECT_EQ(window->Entry(0)->State(), kStateFailed);
}

TEST_F(SetWndTest, ThePackageGoesToTheDesktopsInstallerOnlyAfterConfirmation) {
    // A recording xdg-open first on PATH.
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString record = dir.filePath(QStringLiteral("xdg-open.log"));
    QFile script(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script appends its arguments to xdg-open.log, so the log holds the path it was asked to
    // open.
    script.write(("#!/bin/sh\necho \"$@\" >> '" + record + "'\n").toUtf8());
    script.close();
    // Only the owner may read, write and run it, and it needs the execute bit to be found on PATH.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);

    // Starts like a Debian package archive, followed by 3000 filler bytes.
    const QByteArray package = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(3000, 'd');
    // An app offer with device_id 1 and version_name 1.0.6 that points at the package URL on the
    // test server.
    server->AnswerChecks(
        R"({"version": "106", "version_name": "1.0.6", "device_id": 1, "path": ")" +
        server->Url(QStringLiteral("/ap/tivrel.deb")).toStdString() + "\"}");
    server->On("GET /ap/tivrel.deb", [package](const httplib::Request&, httplib::Response& r) {
        r.set_content(package.toStdString(), "application/vnd.debian.binary-package");
    });
    Open(Options({kAppRow}));
    EXPECT_EQ(window->Entry(0)->State(), kStateNeed);
    // The check alone starts no install: after 200 ms the log still does not exist.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(record));
    Click("update_fw_and_ap");
    Click("update_OK_btn");
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->Entry(0)->State() == kStateDone; }, 15000));
    EXPECT_EQ(window->Entry(0)->StateTextKey(), QStringLiteral("UpdateOpenedText"));
    // The log may appear after Done is reported, so the test waits for it and then gives it 100 ms
    // more to be complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
    QTest::qWait(100);
    // xdg-open received exactly the downloaded file's path, and that file holds the package byte
    // for byte.
    EXPECT_EQ(ReadAll(record).trimmed(), window->Record(0)->localFile.toUtf8());
    EXPECT_EQ(ReadAll(window->Record(0)->localFile), package);
    // Restores the original PATH before closing.
    qputenv("PATH", path);
    window->Close(IDCANCEL);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->IsWindow(); }, 2000));
}

TEST_F(SetWndTest, LanguageChoiceGoesToTheMainWindowAndSystemCloseEndsOnlyThisWindow) {
    server->AnswerChecks(R"({"version": "0105"})");
    Open(Options({kMouseRow}));
    main.messages.clear();
    // Picking item 1 must send kMsgLanguageChange with wParam 1 to the main window.
    ASSERT_TRUE(UiTestDriver(window->GetPaintManager())
                    .PickComboItem(QStringLiteral("Language_combox_info"), 1));
    UiTestDriver::ProcessEvents();
    ASSERT_FALSE(main.messages.empty());
    EXPECT_EQ(main.messages.back(), (std::pair<UINT, WPARAM>(tivrel::kMsgLanguageChange, 1)));

    bool quit = false;
    // Watches for the application quitting. The connection is removed at the end so it does not
    // outlive the test.
    const QMetaObject::Connection spy =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&quit] { quit = true; });
    // Unlike the busy case, a system close ends the settings window at once, and the main window
    // stays.
    window->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(window->IsWindow());
    EXPECT_TRUE(main.IsWindow());
    UiTestDriver::ProcessEvents();
    // Closing this window did not start the application's shutdown.
    EXPECT_FALSE(quit);
    QObject::disconnect(spy);
}

TEST(SetWndPlacement, BesideTheMainWindowsRightEdge) {
    const QRect main(100, 50, 1000, 640);
    // x is the main window's right edge minus the width and a margin; y is the top plus an offset.
    // With 96, the margin is 30 and the offset 60, giving (440, 110). With 144, both grow by 3/2
    // to 45 and 90, giving (110, 140).
    EXPECT_EQ(CSetWnd::BesideMainWindow(main, 630, 96), QPoint(1100 - 630 - 30, 110));
    EXPECT_EQ(CSetWnd::BesideMainWindow(main, 945, 144), QPoint(1100 - 945 - 45, 140));
}

} // namespace
