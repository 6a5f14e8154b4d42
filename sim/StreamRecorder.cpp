#include "StreamRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace tivrel::sim {

std::size_t StreamRecorder::missingUntil(std::size_t end, std::size_t length) const {
    if (end <= m_next || length == 0)
        return 0;
    return (end - m_next + length - 1) / length;
}

void StreamRecorder::chunk(std::size_t offset, std::size_t length, std::size_t frameSize,
                           bool accepted, Clock::time_point at) {
    ++m_chunks;
    if (offset < m_next) {
        // A new frame began before the last one ended: its tail never came.
        m_missing += missingUntil(frameSize, m_lastLength);
        m_next = 0;
    }
    m_missing += missingUntil(offset, length);
    m_next = offset + length;
    m_lastLength = length;
    if (!accepted) {
        ++m_refused;
        return;
    }
    if (m_next < frameSize)
        return;
    if (m_haveFrame) {
        m_intervals.push_back(std::chrono::duration<double, std::milli>(at - m_lastFrame).count());
    }
    m_haveFrame = true;
    m_lastFrame = at;
    ++m_frames;
    m_next = 0;
}

void StreamRecorder::clear() {
    *this = StreamRecorder{};
}

double StreamRecorder::intervalMs(double q) const {
    if (m_intervals.empty())
        return 0.0;
    std::vector<double> sorted = m_intervals;
    std::sort(sorted.begin(), sorted.end());
    const double place = std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    return sorted[static_cast<std::size_t>(std::lround(place))];
}

std::string StreamRecorder::summary() const {
    char line[200];
    std::snprintf(line, sizeof line,
                  "frames=%zu chunks=%zu refused=%zu missing=%zu p50_ms=%.1f p99_ms=%.1f "
                  "max_ms=%.1f",
                  m_frames, m_chunks, m_refused, m_missing, intervalMs(0.5), intervalMs(0.99),
                  intervalMs(1.0));
    return line;
}

std::map<std::string, double> StreamRecorder::parseSummary(const std::string& line) {
    std::map<std::string, double> numbers;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos)
            continue;
        try {
            numbers[word.substr(0, eq)] = std::stod(word.substr(eq + 1));
        } catch (const std::exception&) {
            // not a number: left out
        }
    }
    return numbers;
}

} // namespace tivrel::sim
