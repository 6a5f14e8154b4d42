#pragma once

// The small pop-up under the main window's "skinbtn" where the user picks the
// background: a picture or a colour of the skin ("skin.xml"), a picture of their
// own, or the default picture. It never touches a window itself: the choice goes to
// the skin-change subject, whose receivers apply it, and into "main.ini" so that it
// is there at the next start. The frame closes when the user clicks anywhere
// outside it, and deletes itself when its window is gone.

#include "uikit/CPaintManagerUI.h"
#include "uikit/CWindowWnd.h"

#include <QPointer>

#include <functional>

class CSkinFrame : public CWindowWnd, public INotifyUI {
public:
    // Opens a new frame under anchor, a control of owner's window; either may be
    // nullptr (the frame then opens at the top right of owner, or where it may).
    static CSkinFrame* Open(CControlUI* anchor, QWidget* owner);

    QString GetWindowClassName() const override { return QStringLiteral("UISkinFrame"); }
    CPaintManagerUI* GetPaintManager() override { return &m_pm; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Notify(TNotifyUI& msg) override;

    // The file dialog of "skin_Custom": the chosen file, or empty when the user
    // cancelled. An empty function restores the system's dialog.
    using FileDialog = std::function<QString(QWidget* parent)>;
    static void SetFileDialog(FileDialog dialog);

    // "skin_Custom" once the frame is closed: the file dialog over owner, then the
    // picture is checked, copied and shown, or refused with a message.
    static void ChooseCustomPicture(QWidget* owner);

protected:
    void OnFinalMessage(QWidget* hWnd) override;

private:
    CSkinFrame(CControlUI* anchor, QWidget* owner);
    void OnCreate();
    void Place();
    void ShowPage(int page);

    CPaintManagerUI m_pm;
    QPointer<QWidget> m_owner;
    QPointer<CControlUI> m_anchor;
};
