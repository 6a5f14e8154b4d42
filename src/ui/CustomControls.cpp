#include "ui/CustomControls.h"

#include "ui/CAudioRecordUI.h"
#include "ui/CChartViewUI.h"
#include "ui/CCircleProgressUI.h"
#include "ui/CCloudShareListItemUI.h"
#include "ui/CComboEditContainerElementUI.h"
#include "ui/CDeviceKeyButtonUI.h"
#include "ui/CHandImgButtonUI.h"
#include "ui/CHandImgSelectButtonUI.h"
#include "ui/CMagicControlUI.h"
#include "ui/CRedioMacroButtonUI.h"
#include "ui/CSelectPanelUI.h"
#include "ui/CWndUI.h"
#include "uikit/CControlFactory.h"

#include <array>

namespace {

struct CustomClass {
    const char* className;
    CreateClass create;
};

const std::array<CustomClass, 12> kCustomClasses = {{
    {"CCircleProgressUI", &CreateControlOf<CCircleProgressUI>},
    {"CChartViewUI", &CreateControlOf<CChartViewUI>},
    {"CWndUI", &CreateControlOf<CWndUI>},
    {"CSelectPanelUI", &CreateControlOf<CSelectPanelUI>},
    {"CDeviceKeyButtonUI", &CreateControlOf<CDeviceKeyButtonUI>},
    {"CCloudShareListItemUI", &CreateControlOf<CCloudShareListItemUI>},
    {"CComboEditContainerElementUI", &CreateControlOf<CComboEditContainerElementUI>},
    {"CHandImgButtonUI", &CreateControlOf<CHandImgButtonUI>},
    {"CHandImgSelectButtonUI", &CreateControlOf<CHandImgSelectButtonUI>},
    {"CRedioMacroButtonUI", &CreateControlOf<CRedioMacroButtonUI>},
    {"CAudioRecordUI", &CreateControlOf<CAudioRecordUI>},
    {"CMagicControlUI", &CreateControlOf<CMagicControlUI>},
}};

} // namespace

void RegisterCustomControls() {
    CControlFactory* factory = CControlFactory::GetInstance();
    for (const CustomClass& c : kCustomClasses)
        factory->RegistControl(QString::fromLatin1(c.className), c.create);
}
