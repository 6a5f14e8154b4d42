// One simulated product: a firmware that can appear on one or more USB paths
// (the mouse by cable and through its receiver). The simulator's registry holds
// models by name; a new family adds a model, not a branch in the framework.
#pragma once

#include "FaultPlan.h"
#include "SimDevice.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tivrel::sim {

using LogSink = std::function<void(const std::string& line)>;

// Ids a model's devices present that the program's catalogue does not carry; the
// simulator lists them in ROOT/DeviceIds.json, the program's device ids format.
struct ListedIds {
    std::string device; // the catalogue's name: keyboard, keyboard-receiver, mouse-pad, headset
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string name;

    bool operator==(const ListedIds&) const = default;
};

// What a model's devices received and answered, all paths together, since the last
// clear: what a benchmark compares its own timing with.
struct ExchangeCounts {
    std::uint64_t reports = 0;  // output reports written to the device, any interface
    std::uint64_t packets = 0;  // of them, command packets the firmware took (faults too)
    std::uint64_t replies = 0;  // replies sent; a stale fault sends two
    std::uint64_t answered = 0; // packets that got their reply
    std::uint64_t delayMs = 0;  // the latency applied, once per answered packet
    // From each answered packet's arrival until its reply went out: the delay as the
    // simulator's timers really kept it.
    std::chrono::microseconds held{0};
};

// Exchange settings every device of a model shares.
struct ExchangeSettings {
    FaultPlan faults;
    bool logging = false;
    LogSink logSink;
    ExchangeCounts counts;
};

class SimModel {
public:
    virtual ~SimModel() = default;

    virtual std::string name() const = 0;
    virtual std::vector<std::string> paths() const = 0;
    virtual std::unique_ptr<SimDevice> makeDevice(const std::string& path) = 0;
    // "plug DEV PATH WORD...": a device that presents itself otherwise (the
    // keyboard's "noids"). nullptr when the model does not take the words, with
    // the reason in `why` (left empty: the simulator names the paths).
    virtual std::unique_ptr<SimDevice> makeVariant(const std::string& /*path*/,
                                                   const std::vector<std::string>& /*words*/,
                                                   std::string* /*why*/) {
        return nullptr;
    }

    // Commands of this model ("<verb> <model> <args...>"); nullopt when the verb
    // is not one of them.
    virtual std::optional<std::string> command(const std::string& verb,
                                               const std::vector<std::string>& args) = 0;
    // One line per model command for "help".
    virtual std::vector<std::string> commandHelp() const = 0;
    // None for a model whose ids are the catalogue's own (the mouse). Asked again
    // after every plug: a device plugged without ids may leave its entry out.
    virtual std::vector<ListedIds> listedIds() const { return {}; }

    ExchangeSettings& exchange() { return m_exchange; }

private:
    ExchangeSettings m_exchange;
};

} // namespace tivrel::sim
