#pragma once

// The blocks other programs send the main window (kIncomingCopyData), decoded as the
// window hands them on. The bus has already refused unknown kinds and blocks larger
// than their buffer; a shorter block is the sender's and reads as zeros beyond its end.

#include <QByteArray>

#include <array>

// The recorder's colour-sync block: six 32-bit values in the machine's byte order.
std::array<int, 6> ColourSyncValues(const QByteArray& block);
