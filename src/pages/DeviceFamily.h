#pragma once

// What a device family brings to the generic code: its catalogue kind, the skin
// class of its page and how to build it, the icons of its list item, its function
// tabs and the control notifications its pages answer. Each family module fills one
// DeviceFamily and the program registers the families at start; the main window,
// the device list and the profile panel ask the registry, never a family class.

#include "device/DeviceCatalog.h"
#include "uikit/CControlFactory.h"
#include "uikit/UIDefines.h"

#include <QString>

#include <functional>
#include <span>
#include <vector>

class DevicePage;
struct DeviceSettingTable;
class CPaintManagerUI;
class QWidget;

enum class RouteMatch {
    Name,              // the whole name, ignoring case
    NameCaseSensitive, // the whole name, exactly
    Prefix,            // the name's prefix, exactly; the handler gets the index
};

// Splits "key_14" into "key_" and 14. The index reads leading decimal digits
// (none gives 0); a name without an underscore has no prefix (false).
bool SplitControlName(const QString& name, QString* prefix, int* index);

// Whether a route row of (match, rowName) takes a control named name.
bool RouteMatches(RouteMatch match, const char* rowName, const QString& name);

// Where a page route runs: the window that routed it, and what it offers the page.
struct PageRouteContext {
    QWidget* window = nullptr;
    CPaintManagerUI* manager = nullptr;
    // Shows a notice in the window's message box (a language key).
    std::function<void(const QString& key)> notice;
    // The file dialogs with a filter such as "Shoot Files(*.shoot)": the chosen path,
    // empty when none.
    std::function<QString(const QString& filter)> openFile;
    std::function<QString(const QString& filter)> saveFile;
};

// A control notification answered by the selected page of the family.
struct PageRoute {
    const char* type; // notification type ("click", "selectchanged", ...)
    RouteMatch match;
    const char* name;
    void (*handler)(DevicePage& page, TNotifyUI& msg, int index, const PageRouteContext& ctx);
};

// The list item's icons: "common/device_ico/" + prefix + image name.
struct FamilyIcon {
    int variant; // -1: any
    const char* prefix;
};

// Function tabs (bit n-1 for tab n) the family lacks, and tabs only it has; the
// others keep the layout's state.
struct FamilyTabs {
    unsigned disabled = 0;
    unsigned enabled = 0;
};

// A control class a family's layouts use ("CVoice6533ControlUI").
struct FamilyControlClass {
    const char* className;
    CreateClass create;
};

struct DeviceFamily {
    DeviceKind kind;        // the family kind of the catalogue
    const char* pageClass;  // the page's class in the skin; nullptr: no page yet
    CreateClass createPage; // builds the page; nullptr: no page yet
    std::span<const FamilyIcon> icons;
    FamilyTabs tabs;
    std::span<const PageRoute> routes;
    // The family's name for other programs ("mouse"): device ids begin with it.
    const char* name = nullptr;
    // The settings other programs may read and change; nullptr: none yet.
    const DeviceSettingTable* settings = nullptr;
    // Control classes of the family's own panels, registered with its page.
    std::span<const FamilyControlClass> controls = {};
};

// Registration keeps the pointer: families are constants of their modules.
void RegisterDeviceFamily(const DeviceFamily* family);
void ClearDeviceFamilies(); // for tests
const std::vector<const DeviceFamily*>& DeviceFamilies();
// By family kind (a receiver's kind finds its family too); nullptr when none.
const DeviceFamily* FindDeviceFamily(DeviceKind kind);
// The first route of the family answering the notification; index gets the name's index.
const PageRoute* FindPageRoute(const DeviceFamily& family, const QString& type, const QString& name,
                               int* index);
