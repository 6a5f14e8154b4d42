#pragma once

// A control that holds controls. A plain container gives every child its
// whole inner area (children overlap); the horizontal and vertical layouts
// line them up. Children with a fixed size keep it, the others share what is
// left; floating children sit at their own position.

#include "uikit/CControlUI.h"

#include <QList>

class CContainerUI : public CControlUI {
    Q_OBJECT
public:
    explicit CContainerUI(QWidget* parent = nullptr);
    ~CContainerUI() override;

    QString GetClass() const override { return QStringLiteral("Container"); }

    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Deletes the control unless doNotDestroy; it then belongs to the caller.
    virtual bool Remove(CControlUI* control, bool doNotDestroy = false);
    virtual bool RemoveAt(int index, bool doNotDestroy = false);
    virtual void RemoveAll();
    // Takes the control out without hiding or deleting it, to be added elsewhere.
    CControlUI* TakeAt(int index);
    virtual int GetCount() const { return static_cast<int>(m_items.size()); }
    virtual CControlUI* GetItemAt(int index) const;
    virtual int GetItemIndex(CControlUI* control) const;
    virtual bool SetItemIndex(CControlUI* control, int index);

    // Inner margins and the gap between children (96-DPI units).
    QMargins GetInset() const { return m_rcInset; }
    void SetInset(const QMargins& inset);
    int GetChildPadding() const { return m_iChildPadding; }
    void SetChildPadding(int padding);
    void SetChildAlign(Qt::Alignment align);
    void SetChildVAlign(Qt::Alignment align);

    CControlUI* FindSubControl(const QString& name) const;

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    void SetAttribute(const QString& name, const QString& value) override;
    void NeedUpdate() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Places the visible children inside rc (the inner area).
    virtual void ArrangeItems(const QRect& rc);
    void ArrangeLinear(const QRect& rc, Qt::Orientation orientation);
    void ArrangeFloat(CControlUI* item);
    QRect InnerRect() const;
    const QList<CControlUI*>& Items() const { return m_items; }
    // Called after a child joined or left; layouts that show one child react.
    virtual void OnItemsChanged() {}

private:
    void Adopt(CControlUI* control);
    QList<CControlUI*> m_items;
    QMargins m_rcInset;
    int m_iChildPadding = 0;
    Qt::Alignment m_childAlign = Qt::AlignLeft;
    Qt::Alignment m_childVAlign = Qt::AlignTop;
    bool m_bArranging = false;
};
