#pragma once

// Reading and writing the program's JSON files, and tolerant access to their members.
// Files come from disk, other machines and older versions: a member of the wrong type
// reads as missing instead of throwing.

#include "profile/AtomicFile.h"

#include <QString>
#include <json/json.h>

#include <cstdint>

// The whole file parsed; null for a missing, empty, unreadable or unparsable file,
// and for a path that is not a plain file of at most maxBytes (FileLimits.h has the
// bound of each kind of file).
Json::Value ReadJsonFile(const QString& path, qint64 maxBytes = kMaxDataFileBytes);

// ReadJsonFile for a caller about to write the file anew: a file that is there but
// holds no JSON object is set aside first (DamagedFiles.h), so that the write does not
// destroy it. Null then, as for a missing file.
Json::Value ReadJsonFileForUpdate(const QString& path, qint64 maxBytes);

// Indented JSON and a line end, replacing the file whole (see AtomicFile.h).
bool WriteJsonFile(const QString& path, const Json::Value& value);

// The indented text WriteJsonFile writes.
QByteArray JsonToBytes(const Json::Value& value);

// Parses text; null when it does not parse.
Json::Value JsonFromBytes(const QByteArray& bytes);

// Member key of an object, or null.
const Json::Value& JsonAt(const Json::Value& value, const char* key);
// Element i of an array, or null.
const Json::Value& JsonAt(const Json::Value& value, Json::ArrayIndex i);
inline const Json::Value& JsonAt(const Json::Value& value, int i) {
    return JsonAt(value, static_cast<Json::ArrayIndex>(i < 0 ? Json::Value::maxUInt : i));
}
// Number of elements of an array; 0 for anything else.
Json::ArrayIndex JsonCount(const Json::Value& value);

// Member key of value for writing; value becomes an object when it is not one.
Json::Value& JsonSlot(Json::Value& value, const char* key);
// Element i of value for writing; value becomes an array when it is not one and grows
// to i + 1 elements.
Json::Value& JsonSlot(Json::Value& value, Json::ArrayIndex i);

inline Json::Value& JsonSlot(Json::Value& value, int i) {
    return JsonSlot(value, static_cast<Json::ArrayIndex>(i < 0 ? 0 : i));
}

// An unsigned number (negative and fractional numbers are cut to 32 bits, booleans
// read as 0 or 1); fallback for anything that is not a number.
std::uint32_t JsonUInt(const Json::Value& value, std::uint32_t fallback = 0);
// A signed number; fallback for anything that is not a number.
std::int32_t JsonInt(const Json::Value& value, std::int32_t fallback = 0);
// Non-zero numbers and true read as true.
bool JsonFlag(const Json::Value& value);
// UTF-8 text; empty for anything that is not a string.
QString JsonText(const Json::Value& value);
// A string value holding text as UTF-8.
Json::Value JsonString(const QString& text);
