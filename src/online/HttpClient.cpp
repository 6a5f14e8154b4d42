/*
 * A small HTTPS-only client on libcurl. The real network code is compiled only with
 * TIVREL_UPDATE_CHECK; without it, stubs report no link. Request sends a GET or POST with a fixed
 * header block into a buffer with a size cap. Download streams to a file while hashing with
 * SHA-256 and checks the byte count against the announced size. Both share SetCommon's transport
 * settings and a cancel flag that is polled through curl's progress callback. After each call, the
 * client's m_lastError and m_unverified describe how it failed.
 */
#include "online/HttpClient.h"

#include <QFile>
#include <QUrl>

#include <QCryptographicHash>

#ifdef TIVREL_UPDATE_CHECK
#include <curl/curl.h>
#endif

#include <memory>
#include <mutex>

namespace tivrel::online {

bool IsHttpsUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") &&
           !parsed.host().isEmpty();
}

bool HttpClient::Available() {
#ifdef TIVREL_UPDATE_CHECK
    return true;
#else
    return false;
#endif
}

#ifdef TIVREL_UPDATE_CHECK

namespace {

constexpr char kUserAgent[] = "Tivrel update check/1.0";
constexpr char kSystemCaPath[] = "/etc/ssl/certs";

// curl_global_init must run once before any handle is made. call_once makes this hold when several
// workers make their first request at the same time.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These deleters free the handle and the header list on every return path.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// These codes count as certificate or pinned-key failures. They set m_unverified so a caller can
// tell a trust problem apart from no connection.
bool IsVerificationError(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
           code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

// The settings both routines share: HTTPS only, on every hop, verified.
void SetCommon(CURL* curl, const QByteArray& url, const QString& caFile, const HttpLimits& limits) {
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Up to 5 redirects are followed, and the redirect protocol list keeps every hop on https.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) {
        // The named file replaces the default bundle; the system's folder stays.
        const QByteArray file = QFile::encodeName(caFile);
        curl_easy_setopt(curl, CURLOPT_CAINFO, file.constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, kSystemCaPath);
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    // Together with the next line, this ends a transfer that averages under 1 byte per second for
    // stallSeconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallSeconds));
    // Stops curl from using signals for its timeouts, which is required when transfers run on
    // worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
}

struct AnswerSink {
    QByteArray* answer;
    std::size_t capacity;
    bool overflow = false;
};

// Returning 0 instead of n makes curl abort with a write error. For example, with capacity 4096,
// 4000 bytes held and a 200-byte piece, the overflow flag is set and the transfer stops.
size_t WriteAnswer(char* data, size_t size, size_t count, void* context) {
    auto* sink = static_cast<AnswerSink*>(context);
    const size_t n = size * count;
    if (static_cast<std::size_t>(sink->answer->size()) + n > sink->capacity) {
        sink->overflow = true;
        return 0; // ends the transfer
    }
    sink->answer->append(data, static_cast<qsizetype>(n));
    return n;
}

struct DownloadSink {
    CURL* curl = nullptr;
    QFile* file = nullptr;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    const HttpClient::Progress* progress = nullptr;
    const std::atomic_bool* cancel = nullptr;
    qint64 expected = -1; // from the caller, else from the first piece's headers
    qint64 maxBytes = 0;
    qint64 received = 0;
    QString error;
};

// Cancellation is checked on every piece. The announced length is validated once, on the first
// piece, before anything is written.
size_t WriteDownload(char* data, size_t size, size_t count, void* context) {
    auto* sink = static_cast<DownloadSink*>(context);
    const auto n = static_cast<qint64>(size * count);
    if (sink->cancel && sink->cancel->load()) {
        sink->error = QStringLiteral("cancelled");
        return 0;
    }
    if (sink->received == 0) {
        // The GET's own length: it must agree with what the service announced.
        curl_off_t length = -1;
        curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // If the caller gave no size, the server's length is used. If the caller gave one, a
        // differing server length fails: 1000 expected against 1200 announced ends the transfer.
        if (sink->expected < 0)
            sink->expected = length;
        else if (length >= 0 && length != sink->expected)
            sink->error = QStringLiteral("the server announces %1 bytes, the service %2")
                              .arg(length)
                              .arg(sink->expected);
        if (sink->error.isEmpty() && sink->expected < 0)
            sink->error = QStringLiteral("no size announced");
        if (sink->error.isEmpty() && sink->expected > sink->maxBytes)
            sink->error = QStringLiteral("larger than %1 bytes").arg(sink->maxBytes);
        if (!sink->error.isEmpty())
            return 0;
    }
    // For example, with 1000 expected and 900 received, a 200-byte piece would make 1100, so it is
    // refused.
    if (sink->received + n > sink->expected) {
        sink->error = QStringLiteral("more bytes than announced");
        return 0;
    }
    if (sink->file->write(data, n) != n) {
        sink->error = QStringLiteral("cannot write %1").arg(sink->file->fileName());
        return 0;
    }
    sink->hash.addData(QByteArrayView(data, n));
    sink->received += n;
    if (*sink->progress)
        (*sink->progress)(static_cast<double>(sink->expected), static_cast<double>(sink->received));
    return static_cast<size_t>(n);
}

// A non-zero return aborts the transfer. A null flag never cancels.
int CancelCheck(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic_bool*>(context);
    return cancel && cancel->load() ? 1 : 0;
}

} // namespace

// Returns the answer's byte count on success, and -1 for a verb other than GET or POST in any
// case. On a transfer failure it returns 0, with the answer either empty or kNoLinkServer.
int HttpClient::Request(const QString& verb, const QString& url, const QByteArray& body,
                        QByteArray* answer, std::size_t capacity) {
    m_lastError = 0;
    m_unverified = false;
    const QString upper = verb.toUpper();
    if (upper != QLatin1String("GET") && upper != QLatin1String("POST")) {
        m_lastError = kErrorBadVerb;
        return -1;
    }
    answer->clear();
    GlobalInit();
    CurlHandle curl(curl_easy_init());
    // Failing to get a handle is reported like an unreachable server.
    if (!curl) {
        *answer = kNoLinkServer;
        return 0;
    }
    SetCommon(curl.get(), url.toUtf8(), m_caFile, m_limits);
    // Only requests get an overall time limit. Downloads rely on the connect and stall limits
    // alone.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(m_limits.requestTimeoutMs));
    // The service expects this header block; "Expect:" keeps curl from waiting for
    // a "100 Continue" before the body.
    curl_slist* lines = nullptr;
    for (const QByteArray& line :
         {QByteArray("Content-Length: ") + QByteArray::number(body.size()),
          QByteArray("Content-Type: application/x-www-form-urlencoded"),
          QByteArray("Accept:application/prs.Kavro.v1+json"), QByteArray("Expect:")}) {
        // If an append fails, the list built so far is kept and that one line is dropped.
        if (curl_slist* grown = curl_slist_append(lines, line.constData()))
            lines = grown;
    }
    const HeaderList headers(lines);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    if (upper == QLatin1String("POST")) {
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &CancelCheck);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, m_cancel);
    // The transfer-info callback, and so cancellation, runs only with progress reporting on.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    AnswerSink sink{answer, capacity};
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &WriteAnswer);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(curl.get());
    if (code == CURLE_OK)
        return static_cast<int>(answer->size());
    m_lastError = static_cast<int>(code);
    m_unverified = IsVerificationError(code);
    // A status of 0 means no HTTP response arrived.
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // Cut short, too large or stalled: nothing of it is used.
    answer->clear();
    // kNoLinkServer is set only when no server answered. An answer that grew too large, or a
    // server error, leaves it empty instead.
    if (status == 0 && !sink.overflow)
        *answer = kNoLinkServer;
    return 0;
}

