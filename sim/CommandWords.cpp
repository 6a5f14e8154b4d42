#include "CommandWords.h"

#include <charconv>
#include <sstream>

namespace tivrel::sim {

std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::optional<std::uint64_t> parseNumber(const std::string& word, std::uint64_t max) {
    int base = 10;
    std::size_t start = 0;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        start = 2;
    }
    std::uint64_t value = 0;
    const char* first = word.data() + start;
    const char* last = word.data() + word.size();
    const auto [end, ec] = std::from_chars(first, last, value, base);
    if (ec != std::errc() || end != last || first == last || value > max)
        return std::nullopt;
    return value;
}

std::optional<std::vector<std::uint8_t>> parseHexBytes(const std::string& word) {
    if (word.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < word.size(); i += 2) {
        std::uint8_t value = 0;
        const auto [end, ec] = std::from_chars(word.data() + i, word.data() + i + 2, value, 16);
        if (ec != std::errc() || end != word.data() + i + 2)
            return std::nullopt;
        bytes.push_back(value);
    }
    return bytes;
}

} // namespace tivrel::sim
