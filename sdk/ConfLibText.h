// Text in and out of the library's buffers: UTF-16 names, values as text ending
// inside the 1024-byte buffer.
#pragma once

#include "osConfLib.h"

#include <cstring>
#include <string>

namespace osconf {

// The name as Latin-1 text (property names are ASCII); at most 256 characters.
inline std::string NameText(const OsConfChar* name) {
    std::string text;
    if (!name)
        return text;
    for (int i = 0; i < 256 && name[i] != 0; ++i)
        text.push_back(name[i] < 0x80 ? static_cast<char>(name[i]) : '?');
    return text;
}

// Copies text into a value buffer, cut so that its 0 stays inside the buffer.
inline void PutText(void* buffer, const std::string& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), OSCONF_VALUE_SIZE - 1);
    std::memcpy(buffer, text.data(), n);
    static_cast<char*>(buffer)[n] = '\0';
}

inline int32_t IntAt(const void* buffer) {
    int32_t value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

inline float FloatAt(const void* buffer) {
    float value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

// The scalar volumes travel as floats, every other written value as an int32.
inline bool IsScalarProperty(const std::string& name) {
    return name == "VolumeScalarControl" || name == "AAVolumeScalarControl";
}

} // namespace osconf