// Checks run in order: address, announced size, local file, then handle. Each failure goes through
// fail, which also calls progress(0, 0) so the caller's display resets.
HttpClient::DownloadResult HttpClient::Download(const QString& url, const QString& path,
                                                qint64 expectedSize, const Progress& progress,
                                                const std::atomic_bool* cancel) {
    DownloadResult result;
    const auto fail = [&](const QString& error) {
        result.error = error;
        if (progress)
            progress(0, 0);
        return result;
    };
    if (!IsHttpsUrl(url))
        return fail(QStringLiteral("not an https address"));
    // An unknown size of -1 passes here and is checked against the headers in WriteDownload.
    if (expectedSize > m_limits.maxDownloadBytes)
        return fail(QStringLiteral("larger than %1 bytes").arg(m_limits.maxDownloadBytes));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot create %1").arg(path));
    GlobalInit();
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return fail(QStringLiteral("no transfer handle"));
    SetCommon(curl.get(), url.toUtf8(), m_caFile, m_limits);
    // This lets curl refuse early when the server announces more than the limit.
    curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(m_limits.maxDownloadBytes));
    // An HTTP error status becomes a curl error, so an error page is never written as the file.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    DownloadSink sink;
    sink.curl = curl.get();
    sink.file = &file;
    sink.progress = &progress;
    // A flag passed by the caller takes precedence over the client's own.
    sink.cancel = cancel ? cancel : m_cancel;
    sink.expected = expectedSize;
    sink.maxBytes = m_limits.maxDownloadBytes;
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &WriteDownload);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &CancelCheck);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, cancel ? cancel : m_cancel);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(curl.get());
    // The file is closed before the result is built, so everything written is flushed even on
    // failure.
    file.close();
    const char* effective = nullptr;
    // The host after redirects is recorded whether or not the transfer succeeded.
    curl_easy_getinfo(curl.get(), CURLINFO_EFFECTIVE_URL, &effective);
    if (effective)
        result.effectiveHost = QUrl(QString::fromUtf8(effective)).host();
    if (code != CURLE_OK) {
        m_unverified = IsVerificationError(code);
        return fail(sink.error.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code))
                                         : sink.error);
    }
    // A complete transfer must match a positive expected size exactly. For example, 900 of 1000
    // bytes fails as "900 of 1000 bytes".
    if (sink.expected <= 0 || sink.received != sink.expected)
        return fail(QStringLiteral("%1 of %2 bytes").arg(sink.received).arg(sink.expected));
    result.ok = true;
    result.size = sink.received;
    result.sha256 = sink.hash.result();
    return result;
}

#else // built without network code

// Without network code, valid verbs always end as an unreachable server.
int HttpClient::Request(const QString& verb, const QString&, const QByteArray&, QByteArray* answer,
                        std::size_t) {
    m_lastError = 0;
    const QString upper = verb.toUpper();
    if (upper != QLatin1String("GET") && upper != QLatin1String("POST")) {
        m_lastError = kErrorBadVerb;
        return -1;
    }
    *answer = kNoLinkServer;
    return 0;
}

// Without network code, every download fails after resetting the caller's progress.
HttpClient::DownloadResult HttpClient::Download(const QString&, const QString&, qint64,
                                                const Progress& progress, const std::atomic_bool*) {
    if (progress)
        progress(0, 0);
    DownloadResult result;
    result.error = QStringLiteral("built without the update check");
    return result;
}

#endif

} // namespace tivrel::online
