#pragma once

// One question to the update service per update identity: the request body, the
// answer read defensively, and the record an entry of the settings window shows.

#include "device/DeviceCatalog.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tivrel::online {

class HttpClient;

// Entry states of the update list.
enum UpdateState {
    kStateLess = 0,
    kStateNeed = 1,
    kStateNeedAgain = 2,
    kStateWaitDownload = 3,
    kStateDownloading = 4,
    kStateDownloaded = 5,
    kStateInstalling = 6,
    kStateDone = 7,
    kStateFailed = 8,
};

// Waiting for the user, nothing runs: the settings window may close.
bool IsSettledState(int state);

struct UpdateRecord {
    int status = 0;
    int deviceId = 0;
    QString name;
    QString currentText;
    QString versionName;
    QString offeredText;
    QString path;
    qint64 size = -1;  // "size", -1 when the answer gave none
    QByteArray sha256; // "sha256" as raw bytes, empty when none
    QString localFile;
    bool failed = false; // unreachable, unverified or an unusable answer
    bool unverified = false;
    bool windowsOnly = false; // offered as a Windows program: listed, not offered
};

// "1.0.5" -> 105: the dots dropped, the rest decimal; 0 when it is no number.
int ApplicationVersionNumber(const QString& text);
// "KAVRO_1_MT42Q09B_Dorezed A-20D Ivida_1", or "NULL" for version 0.
QString AppKey(const UpdateIdentity& identity);
// "app_key=...&version=..." and its terminating zero byte.
QByteArray CheckBody(const UpdateIdentity& identity);
// The name the list shows: "AP" for the application row.
QString DisplayName(const UpdateIdentity& identity);
// "V0105" for a device's release 0x0105, "V105" for the application's 105.
QString CurrentVersionText(const UpdateIdentity& identity);

// The answer as a record for identity; nullopt when it is not a JSON object with
// members of the expected types (a missing member is empty).
std::optional<UpdateRecord> ParseAnswer(const UpdateIdentity& identity, const QByteArray& answer);

// Asks the service at baseUrl (ending in "/api/") about identity.
UpdateRecord CheckIdentity(HttpClient& client, const QString& baseUrl,
                           const UpdateIdentity& identity);

// Plain text of at most kMaxShownText characters, for answers shown on screen.
inline constexpr int kMaxShownText = 48;
QString ShownText(const QString& text);

} // namespace tivrel::online
