// Keeps what a host streams to a device's live colour frame: chunk and frame
// counts, chunks refused or never sent, and the times between whole frames.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace tivrel::sim {

class StreamRecorder {
public:
    using Clock = std::chrono::steady_clock;

    // One stream chunk as it arrived: where it lies in a frame of frameSize bytes
    // and whether the device took it.
    void chunk(std::size_t offset, std::size_t length, std::size_t frameSize, bool accepted,
               Clock::time_point at);
    void clear();

    std::size_t frames() const { return m_frames; }
    std::size_t chunks() const { return m_chunks; }
    std::size_t refused() const { return m_refused; }
    std::size_t missing() const { return m_missing; }
    // Milliseconds between consecutive whole frames, at quantile q (0-1); 0 with fewer
    // than two frames.
    double intervalMs(double q) const;
    // "frames=N chunks=N refused=N missing=N p50_ms=X p99_ms=X max_ms=X"
    std::string summary() const;
    // The numbers of a summary line by name (for its readers: tests, benchmarks).
    static std::map<std::string, double> parseSummary(const std::string& line);

private:
    std::size_t missingUntil(std::size_t end, std::size_t length) const;

    std::size_t m_frames = 0;
    std::size_t m_chunks = 0;
    std::size_t m_refused = 0;
    std::size_t m_missing = 0;
    std::size_t m_next = 0; // where the next chunk of the frame under way should start
    std::size_t m_lastLength = 0;
    bool m_haveFrame = false;
    Clock::time_point m_lastFrame{};
    std::vector<double> m_intervals;
};

} // namespace tivrel::sim
