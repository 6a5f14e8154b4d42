#include "ui/CMpDevicePowerUI.h"

#include "uikit/CPaintManagerUI.h"
#include "uikit/CProgressUI.h"

#include <algorithm>
#include <array>

namespace {

struct ChargingLook {
    const char* image; // nullptr: the battery's level picture
    bool progressOnReceiver;
};

// By charging state 0 (powered), 1 (charging), 2 (on battery).
constexpr std::array<ChargingLook, 3> kChargingLooks = {{
    {"file='power/powered.png'", true},
    {"file='power/powering.png'", false},
    {nullptr, true},
}};

// On battery the picture shows the level: nearly empty below 10 %, then a bar per quarter.
QString LevelImage(int level) {
    const int bars = level < 10 ? 0 : std::min(4, 1 + (level - 10) / 25);
    return QStringLiteral("file='power/power_%1.png'").arg(bars);
}

struct PhoneLook {
    const char* tip;
    const char* image;
};

// By the phone byte of the mouse pad: none, iPhone, Samsung, other.
constexpr std::array<PhoneLook, 4> kPhoneLooks = {{
    {"Phone_type_no_device", "file='power/Phone_type_no_device.png'"},
    {"Phone_type_iphone", "file='power/Phone_type_iphone.png'"},
    {"Phone_type_samsung", "file='power/Phone_type_samsung.png'"},
    {"Phone_type_other", "file='power/Phone_type_other.png'"},
}};

} // namespace

CControlUI* CMpDevicePowerUI::Child(const char* name) {
    const QString wanted = QString::fromLatin1(name);
    if (CPaintManagerUI* pm = GetManager())
        return pm->FindSubControlByName(this, wanted);
    return findChild<CControlUI*>(wanted);
}

void CMpDevicePowerUI::ShowPowerStatus(const std::array<BYTE, kStatusSize>& status) {
    const bool changed = m_lastStatus != status;
    m_lastStatus = status;
    if (changed && m_statusListener)
        m_statusListener();
    const int level = status[0];
    const bool onReceiver = status[3] == 1;
    auto* progress = dynamic_cast<CProgressUI*>(Child("device_Power_progress"));
    if (progress)
        progress->SetValue(std::clamp(level, 0, 100));
    if (CControlUI* value = Child("device_power_value"))
        value->SetText(QStringLiteral("%1%").arg(level));
    if (m_kind == DEVICE_KIND_MOUSE || m_kind == DEVICE_KIND_KEYBOARD) {
        if (CControlUI* logo = Child("device_wuxian_logo"))
            logo->SetVisible(onReceiver);
    }
    if (status[1] < kChargingLooks.size()) {
        const ChargingLook& look = kChargingLooks[status[1]];
        if (progress)
            progress->SetVisible(look.progressOnReceiver || !onReceiver);
        if (CControlUI* icon = Child("device_power_status"))
            icon->SetBkImage(look.image ? QString::fromLatin1(look.image) : LevelImage(level));
    }
    if (m_kind == DEVICE_KIND_MOUSE_PAD) {
        const PhoneLook& look =
            status[5] < kPhoneLooks.size() ? kPhoneLooks[status[5]] : kPhoneLooks[0];
        if (CControlUI* phone = Child("device_phone_type")) {
            phone->SetResourceText(true);
            phone->SetToolTip(QString::fromLatin1(look.tip));
            phone->SetBkImage(QString::fromLatin1(look.image));
        }
    }
}

void CMpDevicePowerUI::SetStatusPollEnabled(bool enabled) {
    if (CControlUI* layout = Child("device_power_Layout"))
        layout->SetEnabled(enabled);
}
