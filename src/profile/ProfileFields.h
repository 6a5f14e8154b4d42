#pragma once

// Tables that tie a record's bytes to the JSON members of a profile section, so that
// reading and writing a record is one loop over its table.

#include "platform/WinTypes.h"

#include <json/json.h>

#include <cstddef>
#include <span>

struct ByteField {
    const char* key;
    std::size_t offset; // byte of the record
    bool flag;          // read as a truth value
};

// Copies the members present in object into the record's bytes; missing members keep
// their bytes. Returns false when object is not an object.
bool ReadByteFields(const Json::Value& object, std::span<const ByteField> fields, BYTE* record);

// Writes every field of the record into object (made an object when it is not one).
void WriteByteFields(Json::Value& object, std::span<const ByteField> fields, const BYTE* record);

extern const ByteField kLightInfoFields[11];
extern const ByteField kAudioLightFields[9];
extern const ByteField kLedSettingFields[8];
extern const ByteField kLedEffectFields[8];
