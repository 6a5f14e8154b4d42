#pragma once

// Base of every control. A control is a QWidget that keeps the skin's
// attributes (name, text or text key, user data, sizes, colours) and paints
// itself in DoPaint. Containers place their children from those attributes.
//
// Deriving a custom control: override GetClass() (the layout's class name),
// SetAttribute() for own attributes (pass the rest to the base), one of the
// Paint* hooks or DoPaint() to draw with QPainter, and the QWidget mouse
// handlers (mousePressEvent, ...) for input. Report with SendNotify().

#include "uikit/UIDefines.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

class CPaintManagerUI;
class QPainter;
class QStyleOption;

// 0xAARRGGBB as written in layouts.
using UIColor = DWORD;

class CControlUI : public QWidget {
    Q_OBJECT
public:
    explicit CControlUI(QWidget* parent = nullptr);
    ~CControlUI() override;

    virtual QString GetClass() const { return QStringLiteral("Control"); }
    // Option groups end here: an option's group peers are the options of its name
    // inside its nearest such ancestor (the whole window when there is none), so that
    // layouts built more than once in a window (one per device page) keep their own.
    virtual bool IsOptionGroupScope() const { return false; }

    QString GetName() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }

    // The text shown: the raw text, or its translation when it is a resource text key.
    virtual QString GetText() const;
    virtual void SetText(const QString& text);
    // The text as set (the key for resource texts).
    QString GetRawText() const { return m_sText; }
    bool IsResourceText() const { return m_bResourceText; }
    void SetResourceText(bool resource);

    QString GetUserData() const { return m_sUserData; }
    void SetUserData(const QString& userData) { m_sUserData = userData; }
    UINT_PTR GetTag() const { return m_tag; }
    void SetTag(UINT_PTR tag) { m_tag = tag; }

    QString GetToolTip() const;
    void SetToolTip(const QString& tip);

    bool IsVisible() const { return m_bVisible; }
    virtual void SetVisible(bool visible = true);
    void setVisible(bool visible) override;
    bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return m_bMouseEnabled; }
    void SetMouseEnabled(bool enabled = true);
    // Whether Tab reaches the control; one the mouse cannot use is not reached either.
    bool IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
    void SetKeyboardEnabled(bool enabled);
    bool IsContextMenuUsed() const { return m_bContextMenu; }
    void SetContextMenuUsed(bool used) { m_bContextMenu = used; }

    // Sizes and positions are in 96-DPI units; the paint manager's DPI scales them.
    int GetFixedWidth() const { return m_cxyFixed.width(); }
    int GetFixedHeight() const { return m_cxyFixed.height(); }
    void SetFixedWidth(int cx);
    void SetFixedHeight(int cy);
    QSize GetMinSize() const { return m_cxyMin; }
    QSize GetMaxSize() const { return m_cxyMax; }
    void SetMinWidth(int cx);
    void SetMinHeight(int cy);
    void SetMaxWidth(int cx);
    void SetMaxHeight(int cy);
    QMargins GetPadding() const { return m_rcPadding; }
    void SetPadding(const QMargins& padding);
    bool IsFloat() const { return m_bFloat; }
    void SetFloat(bool floating = true);
    QRect GetFloatPos() const { return m_rcFloat; }
    void SetFloatPos(const QRect& pos);
    // The control's rectangle in its window's coordinates.
    QRect GetPos() const;
    // DPI-scaled value for this control's window.
    int Scale(int value) const;

    UIColor GetBkColor() const { return m_dwBkColor; }
    void SetBkColor(UIColor color);
    UIColor GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(UIColor color);
    void SetBorderSize(int size);
    void SetBorderRound(int radius);
    QString GetBkImage() const { return m_sBkImage; }
    void SetBkImage(const QString& image);
    UIColor GetTextColor() const { return m_dwTextColor; }
    void SetTextColor(UIColor color);
    void SetDisabledTextColor(UIColor color);
    int GetFont() const { return m_iFont; }
    void SetFont(int index);
    void SetTextPadding(const QMargins& padding);
    // Qt::Alignment flags plus Qt::TextWordWrap.
    void SetTextStyle(int flags);
    int GetTextStyle() const { return m_textStyle; }

    bool IsHot() const { return m_bHot; }
    bool IsPushed() const { return m_bPushed; }
    virtual bool IsSelected() const { return false; }

    CPaintManagerUI* GetManager() const;
    // Gives this control (and its children) to a paint manager; calls DoInit once.
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
    CControlUI* GetParent() const;

    // Layout attributes; unknown names are ignored. Derived controls handle
    // their own names first and pass the rest on.
    virtual void SetAttribute(const QString& name, const QString& value);
    // "name=\"x\" text=\"y\"" style lists.
    void ApplyAttributeList(const QString& list);

    // The user's action on the control (buttons: a click).
    virtual bool Activate();
    void SendNotify(const QString& type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false);

    void Invalidate() { update(); }
    // Re-arrange this control (containers) and repaint.
    virtual void NeedUpdate();
    void NeedParentUpdate();

    // Called when the control's timer fires; by default reports "timer" with the id.
    virtual void DoTimer(UINT id);
    // Called once the control belongs to a paint manager.
    virtual void DoInit() {}
    // Language tables changed: re-resolve texts.
    virtual void RetranslateText();
    // The window's DPI changed: re-apply fonts and sizes.
    virtual void OnDPIChanged();

    // The font the control draws with (its font index, DPI-scaled).
    QFont GetPaintFont() const;
    static bool ParseColor(const QString& text, UIColor* color);
    static QColor ToQColor(UIColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // The paint pipeline, in order. rcPaint is the damaged part of rect().
    virtual void DoPaint(QPainter& painter, const QRect& rcPaint);
    virtual void PaintStyle(QPainter& painter);
    virtual void PaintBkColor(QPainter& painter);
    virtual void PaintBkImage(QPainter& painter);
    virtual void PaintStatusImage(QPainter& painter);
    virtual void PaintText(QPainter& painter);
    virtual void PaintBorder(QPainter& painter);
    // The ring of a control that holds the keyboard focus, drawn over the rest.
    virtual void PaintFocus(QPainter& painter);
    // Qt style-sheet state of the control (hover, pressed, checked).
    virtual void InitStyleState(QStyleOption& option) const;

    // Draws an image string of the skin over rect() (see CRenderEngine).
    bool DrawImage(QPainter& painter, const QString& image, const QString& modify = {});
    QColor CurrentTextColor() const;
    QRect TextRect() const;

    void SetHot(bool hot);
    void SetPushed(bool pushed);
    // Hover and press tracking for controls that react to them.
    bool m_bTrackMouse = false;

private:
    void ApplyToolTip();
    void ApplyMouseEnabled();
    void ApplyFocusPolicy();

    CPaintManagerUI* m_pManager = nullptr;
    bool m_bInited = false;
    QString m_sText;
    bool m_bResourceText = false;
    QString m_sToolTip;
    QString m_sUserData;
    UINT_PTR m_tag = 0;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bKeyboardEnabled = false;
    bool m_bContextMenu = false;
    bool m_bHot = false;
    bool m_bPushed = false;
    bool m_bFloat = false;
    QRect m_rcFloat;
    QSize m_cxyFixed{0, 0};
    QSize m_cxyMin{0, 0};
    QSize m_cxyMax{9999, 9999};
    QMargins m_rcPadding;
    UIColor m_dwBkColor = 0;
    UIColor m_dwBorderColor = 0;
    int m_nBorderSize = 0;
    int m_nBorderRound = 0;
    QString m_sBkImage;
    UIColor m_dwTextColor = 0;
    UIColor m_dwDisabledTextColor = 0;
    int m_iFont = -1;
    QMargins m_rcTextPadding;
    int m_textStyle = 0;
};
