// The keyboard as one USB device: by cable or through its 2.4 GHz receiver,
// both views sharing the model's firmware. By cable it may present no ids at
// all, and is then found on the catalogue's keyboard rows without a device ids file.
#pragma once

#include "KeyboardFirmware.h"
#include "PacketDevice.h"

namespace tivrel::sim {

class KeyboardModel;

class KeyboardDevice : public PacketDevice {
public:
    static constexpr int kBootInterface = 0;
    static constexpr int kConfigInterface = 1;

    KeyboardDevice(KeyboardModel& model, LinkPath path, bool withIds);

    UsbIdentity identity() const override;
    std::vector<HidInterfaceInfo> interfaces() const override;
    void onAttach(SimPort& port) override;
    void onDetach() override;

    // Sends a device event code on the consumer collection (report 3).
    bool sendEvent(std::uint16_t code);

protected:
    Packet answer(const Packet& request) override;
    void exchanged(const Packet& request, const std::optional<Packet>& reply) override;

private:
    KeyboardModel& m_model;
    LinkPath m_path;
    bool m_withIds;
};

} // namespace tivrel::sim
