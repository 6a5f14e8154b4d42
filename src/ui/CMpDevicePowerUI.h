#pragma once

// The battery display of one device family in the device list: charge level,
// charging state, the receiver mark and, for the mouse pad, the phone on its
// charger. Pages feed it the first bytes of their status block.

#include "pages/DevicePage.h"
#include "uikit/CHorizontalLayoutUI.h"

#include <functional>
#include <optional>

class CMpDevicePowerUI : public CHorizontalLayoutUI, public IDevicePowerDisplay {
    Q_OBJECT
public:
    explicit CMpDevicePowerUI(QWidget* parent = nullptr) : CHorizontalLayoutUI(parent) {}
    QString GetClass() const override { return QStringLiteral("MpDevicePower"); }

    void SetDeviceType(DeviceKind kind, int variant) {
        m_kind = kind;
        m_variant = variant;
    }
    DeviceKind Kind() const { return m_kind; }
    int Variant() const { return m_variant; }

    // Byte 0 battery percent, 1 charging state, 3 receiver (1) or cable, 5 phone type.
    void ShowPowerStatus(const std::array<BYTE, kStatusSize>& status) override;
    void SetStatusPollEnabled(bool enabled) override;
    // The status shown last (none before the first), and who hears of each one.
    const std::optional<std::array<BYTE, kStatusSize>>& LastStatus() const { return m_lastStatus; }
    void SetStatusListener(std::function<void()> listener) {
        m_statusListener = std::move(listener);
    }

private:
    CControlUI* Child(const char* name);

    DeviceKind m_kind = 0;
    int m_variant = 0;
    std::optional<std::array<BYTE, kStatusSize>> m_lastStatus;
    std::function<void()> m_statusListener;
};
