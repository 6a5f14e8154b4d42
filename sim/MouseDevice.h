// The mouse as one USB device: by cable (product 0x222E) or its 2.4 GHz
// receiver (product 0x2261). Both views share the model's firmware.
#pragma once

#include "MouseFirmware.h"
#include "PacketDevice.h"

namespace tivrel::sim {

class MouseModel;

class MouseDevice : public PacketDevice {
public:
    static constexpr int kBootInterface = 0;
    static constexpr int kConfigInterface = 1;

    MouseDevice(MouseModel& model, LinkPath path);

    UsbIdentity identity() const override;
    std::vector<HidInterfaceInfo> interfaces() const override;
    void onAttach(SimPort& port) override;
    void onDetach() override;

    // Sends a device event code on the consumer collection (report 3).
    bool sendEvent(std::uint16_t code);

protected:
    Packet answer(const Packet& request) override;

private:
    MouseModel& m_model;
    LinkPath m_path;
};

} // namespace tivrel::sim
