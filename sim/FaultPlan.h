// Faults a simulated device injects into its command exchanges: a delay on
// every reply, and one-shot faults at the n-th request packet counted from the
// moment the fault is set.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tivrel::sim {

enum class FaultKind {
    NoReply,      // the request is lost: nothing is done, nothing answered
    WrongCommand, // done, but answered with another command byte
    StaleFirst,   // done; a reply with another command byte goes out before the right one
    StatusFF,     // refused with status 0xFF, nothing done
    StatusFE,     // refused with status 0xFE, nothing done
    Unplug,       // done and answered, then the device is unplugged
};

struct FaultAction {
    bool noReply = false;
    bool wrongCommand = false;
    bool staleFirst = false;
    bool unplugAfter = false;
    std::uint8_t status = 0; // 0 = none, else the status to answer with
};

class FaultPlan {
public:
    void setLatency(std::chrono::milliseconds latency) { m_latency = latency; }
    std::chrono::milliseconds latency() const { return m_latency; }

    // Affects `count` packets starting with the n-th from now (n >= 1).
    void add(FaultKind kind, unsigned n, unsigned count = 1);
    void clear();
    // Called once per request packet.
    FaultAction next();
    std::string describe() const;

private:
    struct Pending {
        FaultKind kind;
        std::uint64_t first;
        std::uint64_t last;
    };
    std::chrono::milliseconds m_latency{0};
    std::uint64_t m_counter = 0;
    std::vector<Pending> m_pending;
};

// Parses "noreply", "wrongcmd", "stale", "ff", "fe", "unplug".
bool parseFaultKind(const std::string& word, FaultKind& kind);
const char* faultKindName(FaultKind kind);

} // namespace tivrel::sim
