#include "FaultPlan.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tivrel::sim {

namespace {
constexpr std::array<std::pair<const char*, FaultKind>, 6> kNames{{
    {"noreply", FaultKind::NoReply},
    {"wrongcmd", FaultKind::WrongCommand},
    {"stale", FaultKind::StaleFirst},
    {"ff", FaultKind::StatusFF},
    {"fe", FaultKind::StatusFE},
    {"unplug", FaultKind::Unplug},
}};
} // namespace

bool parseFaultKind(const std::string& word, FaultKind& kind) {
    for (const auto& [name, value] : kNames) {
        if (word == name) {
            kind = value;
            return true;
        }
    }
    return false;
}

const char* faultKindName(FaultKind kind) {
    for (const auto& [name, value] : kNames) {
        if (value == kind)
            return name;
    }
    return "?";
}

void FaultPlan::add(FaultKind kind, unsigned n, unsigned count) {
    const std::uint64_t first = m_counter + std::max(1u, n);
    m_pending.push_back(Pending{kind, first, first + std::max(1u, count) - 1});
}

void FaultPlan::clear() {
    m_pending.clear();
    m_latency = std::chrono::milliseconds{0};
}

FaultAction FaultPlan::next() {
    const std::uint64_t current = ++m_counter;
    FaultAction action;
    for (const auto& fault : m_pending) {
        if (current < fault.first || current > fault.last)
            continue;
        switch (fault.kind) {
        case FaultKind::NoReply:
            action.noReply = true;
            break;
        case FaultKind::WrongCommand:
            action.wrongCommand = true;
            break;
        case FaultKind::StaleFirst:
            action.staleFirst = true;
            break;
        case FaultKind::StatusFF:
            action.status = 0xFF;
            break;
        case FaultKind::StatusFE:
            action.status = 0xFE;
            break;
        case FaultKind::Unplug:
            action.unplugAfter = true;
            break;
        }
    }
    std::erase_if(m_pending, [current](const Pending& fault) { return fault.last <= current; });
    return action;
}

std::string FaultPlan::describe() const {
    std::string text = "latency " + std::to_string(m_latency.count());
    for (const auto& fault : m_pending) {
        text += std::string(", ") + faultKindName(fault.kind) + " at " +
                std::to_string(fault.first > m_counter ? fault.first - m_counter : 1) + " count " +
                std::to_string(fault.last - std::max(fault.first, m_counter + 1) + 1);
    }
    return text;
}

} // namespace tivrel::sim
