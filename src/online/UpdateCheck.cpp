/*
 * Builds the form body the update service receives for one identity, posts it through HttpClient,
 * and turns the JSON answer into an UpdateRecord. CheckIdentity calls CheckBody (which embeds
 * AppKey), then ParseAnswer, which checks every member's type before it fills the record and
 * compares versions to choose need or done. The identity's category selects the number base:
 * hexadecimal when it is nonzero, decimal otherwise. That base applies to the body's version, the
 * offered version read from the answer, and the version text. A transport failure and an unusable
 * answer both give a record with failed set.
 */
#include "online/UpdateCheck.h"

#include "online/HttpClient.h"

#include <json/json.h>

#include <memory>

namespace tivrel::online {

namespace {

// A SHA-256 digest is this many bytes, so its hex text is twice as many characters.
constexpr int kSha256Bytes = 32;

// A member's text, or nullopt when it is there with another type.
std::optional<QString> TextMember(const Json::Value& object, const char* key) {
    // A missing member reads as null here, so it gives an empty string, just as an explicit null
    // does.
    const Json::Value& value = object[key];
    if (value.isNull())
        return QString();
    if (!value.isString())
        return std::nullopt;
    return QString::fromStdString(value.asString());
}

} // namespace

// Settled means outside the range 3 to 6. For example, kStateNeed (1) and kStateFailed (8) are
// settled, while kStateDownloading (4) is not.
bool IsSettledState(int state) {
    return state < kStateWaitDownload || state > kStateInstalling;
}

// For example, "1.0.5" becomes "105" and gives 105. Text that is not a number gives 0, and so do
// "0.0" and "-1", because only a positive value is kept.
int ApplicationVersionNumber(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok && value > 0 ? value : 0;
}

QString AppKey(const UpdateIdentity& identity) {
    if (identity.version == 0)
        return QStringLiteral("NULL");
    return QStringLiteral("%1_%2_%3_%4_%5")
        .arg(QString::fromUtf8(identity.brand))
        .arg(identity.category)
        .arg(QString::fromUtf8(identity.modelCode), QString::fromUtf8(identity.name))
        .arg(identity.flag);
}

QByteArray CheckBody(const UpdateIdentity& identity) {
    // The service reads the key as it is (no form escaping) and expects the zero byte.
    QByteArray body = "app_key=" + AppKey(identity).toUtf8() + "&version=";
    // With a nonzero category, version 261 is sent as "105" in hexadecimal. With category 0 it is
    // sent as "261".
    body += identity.category != 0 ? QByteArray::number(identity.version, 16)
                                   : QByteArray::number(identity.version);
    // append grows the size by one, so the zero byte is sent as part of the body.
    body.append('\0');
    return body;
}

QString DisplayName(const UpdateIdentity& identity) {
    if (qstrcmp(identity.modelCode, "ALL") == 0)
        return QStringLiteral("AP");
    return QString::fromUtf8(identity.displayName);
}

QString CurrentVersionText(const UpdateIdentity& identity) {
    // With a nonzero category, 0x105 gives "V0105" (hexadecimal padded to four digits). With
    // category 0, 105 gives "V105", with no padding.
    if (identity.category != 0)
        return QStringLiteral("V%1").arg(identity.version, 4, 16, QLatin1Char('0'));
    return QStringLiteral("V%1").arg(identity.version);
}

// Non-printable characters such as newlines are dropped without counting toward the limit. Copying
// stops once 48 characters are kept.
QString ShownText(const QString& text) {
    QString shown;
    for (const QChar c : text) {
        if (shown.size() >= kMaxShownText)
            break;
        if (c.isPrint())
            shown += c;
    }
    return shown;
}

std::optional<UpdateRecord> ParseAnswer(const UpdateIdentity& identity, const QByteArray& answer) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    // Limits how deep the answer may nest.
    builder["stackLimit"] = 64;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(answer.constData(), answer.constData() + answer.size(), &root, &errors) ||
        !root.isObject())
        return std::nullopt;
    const auto path = TextMember(root, "path");
    const auto name = TextMember(root, "name");
    const auto versionName = TextMember(root, "version_name");
    const auto version = TextMember(root, "version");
    const auto sha256 = TextMember(root, "sha256");
    // A member that is present with a non-string type rejects the whole answer.
    if (!path || !name || !versionName || !version || !sha256)
        return std::nullopt;
    const Json::Value& deviceId = root["device_id"];
    const Json::Value& size = root["size"];
    // A device_id must be an int when present. A size must be a non-negative integer that fits in
    // 64 bits, so 1.5 or -1 rejects the answer.
    if ((!deviceId.isNull() && !deviceId.isInt()) ||
        (!size.isNull() && !(size.isIntegral() && size.isInt64() && size.asInt64() >= 0)))
        return std::nullopt;

    UpdateRecord record;
    record.deviceId = deviceId.isNull() ? 0 : deviceId.asInt();
    record.name = *name;
    record.versionName = ShownText(*versionName);
    record.path = *path;
    record.size = size.isNull() ? -1 : size.asInt64();
    // fromHex skips invalid characters, so both lengths are checked. For example, 64 characters
    // that include one non-hex digit decode to fewer than 32 bytes and are rejected.
    if (!sha256->isEmpty()) {
        record.sha256 = QByteArray::fromHex(sha256->toLatin1());
        if (record.sha256.size() != kSha256Bytes || sha256->size() != 2 * kSha256Bytes)
            return std::nullopt;
    }
    bool ok = true;
    // An empty version counts as 0. With a nonzero category, "0105" reads as 261.
    const int offered =
        version->isEmpty() ? 0 : version->toInt(&ok, identity.category != 0 ? 16 : 10);
    if (!ok || offered < 0)
        return std::nullopt;
    // Only an installed version strictly lower than the offered one needs an update; an equal
    // version is done.
    record.status = identity.version < offered ? kStateNeed : kStateDone;
    record.currentText = CurrentVersionText(identity);
    // Devices always show "V" plus the version text. The application shows its version name unless
    // that name is empty.
    record.offeredText = identity.category != 0 || record.versionName.isEmpty()
                             ? QStringLiteral("V") + ShownText(*version)
                             : record.versionName;
    const QString lowerPath = record.path.toLower();
    // The comparison ignores case, so "Setup.EXE" also counts.
    record.windowsOnly =
        lowerPath.endsWith(QLatin1String(".exe")) || lowerPath.endsWith(QLatin1String(".msi"));
    return record;
}

UpdateRecord CheckIdentity(HttpClient& client, const QString& baseUrl,
                           const UpdateIdentity& identity) {
    QByteArray answer;
    // baseUrl must end in a slash, because "updates" is appended directly.
    const int received = client.Request(QStringLiteral("POST"), baseUrl + QStringLiteral("updates"),
                                        CheckBody(identity), &answer);
    UpdateRecord record;
    if (received > 0) {
        if (std::optional<UpdateRecord> parsed = ParseAnswer(identity, answer))
            return *parsed;
    } else {
        // After zero or -1, answer holds whatever the client left, for example NO_LINK_SERVER, and
        // it becomes the record's name.
        record.name = QString::fromLatin1(answer);
        record.unverified = client.LastFailedVerification();
    }
    // Reached both after a parse failure (with an empty name) and after a transport failure.
    record.failed = true;
    return record;
}

} // namespace tivrel::online
