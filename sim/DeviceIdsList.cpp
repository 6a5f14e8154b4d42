#include "DeviceIdsList.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace tivrel::sim {

namespace {

// A JSON string; the names are the simulator's own, but quotes and controls are escaped anyway.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string idText(std::uint16_t vendorId, std::uint16_t productId) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(vendorId),
                  static_cast<unsigned>(productId));
    return text;
}

} // namespace

std::string deviceIdsJson(const std::vector<ListedIds>& ids) {
    std::string text = "{\n   \"devices\": [";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        text += i == 0 ? "\n" : ",\n";
        text += "      {\"device\": " + quoted(ids[i].device) +
                ", \"id\": " + quoted(idText(ids[i].vendorId, ids[i].productId)) +
                ", \"name\": " + quoted(ids[i].name) + "}";
    }
    text += ids.empty() ? "]\n}\n" : "\n   ]\n}\n";
    return text;
}

bool writeDeviceIdsList(const std::filesystem::path& root, const std::vector<ListedIds>& ids,
                        std::string* error) {
    const std::filesystem::path path = root / kDeviceIdsFileName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << deviceIdsJson(ids);
    out.close();
    if (!out) {
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

void removeDeviceIdsList(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::remove(root / kDeviceIdsFileName, ec);
}

} // namespace tivrel::sim
