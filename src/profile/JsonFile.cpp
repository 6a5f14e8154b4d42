#include "profile/JsonFile.h"

#include "platform/DebugLog.h"
#include "profile/AtomicFile.h"
#include "profile/DamagedFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <memory>

namespace {

const Json::Value& NullValue() {
    static const Json::Value null;
    return null;
}

} // namespace

Json::Value JsonFromBytes(const QByteArray& bytes) {
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (text.trimmed().isEmpty())
        return Json::Value();
    // Strict: nothing after the document, no repeated keys, no single quotes. What the
    // program writes always passes; anything else is a damaged file. Callers check
    // the root's type themselves.
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["strictRoot"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(text.constData(), text.constData() + text.size(), &root, &errors))
            return Json::Value();
    } catch (const std::exception&) {
        // Nesting beyond the reader's limit.
        return Json::Value();
    }
    return root;
}

Json::Value ReadJsonFile(const QString& path, qint64 maxBytes) {
    // A pipe or device node in a file's place would hold the caller up, a huge file
    // would be read whole: neither is a file of ours.
    QByteArray bytes;
    if (!ReadWholeFile(path, &bytes, maxBytes)) {
        TIVREL_DEBUG(QStringLiteral("readjsonFile 错误吗：：%1\n").arg(errno));
        TIVREL_DEBUG(path);
        return Json::Value();
    }
    TIVREL_DEBUG(QStringLiteral("readjsonFile 错误吗：：%1\n").arg(0));
    return JsonFromBytes(bytes);
}

Json::Value ReadJsonFileForUpdate(const QString& path, qint64 maxBytes) {
    Json::Value document = ReadJsonFile(path, maxBytes);
    if (!document.isObject()) {
        SetDamagedFileAside(path); // nothing when there is no file
        return Json::Value();
    }
    return document;
}

QByteArray JsonToBytes(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    QByteArray bytes = QByteArray::fromStdString(Json::writeString(builder, value));
    bytes.append('\n');
    return bytes;
}

bool WriteJsonFile(const QString& path, const Json::Value& value) {
    return WriteFileAtomically(path, JsonToBytes(value));
}

const Json::Value& JsonAt(const Json::Value& value, const char* key) {
    if (!value.isObject())
        return NullValue();
    const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : NullValue();
}

const Json::Value& JsonAt(const Json::Value& value, Json::ArrayIndex i) {
    if (!value.isArray() || i >= value.size())
        return NullValue();
    return value[i];
}

Json::ArrayIndex JsonCount(const Json::Value& value) {
    return value.isArray() ? value.size() : 0;
}

Json::Value& JsonSlot(Json::Value& value, const char* key) {
    if (!value.isObject())
        value = Json::Value(Json::objectValue);
    return value[key];
}

Json::Value& JsonSlot(Json::Value& value, Json::ArrayIndex i) {
    if (!value.isArray())
        value = Json::Value(Json::arrayValue);
    return value[i];
}

std::uint32_t JsonUInt(const Json::Value& value, std::uint32_t fallback) {
    if (value.isBool())
        return value.asBool() ? 1u : 0u;
    if (value.isUInt64())
        return static_cast<std::uint32_t>(value.asUInt64());
    if (value.isInt64())
        return static_cast<std::uint32_t>(value.asInt64());
    if (value.isDouble()) {
        const double d = value.asDouble();
        if (!std::isfinite(d) || d <= -9.2e18 || d >= 1.8e19)
            return fallback;
        return d < 0 ? static_cast<std::uint32_t>(static_cast<std::int64_t>(d))
                     : static_cast<std::uint32_t>(static_cast<std::uint64_t>(d));
    }
    return fallback;
}

std::int32_t JsonInt(const Json::Value& value, std::int32_t fallback) {
    if (!value.isNumeric() && !value.isBool())
        return fallback;
    return static_cast<std::int32_t>(JsonUInt(value, static_cast<std::uint32_t>(fallback)));
}

bool JsonFlag(const Json::Value& value) {
    return JsonUInt(value) != 0;
}

QString JsonText(const Json::Value& value) {
    if (!value.isString())
        return QString();
    const char* begin = nullptr;
    const char* end = nullptr;
    value.getString(&begin, &end);
    return QString::fromUtf8(begin, static_cast<qsizetype>(end - begin));
}

Json::Value JsonString(const QString& text) {
    return Json::Value(text.toStdString());
}
