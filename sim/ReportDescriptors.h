// Report descriptors of the simulated devices.
#pragma once

#include <cstdint>
#include <vector>

namespace tivrel::sim {

// Interface 0: a boot mouse (five buttons, 16-bit X/Y, wheel, pan; no report id).
const std::vector<std::uint8_t>& bootMouseDescriptor();

// Interface 1 of the mouse and the mouse pad; four
// top-level collections, numbered by position as the host numbers them (the
// catalogue's rows name the event collection 3 and the command collection 4):
//   1 keyboard (report 1), 2 system control (report 2),
//   3 consumer control, usage page 0x0C usage 0x01 (report 3): one 16-bit usage
//     array slot, 0-0x0FFF, which carries media keys and the device event codes,
//   4 vendor page 0xFF1C usage 0x92 (report 4): 63-byte input and output reports.
const std::vector<std::uint8_t>& configInterfaceDescriptor();

// Interface 1 of the keyboard: the same, but its event collection carries codes
// up to 0x1FFF (usage and logical maximum), so that a host keeps the profile
// codes 0x10xy and 0x11xy.
const std::vector<std::uint8_t>& keyboardConfigDescriptor();

// The keyboard's interface 0: a boot keyboard (modifiers, reserved
// byte, six keys; LED output report; no report id).
const std::vector<std::uint8_t>& bootKeyboardDescriptor();

// The headset's interface 3: one consumer control collection (usage page 0x0C,
// usage 0x01) carrying the command packets (report 4, 64 bytes each way) and the
// live lighting reports (output report 0xFF, 17 bytes).
const std::vector<std::uint8_t>& headsetControlDescriptor();

} // namespace tivrel::sim
