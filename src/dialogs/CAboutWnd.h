#pragma once

// The about window: product, version and a close button ("AboutWnd.xml").

#include "uikit/WindowImplBase.h"

class CAboutWnd : public WindowImplBase {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 572;

    QString GetWindowClassName() const override { return QStringLiteral("AboutWnd"); }
    QString GetSkinFile() override { return QStringLiteral("AboutWnd.xml"); }
    void InitWindow() override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // "software_rev_text" translated, followed by the application's version text.
    static QString VersionText();

private:
    void ShowVersion();
};
