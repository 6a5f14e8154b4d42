// Parsing helpers for the simulator's control lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tivrel::sim {

std::vector<std::string> splitWords(const std::string& line);

// Decimal, or hexadecimal with a 0x prefix; nullopt when not a number or above `max`.
std::optional<std::uint64_t> parseNumber(const std::string& word, std::uint64_t max);

// Hex digit pairs ("0a1B"), nullopt on an odd count or a non-hex digit.
std::optional<std::vector<std::uint8_t>> parseHexBytes(const std::string& word);

inline std::string errorReply(const std::string& why) {
    return "error: " + why;
}

} // namespace tivrel::sim
