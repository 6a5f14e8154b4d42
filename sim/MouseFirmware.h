// The mouse's firmware: its memories and its answers to command packets. One
// object is shared by the cable and the receiver views of the same mouse.
#pragma once

#include "MemoryImageCheck.h"
#include "MouseFactoryData.h"
#include "SimProtocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tivrel::sim {

enum class LinkPath { Cable, Receiver };

class MouseFirmware {
public:
    MouseFirmware();
    void reset();

    // The reply to one request packet (never "no reply": faults are the wrapper's).
    Packet answer(const Packet& request, LinkPath path);

    const std::array<std::uint8_t, mouse::kInfoSize>& info() const { return info_; }
    const std::vector<std::uint8_t>& config() const { return config_; }
    bool writeConfig(std::size_t address, std::span<const std::uint8_t> bytes);
    const std::array<std::uint8_t, mouse::kKeyTableSize>& keys() const { return keys_; }
    const std::array<std::uint8_t, mouse::kStatusSize>& status() const { return status_; }
    void setBattery(std::uint8_t percent, std::uint8_t charging);

    bool linked() const { return linked_; }
    void setLinked(bool linked) { linked_ = linked; }
    bool inSession() const { return session_; }
    unsigned commits() const { return commits_; }

    struct ImageMemory {
        std::vector<std::uint8_t> bytes;
        std::size_t written = 0; // contiguous bytes from 0 of the image being written
        bool dirty = false;      // written since the last check
        ImageCheck check;        // result of the last check (at CMD_CONFIG_END)
    };
    const ImageMemory& macros() const { return macros_; }
    const ImageMemory& fireKeys() const { return fireKeys_; }

private:
    enum class Region { None, Info, Config, Keys, Macros, FireKeys, Status };
    enum class Kind { Begin, End, LinkQuery, Read, Write, ReadStatus };
    struct Rule {
        std::uint8_t code;
        Kind kind;
        Region region;
    };
    static const Rule* findRule(std::uint8_t code);

    std::span<std::uint8_t> region(Region region);
    std::uint8_t read(const Rule& rule, const Packet& request, std::size_t maxPayload,
                      Packet& reply);
    std::uint8_t write(const Rule& rule, const Packet& request, std::size_t maxPayload);
    std::uint8_t writeImage(ImageMemory& image, std::size_t address,
                            std::span<const std::uint8_t> bytes);
    std::uint8_t endSession();

    std::array<std::uint8_t, mouse::kInfoSize> info_{};
    std::vector<std::uint8_t> config_;
    std::array<std::uint8_t, mouse::kKeyTableSize> keys_{};
    std::array<std::uint8_t, mouse::kStatusSize> status_{};
    ImageMemory macros_;
    ImageMemory fireKeys_;
    bool linked_ = true;
    bool session_ = false;
    unsigned commits_ = 0;
};

} // namespace tivrel::sim
