#pragma once

// The program's own control classes that layouts name.

// Registers CCircleProgressUI, CChartViewUI, CWndUI, CSelectPanelUI,
// CDeviceKeyButtonUI, CCloudShareListItemUI, CComboEditContainerElementUI,
// CHandImgButtonUI, CHandImgSelectButtonUI, CRedioMacroButtonUI,
// CAudioRecordUI and CMagicControlUI with the control factory, in that order.
void RegisterCustomControls();
