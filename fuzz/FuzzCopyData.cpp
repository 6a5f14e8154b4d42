// The copy-data blocks other programs send the main window, admitted as the message
// bus admits them and decoded as the window hands them on: the spectrum is kept as
// it came, the colour-sync values go to the keyboard's colour-sync effect.
// Input: one selector byte (0 spectrum, 1 colour sync, anything else that number as
// the kind), then the block.

#include "FuzzSupport.h"

#include "lighting/KeyboardEffects.h"
#include "platform/RegisteredMessages.h"
#include "ui/CopyDataBlocks.h"

#include <mutex>

namespace {

constexpr int kColourSyncEffect = KeyboardEffects::kAudioColour;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t selector = fuzz::TakeSelector(data, size);
    const quint64 kind = selector == 0   ? tivrel::kCopyDataSpectrum
                         : selector == 1 ? tivrel::kCopyDataColourSync
                                         : selector;
    const QByteArray block = fuzz::Bytes(data, size);

    const tivrel::DeviceMessageGate gate;
    const tivrel::RegisteredMessagePolicy policy(gate);
    if (policy.admitCopyData(kind, block.size()).verdict != tivrel::BusVerdict::Accept)
        return 0;
    if (kind != tivrel::kCopyDataColourSync)
        return 0;

    LightEffectEngine engine;
    std::recursive_mutex lightListLock;
    KeyboardEffects effects(engine, lightListLock);
    effects.SetTickFunction([] { return DWORD{0}; });
    effects.SetRandomFunction([] { return 0u; });
    LightParams params = engine.GetLightParams();
    params.mode = kColourSyncEffect;
    engine.SetLightParams(params);
    effects.StartEffect(kColourSyncEffect);
    effects.SetColourSyncValues(ColourSyncValues(block));
    effects.Step(kColourSyncEffect);
    effects.Frame();
    return 0;
}
