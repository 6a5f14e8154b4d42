#pragma once

// What the desktop hears of the devices: a notification for a low battery, for a
// wireless device that stopped answering and for a write a device refused; and the
// tray icon's tooltip with each device's battery. The pages are looked at on the UI
// thread whenever the devices' published state may have changed (what the page last
// showed, no device traffic), never on a clock of their own.

#include "platform/DesktopNotifications.h"
#include "ui/BatteryAlerts.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>

class DevicePage;

class DesktopAlerts {
public:
    using PageList = std::function<QList<DevicePage*>()>;
    using TooltipSink = std::function<void(const QString&)>;

    DesktopAlerts(PageList pages, TooltipSink tooltip, QString product);
    void Start();

    // A write the device refused (already spaced out by the caller).
    void WriteRefused(DevicePage* page);

    // The user's choice, kept in the program's settings; on unless turned off.
    static bool Enabled();
    static void SetEnabled(bool enabled);

    // One look at the pages.
    void Poll();

private:
    struct DeviceState {
        BatteryAlerts battery;
        bool answering = false;
        bool lost = false; // stopped answering, not yet told
        QElapsedTimer lostSince;
    };

    void Notify(const QString& tag, const QString& summaryKey, const QString& body,
                tivrel::DesktopNotifications::Urgency urgency);

    PageList m_pages;
    TooltipSink m_tooltip;
    QString m_product;
    QString m_lastTooltip;
    std::map<QString, DeviceState> m_states;       // by family and path: "mouse-receiver"
    std::map<const DevicePage*, QString> m_pathOf; // the state each page was last seen in
    QTimer m_recheck; // a look again once a device that went away had time to come back
    tivrel::DesktopNotifications m_notifications;
};
