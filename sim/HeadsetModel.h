// The simulated headset: the mouse pad's lighting firmware on HID interface 3, the
// live lighting reports (output report 0xFF) it last received, and its sound
// function for the simulated audio library. Its ids are listed, not the catalogue's.
#pragma once

#include "HeadsetAudio.h"
#include "PadModel.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tivrel::sim {

class HeadsetModel : public PadModel {
public:
    static constexpr int kLightCount = 13;
    static constexpr std::size_t kLightReportSize = 17;
    static constexpr int kReportsPerFrame = 12;

    std::string name() const override { return "headset"; }
    std::unique_ptr<SimDevice> makeDevice(const std::string& path) override;
    std::optional<std::string> command(const std::string& verb,
                                       const std::vector<std::string>& args) override;
    std::vector<std::string> commandHelp() const override;
    std::vector<ListedIds> listedIds() const override;

    // One live lighting report as the headset received it.
    void takeLightReport(std::span<const std::uint8_t> report);
    void setPlugged(bool plugged) { m_audio.setPlugged(plugged); }

private:
    std::string lights(const std::vector<std::string>& args);

    HeadsetAudio m_audio;
    // The last twelve reports, oldest first, and the colours they left.
    std::vector<std::vector<std::uint8_t>> m_reports;
    std::array<std::array<std::uint8_t, 3>, kLightCount> m_lights{};
    std::uint64_t m_reportCount = 0;
};

} // namespace tivrel::sim
