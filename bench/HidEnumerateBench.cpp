// One enumeration pass over a device root with the mouse on both paths (cable
// and receiver, four collections each) among 30 unrelated HID nodes.

#include "device/HidDevice.h"

#include "tests/device/FakeHidDescriptors.h"
#include "tests/device/FakeHidTree.h"

#include <benchmark/benchmark.h>

namespace {

void BM_EnumerateMouseAmongOtherNodes(benchmark::State& state) {
    fakehid::FakeHidTree tree;
    fakehid::NodeSetup mouse;
    mouse.descriptor = fakehid::mouseInterface1();
    mouse.productId = 0x222E;
    tree.addNode(0, mouse);
    mouse.productId = 0x2261;
    tree.addNode(1, mouse);
    fakehid::NodeSetup other;
    other.vendorId = 0x046D;
    other.interfaceNumber = 0;
    other.descriptor = fakehid::plainMouse();
    for (int n = 2; n < 32; ++n) {
        other.productId = static_cast<WORD>(0xC000 + n);
        tree.addNode(n, other);
    }
    HidDevice::SetDeviceRoot(tree.root());
    HidDevice hid;
    for (auto _ : state) {
        const bool ok = hid.Enumerate();
        benchmark::DoNotOptimize(ok);
        if (hid.PathCount() != 38)
            state.SkipWithError("paths lost");
    }
    HidDevice::SetDeviceRoot(QString());
}

} // namespace

BENCHMARK(BM_EnumerateMouseAmongOtherNodes)->Unit(benchmark::kMicrosecond);
