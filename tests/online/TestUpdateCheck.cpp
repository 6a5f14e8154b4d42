// The update check and downloads against a local HTTPS service: the exact request the
// service expects, answers read defensively, certificates and redirects checked,
// and downloads that must bring exactly what was announced.

#include "UpdateTestServer.h"

#include "online/HttpClient.h"
#include "online/UpdateCheck.h"
#include "online/UpdateInstall.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tivrel::online;
using update_test::kAppRow;
using update_test::kMouseRow;
using update_test::TestCertificates;
using update_test::TestServer;

namespace {

// Tests the HTTP client and the update-check functions directly against a local HTTPS test server.
// It covers the exact form of a check request, how answers turn into update records, and how bad
// answers, bad certificates and redirects fail within a time limit. It also covers how Request
// treats odd verbs and closed ports, and how Download rejects anything but the announced bytes.
// Each test builds its own server from certificates made once per suite, and Client gives every
// test the same short limits. A last test checks how installers are classed by their first bytes
// and how the update folder is made.
constexpr int kStallSeconds = 1;
// A failing check ends well within this (connect, stall or total limit).
constexpr qint64 kCheckLimitMs = 4000;
// curl measures a transfer's speed over its last few seconds, so a download that
// stalls after some bytes is noticed that much later.
constexpr qint64 kDownloadLimitMs = 10000;

class UpdateCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_certs = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { s_certs.reset(); }
    void SetUp() override {
        if (!HttpClient::Available())
            GTEST_SKIP() << "built without the update check";
        // The certificates come from openssl; without them no HTTPS case can run.
        ASSERT_TRUE(s_certs->Ok()) << "openssl could not make certificates";
    }

    // A client that trusts only the test CA, with a 1 MiB download cap that the
    // over-the-size-limit case exceeds by announcing 2 MiB.
    HttpClient Client() const {
        HttpClient client;
        client.SetCaFile(s_certs->CaFile());
        HttpLimits limits;
        limits.connectTimeoutMs = 2000;
        limits.stallSeconds = kStallSeconds;
        limits.requestTimeoutMs = 3000;
        limits.maxDownloadBytes = 1 << 20;
        client.SetLimits(limits);
        return client;
    }

    static inline std::unique_ptr<TestCertificates> s_certs;
};

TEST_F(UpdateCheckTest, SendsTheBodyAndHeadersTheServiceExpects) {
    TestServer server(*s_certs);
    server.AnswerChecks(R"({"version": "0105"})");
    HttpClient client = Client();
    UpdateIdentity receiver = kMouseRow;
    // A row with flag -1 and version 0x103 shows how both reach the app key and the version field.
    receiver.flag = -1;
    receiver.version = 0x103;
    for (const UpdateIdentity& row : {kMouseRow, receiver, kAppRow})
        CheckIdentity(client, server.BaseUrl(), row);

    const std::vector<update_test::SeenRequest> seen = server.Seen();
    ASSERT_EQ(seen.size(), 3u);
    // Each body ends with one NUL byte.
    const std::string zero(1, '\0');
    EXPECT_EQ(seen[0].body, "app_key=KAVRO_1_MT42Q09B_Dorezed A-20D Ivida_1&version=105" + zero);
    // Version 0x103 is written as 103, its hex digits, and the flag -1 ends the key as _-1.
    EXPECT_EQ(seen[1].body, "app_key=KAVRO_1_MT42Q09B_Dorezed A-20D Ivida_-1&version=103" + zero);
    EXPECT_EQ(seen[2].body, "app_key=KAVRO_0_ALL_AP_1&version=105" + zero);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/api/updates");
    // The first body is 58 characters plus its NUL, so Content-Length 59 counts the terminator.
    EXPECT_EQ(seen[0].contentLength, "59");
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].accept, "application/prs.Kavro.v1+json");
}

TEST_F(UpdateCheckTest, OfferedVersionsGiveTheirStates) {
    struct Case {
        UpdateIdentity row;
        const char* answer;
        int state;
        const char* offered;
    };
    const Case cases[] = {
        {kMouseRow, R"({"version": "0107", "name": "mouse", "path": "https://h/f"})", kStateNeed,
         "V0107"},
        {kMouseRow, R"({"version": "0105"})", kStateDone, "V0105"},
        {kAppRow, R"({"version": "106", "version_name": "1.0.6"})", kStateNeed, "1.0.6"},
        {kAppRow, R"({"version": "105", "version_name": "1.0.5"})", kStateDone, "1.0.5"},
        // Comments are allowed; members that are missing are empty.
        {kAppRow, "/* new */ {\"version\": \"106\"}", kStateNeed, "V106"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // ParseAnswer reads the answer text alone, without the network.
        const std::optional<UpdateRecord> record = ParseAnswer(c.row, c.answer);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->status, c.state);
        // Mouse versions show as V and four digits. The app shows version_name when present, or
        // else V and the raw version, as in V106.
        EXPECT_EQ(record->offeredText, QString::fromLatin1(c.offered));
    }
    // 1.0.5 joins its digits to 105, the number that equals the app offer of 105 above.
    EXPECT_EQ(ApplicationVersionNumber(QStringLiteral("1.0.5")), 105);
    UpdateIdentity absent = kMouseRow;
    absent.version = 0;
    // A row with version 0 gets the key NULL.
    EXPECT_EQ(AppKey(absent), QStringLiteral("NULL"));
    EXPECT_EQ(CurrentVersionText(kMouseRow), QStringLiteral("V0105"));
}

