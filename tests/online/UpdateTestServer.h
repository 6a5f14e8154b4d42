#pragma once

// A local HTTPS server for the update tests: a CA and certificates made with the
// openssl tool (one set per test program), and a cpp-httplib server on 127.0.0.1
// whose answers each test sets.

#include "online/UpdateCheck.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace update_test {

// The simulated mouse by cable and the program, as the update list asks for them.
inline const UpdateIdentity kMouseRow = {
    1, 1, 0x105, "KAVRO", "MT42Q09B", "Dorezed A-20D Ivida", "Dorezed A-20D Ivida", ""};
inline const UpdateIdentity kAppRow = {0, 1, 105, "KAVRO", "ALL", "AP", "AP", "V0105"};

// Keys, a CA ("ca"), a certificate for 127.0.0.1 signed by it ("server"), one from
// another CA ("stranger") and one of "ca" for another name ("misnamed").
class TestCertificates {
public:
    TestCertificates() {
        m_ok = Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj",
                    "/CN=Tivrel test CA"}) &&
               Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", "other.key", "-out", "other.crt", "-days", "2", "-subj",
                    "/CN=Another CA"}) &&
               Issue("server", "ca", "IP:127.0.0.1,DNS:localhost") &&
               Issue("stranger", "other", "IP:127.0.0.1,DNS:localhost") &&
               Issue("misnamed", "ca", "DNS:updates.example.invalid");
    }
    bool Ok() const { return m_ok; }
    QString Path(const QString& file) const { return m_dir.filePath(file); }
    QString CaFile() const { return Path(QStringLiteral("ca.crt")); }

private:
    bool Run(const QStringList& args) {
        QProcess openssl;
        openssl.setWorkingDirectory(m_dir.path());
        openssl.start(QStringLiteral("openssl"), args);
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }
    bool Issue(const QString& name, const QString& ca, const QString& altNames) {
        QFile ext(m_dir.filePath(name + QStringLiteral(".ext")));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write(("basicConstraints=CA:FALSE\nsubjectAltName=" + altNames + "\n").toUtf8());
        ext.close();
        return Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name}) &&
               Run({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-out", name + ".crt", "-days", "2", "-extfile",
                    name + ".ext"});
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
};

// What the server saw of one request.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string body;
    std::string contentLength;
    std::string contentType;
    std::string accept;
};

class TestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // certificate: "server", "stranger" or "misnamed".
    TestServer(const TestCertificates& certs, const QString& certificate = QStringLiteral("server"))
        : m_server(QFile::encodeName(certs.Path(certificate + ".crt")).constData(),
                   QFile::encodeName(certs.Path(certificate + ".key")).constData()) {
        const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            Handler handler;
            {
                const std::lock_guard lock(m_mutex);
                m_seen.push_back({request.method, request.path, request.body,
                                  request.get_header_value("Content-Length"),
                                  request.get_header_value("Content-Type"),
                                  request.get_header_value("Accept")});
                const auto found = m_handlers.find(request.method + " " + request.path);
                if (found != m_handlers.end())
                    handler = found->second;
            }
            if (handler)
                handler(request, response);
            else
                response.status = 404;
        };
        m_server.Post(".*", handle);
        m_server.Get(".*", handle);
        m_server.Put(".*", handle);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        for (int i = 0; i < 500 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~TestServer() {
        m_stopping = true;
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return m_port; }
    QString Url(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    QString BaseUrl() const { return Url(QStringLiteral("/api/")); }

    // "POST /api/updates" and the like.
    void On(const std::string& route, Handler handler) {
        const std::lock_guard lock(m_mutex);
        m_handlers[route] = std::move(handler);
    }
    // The same answer to every check.
    void AnswerChecks(const std::string& json) {
        On("POST /api/updates", [json](const httplib::Request&, httplib::Response& response) {
            response.set_content(json, "application/json");
        });
    }
    // A body of `size` bytes whose first `sent` go out before the server stops
    // (closes, or keeps silent until the server ends).
    void OnPartial(const std::string& route, std::string body, std::size_t sent, bool silent) {
        On(route, [this, body = std::move(body), sent, silent](const httplib::Request&,
                                                               httplib::Response& response) {
            response.set_content_provider(
                body.size(), "application/octet-stream",
                [this, body, sent, silent](std::size_t offset, std::size_t,
                                           httplib::DataSink& sink) {
                    if (offset < sent) {
                        sink.write(body.data() + offset, sent - offset);
                        return true;
                    }
                    while (silent && !m_stopping.load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return false;
                });
        });
    }
    std::vector<SeenRequest> Seen() const {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }
    int Count(const std::string& method, const std::string& path) const {
        int n = 0;
        for (const SeenRequest& seen : Seen())
            n += seen.method == method && seen.path == path ? 1 : 0;
        return n;
    }

private:
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic_bool m_stopping{false};
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::vector<SeenRequest> m_seen;
};

} // namespace update_test
