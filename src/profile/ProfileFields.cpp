#include "profile/ProfileFields.h"

#include "profile/JsonFile.h"

const ByteField kLightInfoFields[11] = {
    {"SelectItem", 0, false},   {"Light", 1, false},       {"Speed", 2, false},
    {"Fx", 3, false},           {"MultiColor", 4, true},   {"Red", 5, false},
    {"Green", 6, false},        {"Blue", 7, false},        {"ZZCCLedMode", 11, false},
    {"CustomGroup", 12, false}, {"OldLedmode", 13, false},
};

const ByteField kAudioLightFields[9] = {
    {"AudioMode", 0, false}, {"BkColorR", 1, false},   {"BkColorG", 2, false},
    {"BkColorB", 3, false},  {"FgColorR", 4, false},   {"FgColorG", 5, false},
    {"FgColorB", 6, false},  {"7ColorFlags", 7, true}, {"ColorTypeFlags", 8, true},
};

const ByteField kLedSettingFields[8] = {
    {"LEDREGMode", 0, false},  {"LEDBrightness", 1, false}, {"LEDSpeed", 2, false},
    {"LEDDirection", 3, true}, {"LEDMultiColor", 4, true},  {"red", 5, false},
    {"green", 6, false},       {"blue", 7, false},
};

const ByteField kLedEffectFields[8] = {
    {"LEDREGMode", 0, false},   {"LEDBrightness", 1, false}, {"LEDSpeed", 2, false},
    {"LEDDirection", 3, false}, {"LEDMultiColor", 4, false}, {"red", 5, false},
    {"green", 6, false},        {"blue", 7, false},
};

bool ReadByteFields(const Json::Value& object, std::span<const ByteField> fields, BYTE* record) {
    if (!object.isObject())
        return false;
    for (const ByteField& f : fields) {
        const Json::Value& v = JsonAt(object, f.key);
        if (v.isNull())
            continue;
        record[f.offset] = f.flag ? BYTE{JsonFlag(v)} : static_cast<BYTE>(JsonUInt(v));
    }
    return true;
}

void WriteByteFields(Json::Value& object, std::span<const ByteField> fields, const BYTE* record) {
    for (const ByteField& f : fields)
        JsonSlot(object, f.key) = Json::UInt(record[f.offset]);
}
