/*
 * Maps a fixed table of panel class names to layout files, matched case-insensitively, and builds
 * a matching panel by running a fresh dialog builder on its file. The builder gets this object as
 * its callback and the stored paint manager. Panels named inside that file come back through
 * CreateControl, and m_depth counts how many builds are still open.
 */
#include "ui/SubLayoutFactory.h"

#include "uikit/CDialogBuilder.h"

#include <array>

namespace {

struct SubLayoutRow {
    const char* className;
    const char* file;
};

constexpr std::array kSubLayouts = {
    SubLayoutRow{"DeviceProfileUI", "XML\\CustomControlXML\\DeviceProfile.xml"},
    SubLayoutRow{"LightSetControlUI", "XML\\CustomControlXML\\LightControl.xml"},
    SubLayoutRow{"Voice6533SetControlUI", "XML\\CustomControlXML\\Voice6533Control.xml"},
    SubLayoutRow{"MagicSetControlUI", "XML\\CustomControlXML\\MagicControl.xml"},
    SubLayoutRow{"KeySetControlUI", "XML\\CustomControlXML\\KeySetControl.xml"},
    SubLayoutRow{"MacroSetControlUI", "XML\\CustomControlXML\\MacroControl.xml"},
    SubLayoutRow{"ShootKeySetControlUI", "XML\\CustomControlXML\\ShootControl.xml"},
    SubLayoutRow{"VirtualSetControlUI", "XML\\CustomControlXML\\VirtualSet.xml"},
};

// A panel that names itself, directly or through others, stops here.
constexpr int kMaxNesting = 8;

} // namespace

QString SubLayoutFactory::SubLayoutFile(const QString& className) {
    for (const SubLayoutRow& row : kSubLayouts) {
        if (className.compare(QLatin1String(row.className), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(row.file);
    }
    return {};
}

CControlUI* SubLayoutFactory::CreateControl(const QString& className) {
    const QString file = SubLayoutFile(className);
    // Names outside the table get null. The depth test refuses a ninth nested build.
    if (file.isEmpty() || m_depth >= kMaxNesting)
        return nullptr;
    // The increment brackets Create, so builds started from inside this file's layout see the
    // deeper count. m_depth returns to its old value once Create returns.
    ++m_depth;
    CDialogBuilder builder;
    CControlUI* control = builder.Create(file, {}, this, m_manager);
    --m_depth;
    return control;
}
