#pragma once

// The program's only network traffic: one form-encoded request whose whole answer
// is collected, and the download of one file. Both are synchronous and meant for
// worker threads. Only HTTPS is spoken, redirects stay on HTTPS, and the peer's
// certificate chain and host name are always checked (the system's store plus an
// optional CA file). Proxies come from the environment (https_proxy, no_proxy).

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>

namespace tivrel::online {

// What a request or download may take; tests shorten the limits.
struct HttpLimits {
    int connectTimeoutMs = 60000;
    // A transfer slower than one byte a second for this long has stalled.
    int stallSeconds = 30;
    // The longest a check request may take in all.
    int requestTimeoutMs = 90000;
    qint64 maxDownloadBytes = qint64{512} << 20;
};

class HttpClient {
public:
    static constexpr std::size_t kAnswerCapacity = 102400;
    static constexpr int kErrorBadVerb = 87;
    static constexpr char kNoLinkServer[] = "NO_LINK_SERVER";

    // Whether this build has network code at all (TIVREL_UPDATE_CHECK).
    static bool Available();

    // A CA file trusted beside the system's store (empty: the store alone).
    void SetCaFile(const QString& path) { m_caFile = path; }
    // When set, a request stops as soon as it becomes true.
    void SetCancel(const std::atomic_bool* cancel) { m_cancel = cancel; }
    void SetLimits(const HttpLimits& limits) { m_limits = limits; }
    const HttpLimits& Limits() const { return m_limits; }

    // "GET" or "POST" (any case) with body as a form. Returns the number of answer
    // bytes in *answer; -1 with last error 87 for another verb; 0 when nothing came
    // back, with *answer "NO_LINK_SERVER" when the request never got through. An
    // answer over `capacity` bytes is dropped whole (0, empty answer).
    int Request(const QString& verb, const QString& url, const QByteArray& body, QByteArray* answer,
                std::size_t capacity = kAnswerCapacity);
    // The failing step's code of the last request: curl's, or 87; 0 after success.
    int LastError() const { return m_lastError; }
    // Whether the last request failed on the peer's certificate or host name.
    bool LastFailedVerification() const { return m_unverified; }

    // (total, done): total is the announced size, or 0 once the download failed.
    using Progress = std::function<void(double total, double done)>;
    struct DownloadResult {
        bool ok = false;
        qint64 size = 0;
        QByteArray sha256;     // of the bytes received
        QString effectiveHost; // after redirects
        QString error;
    };
    // Copies url into path. The size must be announced (expectedSize >= 0, or the
    // server's Content-Length) and within the limit; a transfer that ends early or
    // brings more is a failure. cancel, when set, stops the transfer at once.
    DownloadResult Download(const QString& url, const QString& path, qint64 expectedSize,
                            const Progress& progress, const std::atomic_bool* cancel = nullptr);

private:
    QString m_caFile;
    HttpLimits m_limits;
    const std::atomic_bool* m_cancel = nullptr;
    int m_lastError = 0;
    bool m_unverified = false;
};

// Whether url is an https:// URL with a host.
bool IsHttpsUrl(const QString& url);

} // namespace tivrel::online
