#include "ui/ControlRegistry.h"

#include "pages/CDeviceKeyButtonUI.h"
#include "pages/CKeySetControlUI.h"
#include "pages/CLightControlUI.h"
#include "pages/CMacroControlUI.h"
#include "pages/CSelectPanelUI.h"
#include "pages/CShootControlUI.h"
#include "pages/CShootPatternUI.h"
#include "pages/DeviceFamily.h"
#include "pages/DevicePage.h"
#include "ui/CAudioRecordUI.h"
#include "ui/CChartViewUI.h"
#include "ui/CCircleProgressUI.h"
#include "ui/CCloudShareListItemUI.h"
#include "ui/CComboEditContainerElementUI.h"
#include "ui/CDeviceOptionUI.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/CHandImgButtonUI.h"
#include "ui/CHandImgSelectButtonUI.h"
#include "ui/CMpDevicePowerUI.h"
#include "ui/CRedioMacroButtonUI.h"
#include "ui/CWndUI.h"

#include <array>

namespace {

// In registration order; classes of panels still to come take their place in the order
// when they arrive.
const std::array kControlClasses = {
    ControlClassRow{"CCircleProgressUI", &CreateControlOf<CCircleProgressUI>},
    ControlClassRow{"CChartViewUI", &CreateControlOf<CChartViewUI>},
    ControlClassRow{"CWndUI", &CreateControlOf<CWndUI>},
    ControlClassRow{"CSelectPanelUI", &CreateControlOf<CSelectPanelUI>},
    ControlClassRow{"CDeviceKeyButtonUI", &CreateControlOf<CDeviceKeyButtonUI>},
    ControlClassRow{"CCloudShareListItemUI", &CreateControlOf<CCloudShareListItemUI>},
    ControlClassRow{"CComboEditContainerElementUI", &CreateControlOf<CComboEditContainerElementUI>},
    ControlClassRow{"CHandImgButtonUI", &CreateControlOf<CHandImgButtonUI>},
    ControlClassRow{"CHandImgSelectButtonUI", &CreateControlOf<CHandImgSelectButtonUI>},
    ControlClassRow{"CRedioMacroButtonUI", &CreateControlOf<CRedioMacroButtonUI>},
    ControlClassRow{"CAudioRecordUI", &CreateControlOf<CAudioRecordUI>},
    ControlClassRow{"RuvidiDUZDevice", &CreateControlOf<DevicePage>},
    ControlClassRow{"CDeviceOptionUI", &CreateControlOf<CDeviceOptionUI>},
    ControlClassRow{"CMpDevicePowerUI", &CreateControlOf<CMpDevicePowerUI>},
    ControlClassRow{"CDeviceProfileUI", &CreateControlOf<CDeviceProfileUI>},
    ControlClassRow{"CLightControlUI", &CreateControlOf<CLightControlUI>},
    ControlClassRow{"CKeySetControlUI", &CreateControlOf<CKeySetControlUI>},
    ControlClassRow{"CMacroControlUI", &CreateControlOf<CMacroControlUI>},
    ControlClassRow{"CShootControlUI", &CreateControlOf<CShootControlUI>},
    ControlClassRow{"CShootPatternUI", &CreateControlOf<CShootPatternUI>},
};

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
    for (const DeviceFamily* family : DeviceFamilies()) {
        if (family->pageClass && family->createPage) {
            factory->RegistControl(QString::fromLatin1(family->pageClass), family->createPage);
            ++count;
        }
        for (const FamilyControlClass& control : family->controls) {
            factory->RegistControl(QString::fromLatin1(control.className), control.create);
            ++count;
        }
    }
    return count;
}
