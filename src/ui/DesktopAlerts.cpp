#include "ui/DesktopAlerts.h"

#include "pages/DeviceFamily.h"
#include "pages/DevicePage.h"
#include "platform/ProgramSettings.h"
#include "ui/CDeviceOptionUI.h"
#include "ui/CMpDevicePowerUI.h"
#include "uikit/CResourceManager.h"

#include <algorithm>

namespace {
constexpr char kEnabledSetting[] = "notifications/enabled";
// How long a device behind its receiver stays gone before it is told.
constexpr int kLostAfterMs = 3000;

QString Text(const char* key) {
    return CResourceManager::GetInstance()->GetText(QString::fromLatin1(key));
}

QString FamilyName(DevicePage& page) {
    const DeviceFamily* family = FindDeviceFamily(page.FamilyKindOfPage());
    return family && family->name ? QString::fromLatin1(family->name) : QStringLiteral("device");
}

// As the device list names it.
QString ShownName(DevicePage& page) {
    auto* item = dynamic_cast<CDeviceOptionUI*>(page.ListItem());
    if (CControlUI* label = item ? item->NameLabel() : nullptr) {
        const QString text = label->GetText().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return FamilyName(page);
}

QString Tag(DevicePage& page, const char* subject) {
    return FamilyName(page) +
           (page.IsReceiverPath() ? QStringLiteral("-receiver-") : QStringLiteral("-cable-")) +
           QLatin1String(subject);
}
} // namespace

DesktopAlerts::DesktopAlerts(PageList pages, TooltipSink tooltip, QString product)
    : m_pages(std::move(pages)), m_tooltip(std::move(tooltip)), m_product(std::move(product)) {
    m_recheck.setSingleShot(true);
    m_recheck.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_recheck, &QTimer::timeout, [this] { Poll(); });
}

void DesktopAlerts::Start() {
    Poll();
}

bool DesktopAlerts::Enabled() {
    return tivrel::ProgramSettings().value(QLatin1String(kEnabledSetting), true).toBool();
}

void DesktopAlerts::SetEnabled(bool enabled) {
    tivrel::ProgramSettings().setValue(QLatin1String(kEnabledSetting), enabled);
}

void DesktopAlerts::Notify(const QString& tag, const QString& summaryKey, const QString& body,
                           tivrel::DesktopNotifications::Urgency urgency) {
    if (!Enabled())
        return;
    m_notifications.Show(tag, CResourceManager::GetInstance()->GetText(summaryKey), body, urgency);
}

void DesktopAlerts::WriteRefused(DevicePage* page) {
    if (!page)
        return;
    Notify(Tag(*page, "write"), QStringLiteral("notify_write_refused"),
           Text("status_mouse_write_failed"), tivrel::DesktopNotifications::Urgency::Normal);
}

void DesktopAlerts::Poll() {
    QStringList batteries;
    for (DevicePage* page : m_pages()) {
        if (!page)
            continue;
        const QString tag = Tag(*page, "");
        DeviceState& state = m_states[tag];
        // A page that came to another path (a cable unplugged, back to the receiver)
        // starts there as not answering yet: the state of its last stay there is old.
        QString& path = m_pathOf[page];
        if (path != tag) {
            path = tag;
            state.answering = false;
            state.lost = false;
        }
        const bool open = page->Channel().IsOpen();
        // Behind the receiver the item shows only while the device is in reach.
        CControlUI* item = page->ListItem();
        const bool answering = open && (!item || item->IsVisible());
        // The item also hides for a moment while the page looks for the link again (after
        // a path change, a resync): only a device still gone a while later is told.
        if (state.answering && !answering && open && page->IsReceiverPath()) {
            state.lost = true;
            state.lostSince.start();
            m_recheck.start(kLostAfterMs);
        }
        if (answering || !open)
            state.lost = false;
        if (state.lost && state.lostSince.elapsed() < kLostAfterMs && !m_recheck.isActive())
            m_recheck.start(int(kLostAfterMs - state.lostSince.elapsed()));
        if (state.lost && state.lostSince.elapsed() >= kLostAfterMs) {
            state.lost = false;
            Notify(Tag(*page, "lost"), QStringLiteral("notify_device_lost"),
                   Text("notify_device_lost_text").arg(ShownName(*page)),
                   tivrel::DesktopNotifications::Urgency::Normal);
        }
        state.answering = answering;
        auto* power = dynamic_cast<CMpDevicePowerUI*>(page->PowerItem());
        if (!answering || !power || !power->LastStatus())
            continue;
        const auto& status = *power->LastStatus();
        const int percent = std::min<int>(status[0], 100);
        const bool charging = status[1] == 1;
        batteries.append(Text(charging ? "tray_battery_charging" : "tray_battery")
                             .arg(ShownName(*page))
                             .arg(percent));
        if (const std::optional<int> level = state.battery.Feed(percent, charging)) {
            Notify(Tag(*page, "battery"), QStringLiteral("notify_battery_low"),
                   Text("notify_battery_low_text").arg(ShownName(*page)).arg(percent),
                   *level <= BatteryAlerts::kLevels.back()
                       ? tivrel::DesktopNotifications::Urgency::Critical
                       : tivrel::DesktopNotifications::Urgency::Normal);
        }
    }
    const QString tooltip =
        batteries.isEmpty() ? m_product : m_product + QLatin1Char('\n') + batteries.join('\n');
    if (tooltip != m_lastTooltip) {
        m_lastTooltip = tooltip;
        if (m_tooltip)
            m_tooltip(tooltip);
    }
}