TEST_F(UpdateCheckTest, UnusableAnswersAndPeersFailTheCheckWithinItsLimit) {
    struct Case {
        const char* what;
        QString certificate;
        std::function<void(TestServer&)> serve;
        bool unverified;
    };
    // A JSON answer of just over 1 MiB, which the check must refuse.
    const std::string mebibyte = "{\"name\": \"" + std::string(1 << 20, 'x') + "\"}";
    const Case cases[] = {
        {"no JSON", QStringLiteral("server"),
         [](TestServer& s) { s.AnswerChecks("<html>busy</html>"); }, false},
        {"version of the wrong type", QStringLiteral("server"),
         [](TestServer& s) { s.AnswerChecks(R"({"version": {}})"); }, false},
        {"device_id of the wrong type", QStringLiteral("server"),
         [](TestServer& s) { s.AnswerChecks(R"({"version": "0107", "device_id": "1"})"); }, false},
        {"a 1 MiB answer", QStringLiteral("server"),
         [&](TestServer& s) { s.AnswerChecks(mebibyte); }, false},
        {"headers, then silence", QStringLiteral("server"),
         [](TestServer& s) { s.OnPartial("POST /api/updates", std::string(64, ' '), 0, true); },
         false},
        {"a redirect to http", QStringLiteral("server"),
         [](TestServer& s) {
             // Redirects the check to plain http on the same port, which must not be followed.
             s.On("POST /api/updates", [&s](const httplib::Request&, httplib::Response& r) {
                 r.set_redirect(
                     QStringLiteral("http://127.0.0.1:%1/api/updates").arg(s.Port()).toStdString());
             });
         },
         false},
        {"a certificate of another CA", QStringLiteral("stranger"),
         [](TestServer& s) { s.AnswerChecks(R"({"version": "0107"})"); }, true},
        {"a certificate for another name", QStringLiteral("misnamed"),
         [](TestServer& s) { s.AnswerChecks(R"({"version": "0107"})"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own server presenting the named certificate: stranger comes from
        // another CA and misnamed is for another name.
        TestServer server(*s_certs, c.certificate);
        c.serve(server);
        HttpClient client = Client();
        QElapsedTimer clock;
        clock.start();
        const UpdateRecord record = CheckIdentity(client, server.BaseUrl(), kMouseRow);
        // Every failure comes within kCheckLimitMs, including the silent server, which the 1 s
        // stall limit ends.
        EXPECT_LT(clock.elapsed(), kCheckLimitMs);
        EXPECT_TRUE(record.failed);
        EXPECT_NE(record.status, kStateNeed);
        // Only the two certificate cases mark the record unverified.
        EXPECT_EQ(record.unverified, c.unverified);
    }
}

TEST_F(UpdateCheckTest, RequestResultsForBadVerbsEmptyBodiesAndClosedPorts) {
    TestServer server(*s_certs);
    server.AnswerChecks("{}");
    HttpClient client = Client();
    QByteArray answer;
    // An unsupported verb returns -1 with kErrorBadVerb, and the server sees no request.
    EXPECT_EQ(client.Request(QStringLiteral("PUT"), server.BaseUrl() + "updates", "x", &answer),
              -1);
    EXPECT_EQ(client.LastError(), HttpClient::kErrorBadVerb);
    EXPECT_EQ(server.Count("PUT", "/api/updates"), 0);

    // The verb is accepted in lower case and this call returns 2. An empty body goes out with
    // Content-Length 0.
    EXPECT_EQ(client.Request(QStringLiteral("post"), server.BaseUrl() + "updates", {}, &answer), 2);
    EXPECT_EQ(answer, "{}");
    ASSERT_FALSE(server.Seen().empty());
    EXPECT_EQ(server.Seen().back().contentLength, "0");

    const QString closed = QStringLiteral("https://127.0.0.1:1/api/updates");
    // A closed port returns 0, puts kNoLinkServer into the answer and leaves a nonzero LastError.
    EXPECT_EQ(client.Request(QStringLiteral("POST"), closed, "x", &answer), 0);
    EXPECT_EQ(answer, QByteArray(HttpClient::kNoLinkServer));
    EXPECT_NE(client.LastError(), 0);
    // Plain HTTP is never spoken.
    EXPECT_EQ(
        client.Request(QStringLiteral("POST"), QStringLiteral("http://127.0.0.1:1/"), "x", &answer),
        0);
}

TEST_F(UpdateCheckTest, DownloadsMustBringExactlyWhatWasAnnounced) {
    // The same 200000 bytes serve every case.
    const std::string file(200000, 'u');
    struct Case {
        const char* what;
        std::function<void(TestServer&)> serve;
        qint64 announced;
        bool ok;
    };
    // An announced size of -1 leaves the length to the server. 1000 is below the real size and 2
    // MiB is over the client's 1 MiB cap, so both fail although the server sends the same 200000
    // bytes.
    const Case cases[] = {
        {"the announced size",
         [&](TestServer& s) {
             s.On("GET /f", [&](const httplib::Request&, httplib::Response& r) {
                 r.set_content(file, "x/y");
             });
         },
         static_cast<qint64>(file.size()), true},
        {"the server's own length",
         [&](TestServer& s) {
             s.On("GET /f", [&](const httplib::Request&, httplib::Response& r) {
                 r.set_content(file, "x/y");
             });
         },
         -1, true},
        {"more than announced",
         [&](TestServer& s) {
             s.On("GET /f", [&](const httplib::Request&, httplib::Response& r) {
                 r.set_content(file, "x/y");
             });
         },
         1000, false},
        {"the server closing at half",
         [&](TestServer& s) { s.OnPartial("GET /f", file, file.size() / 2, false); },
         static_cast<qint64>(file.size()), false},
        {"a stalled server", [&](TestServer& s) { s.OnPartial("GET /f", file, 1000, true); },
         static_cast<qint64>(file.size()), false},
        {"an empty file",
         [&](TestServer& s) {
             s.On("GET /f",
                  [](const httplib::Request&, httplib::Response& r) { r.set_content("", "x/y"); });
         },
         -1, false},
        {"over the size limit",
         [&](TestServer& s) {
             s.On("GET /f", [&](const httplib::Request&, httplib::Response& r) {
                 r.set_content(file, "x/y");
             });
         },
         qint64{2} << 20, false},
        {"an error status", [](TestServer&) {}, -1, false},
    };
    // One folder serves all cases, and each download targets the same file name, f.
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestServer server(*s_certs);
        c.serve(server);
        HttpClient client = Client();
        std::vector<std::pair<double, double>> reports;
        QElapsedTimer clock;
        clock.start();
        const HttpClient::DownloadResult result = client.Download(
            server.Url(QStringLiteral("/f")), dir.filePath(QStringLiteral("f")), c.announced,
            [&](double total, double done) { reports.emplace_back(total, done); });
        EXPECT_LT(clock.elapsed(), kDownloadLimitMs);
        EXPECT_EQ(result.ok, c.ok) << qPrintable(result.error);
        ASSERT_FALSE(reports.empty());
        if (c.ok) {
            EXPECT_EQ(reports.back().first, static_cast<double>(file.size()));
            EXPECT_EQ(reports.back().second, static_cast<double>(file.size()));
            // result.sha256 holds the raw digest bytes, not hex.
            EXPECT_EQ(result.sha256, QCryptographicHash::hash(QByteArray::fromStdString(file),
                                                              QCryptographicHash::Sha256));
        } else {
            // A failure is reported as a total of 0, which the list shows as failed.
            EXPECT_EQ(reports.back().first, 0.0);
        }
    }
}

TEST(UpdateInstall, InstallersAreKnownByTheirFirstBytes) {
    QTemporaryDir dir;
    // Writes the bytes to a file in the temporary folder and returns its path.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A Debian package is known by its ar header naming debian-binary.
    EXPECT_EQ(InspectInstaller(write("p.deb", "!<arch>\ndebian-binary   1342 ")),
              InstallerKind::DebianPackage);
    EXPECT_EQ(InspectInstaller(write("a.exe", QByteArray("MZ\x90\0", 4) + QByteArray(60, '\0'))),
              InstallerKind::WindowsProgram);
    EXPECT_EQ(InspectInstaller(write("t.txt", "#!/bin/sh\nrm -rf ~\n")), InstallerKind::Unknown);
    // The built test updater counts as a program for this machine.
    EXPECT_EQ(InspectInstaller(QStringLiteral(TIVREL_TEST_UPDATER)), InstallerKind::NativeProgram);
    // Another machine's program is no updater for this one.
    QFile self(QStringLiteral(TIVREL_TEST_UPDATER));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    // The first 64 bytes of the test updater.
    QByteArray foreign = self.read(64);
    // The byte is set to whichever of the two values it does not already hold, so the copy always
    // names a different machine.
    foreign[18] = foreign[18] == 0x3E ? char(0xB7) : char(0x3E); // e_machine
    EXPECT_EQ(InspectInstaller(write("arm", foreign)), InstallerKind::Unknown);

    // UpdateFolder is read with the cache home inside the temporary folder, and the override is
    // cleared at once so it does not carry into other tests.
    SetCacheHomeOverride(dir.filePath(QStringLiteral("cache")));
    const QString folder = UpdateFolder();
    SetCacheHomeOverride({});
    EXPECT_EQ(folder, dir.filePath(QStringLiteral("cache/tivrel/UpdateData")));
    // The mask 0x0077 covers the group and other bits of QFileDevice::Permissions, so only the
    // owner has access to the folder.
    EXPECT_EQ(QFile::permissions(folder) & 0x0077, QFileDevice::Permissions());
}

} // namespace
