#include "app/ControlRegistry.h"

#include <array>

namespace {

// Rows are added as the classes arrive, e.g.
//   {"CDeviceKeyButtonUI", &CreateControlOf<CDeviceKeyButtonUI>},
const std::array<ControlClassRow, 0> kControlClasses = {};

} // namespace

std::span<const ControlClassRow> ControlClassTable() {
    return kControlClasses;
}

int RegisterControlClasses(CControlFactory* factory) {
    int count = 0;
    for (const ControlClassRow& row : ControlClassTable()) {
        factory->RegistControl(QString::fromLatin1(row.className), row.create);
        ++count;
    }
    return count;
}
