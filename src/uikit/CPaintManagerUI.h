#pragma once

// One per window: the window's control tree, its notifiers and message
// filters, per-control timers, DPI and fonts. The static part holds the
// program-wide skin location and the list of live paint managers.

#include "uikit/CControlUI.h"
#include "uikit/CDPI.h"
#include "uikit/UIDefines.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

class CControlUI;
class COptionUI;

// A font of the skin's font table; size in pixels at 96 DPI.
struct FontInfo {
    QString family;
    int size = 14;
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

class CPaintManagerUI : public QObject {
    Q_OBJECT
public:
    CPaintManagerUI();
    ~CPaintManagerUI() override;
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    void Init(QWidget* hWnd, const QString& name = {});
    QWidget* GetPaintWindow() const { return m_hWnd; }
    QString GetName() const { return m_name; }

    // Puts the tree under the window and gives it this manager.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return m_pRoot; }
    // Re-arranges the whole tree.
    void NeedUpdate();

    // Window properties from the layout's <Window> element (96-DPI units).
    void SetInitSize(int cx, int cy) { m_initSize = QSize(cx, cy); }
    QSize GetInitSize() const { return m_initSize; }
    void SetCaptionRect(const QRect& rect) { m_rcCaption = rect; }
    QRect GetCaptionRect() const { return m_rcCaption; }
    void SetMinInfo(int cx, int cy) { m_minInfo = QSize(cx, cy); }
    QSize GetMinInfo() const { return m_minInfo; }

    CControlUI* FindControl(const QString& name) const;
    CControlUI* FindSubControlByName(CControlUI* parent, const QString& name) const;
    QList<CControlUI*> FindSubControlsByClass(CControlUI* parent, const QString& className) const;
    template <class T> T* FindControlAs(const QString& name) const {
        return dynamic_cast<T*>(FindControl(name));
    }
    // The options of a group in this window, in tree order.
    QList<COptionUI*> GetOptionGroup(const QString& group) const;

    // Per-control timers: "timer" notifications with wParam = id until killed.
    bool SetTimer(CControlUI* control, UINT id, UINT elapse);
    bool KillTimer(CControlUI* control, UINT id);
    void KillTimer(CControlUI* control);
    bool HasTimer(CControlUI* control, UINT id) const;

    void SendNotify(TNotifyUI& msg, bool async = false);
    void SendNotify(CControlUI* control, const QString& type, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool async = false);
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    bool AddMessageFilter(IMessageFilterUI* filter);
    bool RemoveMessageFilter(IMessageFilterUI* filter);
    // Runs the message filters; true when one of them handled the message.
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Menu records belong to the message that carries them; kept for callers.
    void DeleteMenuCmd(MenuCmd* cmd) { (void)cmd; }

    CDPI* GetDPIObj() { return &m_dpi; }
    const CDPI* GetDPIObj() const { return &m_dpi; }
    int GetDPI() const { return m_dpi.GetDPI(); }
    // Rescales the window and its controls; unsupported values are refused.
    bool SetDPI(int dpi);
    static void SetAllDPI(int dpi);
    // Re-applies fonts and sizes after a DPI change.
    void ResetDPIAssets();

    // Fonts by index (sizes in pixels at 96 DPI). Unknown indexes give the default.
    void AddFont(int id, const QString& family, int size, bool bold = false, bool underline = false,
                 bool italic = false, bool shared = false);
    void SetDefaultFont(const QString& family, int size, bool bold = false, bool underline = false,
                        bool italic = false);
    QFont GetFont(int id) const;
    QFont GetDefaultFont() const;
    void RemoveAllFonts();
    static void RemoveAllSharedFonts();

    // Skin images by name or path (see CResourceManager::GetImagePath); cached.
    static QPixmap GetImage(const QString& name);
    // Lets the decoded copy go (a large picture now kept at the size it is drawn).
    static void ForgetImage(const QString& name);

    // The program's folder (with a trailing slash) and the skin folder.
    static QString GetInstancePath();
    static void SetResourcePath(const QString& path);
    static QString GetResourcePath();
    static void SetResourceType(int type) { s_resourceType = type; }
    static int GetResourceType() { return s_resourceType; }
    // Runs the UI thread's event loop until PostQuitMessage; returns its code.
    static int MessageLoop();
    static QList<CPaintManagerUI*> GetPaintManagers();
    // Re-resolves every resource text of every window.
    static void RetranslateAll();
    void Retranslate();

private:
    QFont MakeFont(const FontInfo& info) const;

    QPointer<QWidget> m_hWnd;
    QString m_name;
    QPointer<CControlUI> m_pRoot;
    QList<INotifyUI*> m_notifiers;
    QList<IMessageFilterUI*> m_filters;
    CDPI m_dpi;
    QSize m_initSize;
    QSize m_minInfo;
    QRect m_rcCaption;
    QHash<int, FontInfo> m_fonts;
    FontInfo m_defaultFont;
    bool m_hasDefaultFont = false;
    mutable QHash<int, QFont> m_madeFonts; // by id, for the table generation and scale below
    mutable unsigned m_madeFontsGeneration = ~0u;
    mutable int m_madeFontsDpi = 0;

    static QString s_resourcePath;
    static int s_resourceType;
};
