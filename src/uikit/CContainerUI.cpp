/*
 * Keeps an ordered list of child controls, parents them as Qt children and lays them out inside
 * the inset rectangle. Add, AddAt, RemoveAt and TakeAt keep the list and the destroyed-signal
 * hookup in step, then call OnItemsChanged and NeedUpdate. NeedUpdate runs ArrangeItems behind a
 * reentry guard. The default arrangement gives each visible child the whole inner rect, less its
 * padding and trimmed to any fixed size. ArrangeLinear is a shared row or column flow: fixed
 * children get their size and the rest split what remains. Stored sizes are scaled through the
 * manager's DPI object when there is one.
 */
#include "uikit/CContainerUI.h"

#include "uikit/CPaintManagerUI.h"
#include "uikit/UIAttributes.h"

#include <QResizeEvent>

CContainerUI::CContainerUI(QWidget* parent) : CControlUI(parent) {}

CContainerUI::~CContainerUI() {
    // Children die with the widget; stop tracking them first.
    for (CControlUI* item : m_items)
        disconnect(item, nullptr, this, nullptr);
}

bool CContainerUI::Add(CControlUI* control) {
    return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // Null, an item already in the list and positions past the end are rejected. An index equal to
    // the count appends.
    if (!control || m_items.contains(control) || index < 0 || index > GetCount())
        return false;
    m_items.insert(index, control);
    Adopt(control);
    // Children in the order of the items: lookups by name and index (and the z-order)
    // follow what the user sees.
    if (index + 1 < m_items.size())
        control->stackUnder(m_items[index + 1]);
    OnItemsChanged();
    NeedUpdate();
    return true;
}

void CContainerUI::Adopt(CControlUI* control) {
    control->setParent(this);
    // When a child is deleted elsewhere, the list drops it and subclasses hear of it through
    // OnItemsChanged. RemoveAt and TakeAt disconnect first, so only deletions from outside reach
    // this handler.
    connect(control, &QObject::destroyed, this, [this, control] {
        m_items.removeAll(control);
        OnItemsChanged();
    });
    // The child gets this container's manager and this container as its parent, with init true.
    if (CPaintManagerUI* pm = GetManager())
        control->SetManager(pm, this, true);
    // A widget given to a shown parent stays hidden until told otherwise.
    control->QWidget::setVisible(control->IsVisible());
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
    const int index = GetItemIndex(control);
    if (index < 0)
        return false;
    return RemoveAt(index, doNotDestroy);
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* control = GetItemAt(index);
    if (!control)
        return false;
    m_items.removeAt(index);
    // Disconnecting before the delete keeps the destroyed handler from calling OnItemsChanged a
    // second time.
    disconnect(control, nullptr, this, nullptr);
    if (doNotDestroy) {
        // With doNotDestroy the caller gets the control back hidden and without a parent widget.
        control->hide();
        control->setParent(nullptr);
    } else {
        delete control;
    }
    OnItemsChanged();
    NeedUpdate();
    return true;
}

// Unlike RemoveAt, the control keeps this widget as its Qt parent and keeps its visibility. The
// caller must reparent or delete it.
CControlUI* CContainerUI::TakeAt(int index) {
    CControlUI* control = GetItemAt(index);
    if (!control)
        return nullptr;
    m_items.removeAt(index);
    disconnect(control, nullptr, this, nullptr);
    OnItemsChanged();
    NeedUpdate();
    return control;
}

void CContainerUI::RemoveAll() {
    // Items are removed from the back, and each one is deleted. Every removal calls OnItemsChanged
    // and NeedUpdate.
    while (!m_items.isEmpty())
        RemoveAt(GetCount() - 1);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_items[index];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    return static_cast<int>(m_items.indexOf(control));
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    const int from = GetItemIndex(control);
    // The target must be an existing position, and items in between shift by one. Only the list
    // order and the layout change: widget stacking is not touched and OnItemsChanged is not
    // called.
    if (from < 0 || index < 0 || index >= GetCount())
        return false;
    m_items.move(from, index);
    NeedUpdate();
    return true;
}

void CContainerUI::SetInset(const QMargins& inset) {
    m_rcInset = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    m_iChildPadding = padding;
    NeedUpdate();
}

void CContainerUI::SetChildAlign(Qt::Alignment align) {
    m_childAlign = align;
    NeedUpdate();
}

void CContainerUI::SetChildVAlign(Qt::Alignment align) {
    m_childVAlign = align;
    NeedUpdate();
}

CControlUI* CContainerUI::FindSubControl(const QString& name) const {
    // findChild searches all descendants, not only direct items, and returns the first one whose
    // object name matches. An empty name returns null without searching.
    return name.isEmpty() ? nullptr : findChild<CControlUI*>(name);
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // Children are given the manager before the container itself.
    for (CControlUI* item : m_items)
        item->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::SetAttribute(const QString& name, const QString& value) {
    // Names are compared lower-cased. Unknown names go to CControlUI.
    const QString n = name.toLower();
    if (n == QLatin1String("inset"))
        SetInset(UIAttr::ParseMargins(value));
    else if (n == QLatin1String("childpadding"))
        SetChildPadding(value.toInt());
    else if (n == QLatin1String("childalign"))
        SetChildAlign(UIAttr::ParseAlign(value));
    else if (n == QLatin1String("childvalign"))
        SetChildVAlign(UIAttr::ParseAlign(value));
    else
        CControlUI::SetAttribute(name, value);
}

void CContainerUI::NeedUpdate() {
    // A NeedUpdate reached while ArrangeItems is running only schedules a repaint; it does not
    // start another arrangement.
    if (!m_bArranging) {
        m_bArranging = true;
        ArrangeItems(InnerRect());
        m_bArranging = false;
    }
    update();
}

void CContainerUI::resizeEvent(QResizeEvent* event) {
    CControlUI::resizeEvent(event);
    NeedUpdate();
}

QRect CContainerUI::InnerRect() const {
    CPaintManagerUI* pm = GetManager();
    // Without a manager, the inset is used unscaled.
    const QMargins inset = pm ? pm->GetDPIObj()->Scale(m_rcInset) : m_rcInset;
    return rect().marginsRemoved(inset);
}

void CContainerUI::ArrangeFloat(CControlUI* item) {
    const QRect pos = item->GetFloatPos();
    // A floating child is placed at its scaled float position, relative to the container's
    // top-left corner. The inset and padding are ignored.
    item->setGeometry(QRect(QPoint(Scale(pos.left()), Scale(pos.top())),
                            QSize(Scale(pos.width()), Scale(pos.height()))));
}

void CContainerUI::ArrangeItems(const QRect& rc) {
    for (CControlUI* item : m_items) {
        if (!item->IsVisible())
            continue;
        if (item->IsFloat()) {
            ArrangeFloat(item);
            continue;
        }
        const QMargins pad = GetManager() ? GetManager()->GetDPIObj()->Scale(item->GetPadding())
                                          : item->GetPadding();
        // Every flowing child gets the same inner rect less its padding, and a fixed size shrinks
        // it from the top-left. For example, a 200x100 inner rect with padding 10 on each side and
        // fixed width 50 gives (10, 10, 50, 80).
        QRect r = rc.marginsRemoved(pad);
        if (item->GetFixedWidth() > 0)
            r.setWidth(Scale(item->GetFixedWidth()));
        if (item->GetFixedHeight() > 0)
            r.setHeight(Scale(item->GetFixedHeight()));
        item->setGeometry(r);
    }
}

namespace {

// Main-axis and cross-axis views of sizes, so one routine serves both layouts.
struct Axis {
    Qt::Orientation o;
    int Main(QSize s) const { return o == Qt::Horizontal ? s.width() : s.height(); }
    int Cross(QSize s) const { return o == Qt::Horizontal ? s.height() : s.width(); }
    int MainBefore(const QMargins& m) const { return o == Qt::Horizontal ? m.left() : m.top(); }
    int MainAfter(const QMargins& m) const { return o == Qt::Horizontal ? m.right() : m.bottom(); }
    int CrossBefore(const QMargins& m) const { return o == Qt::Horizontal ? m.top() : m.left(); }
    int CrossAfter(const QMargins& m) const { return o == Qt::Horizontal ? m.bottom() : m.right(); }
    QRect Make(const QRect& rc, int main, int cross, int mainLen, int crossLen) const {
        return o == Qt::Horizontal ? QRect(rc.left() + main, rc.top() + cross, mainLen, crossLen)
                                   : QRect(rc.left() + cross, rc.top() + main, crossLen, mainLen);
    }
};

// Returns 0 when there is no spare room or the alignment has the "before" flag. Centred gives half
// the room, so 30 spare pixels give 15. Any other alignment, including one with neither flag,
// gives the whole room.
int AlignOffset(Qt::Alignment align, Qt::Alignment before, Qt::Alignment center, int room) {
    if (room <= 0 || (align & before))
        return 0;
    return (align & center) ? room / 2 : room;
}

} // namespace

void CContainerUI::ArrangeLinear(const QRect& rc, Qt::Orientation orientation) {
    const Axis ax{orientation};
    const CDPI dpi = GetManager() ? *GetManager()->GetDPIObj() : CDPI();
    QList<CControlUI*> flow;
    int fixedTotal = 0;
    int adjustables = 0;
    for (CControlUI* item : m_items) {
        if (!item->IsVisible())
            continue;
        if (item->IsFloat()) {
            ArrangeFloat(item);
            continue;
        }
        const QMargins pad = dpi.Scale(item->GetPadding());
        // A fixed main size of 0 marks a child that stretches. Its padding still counts toward the
        // fixed total.
        const int fixed = dpi.Scale(ax.Main(QSize(item->GetFixedWidth(), item->GetFixedHeight())));
        fixedTotal += fixed + ax.MainBefore(pad) + ax.MainAfter(pad);
        adjustables += fixed == 0 ? 1 : 0;
        flow.append(item);
    }
    if (flow.isEmpty())
        return;
    const int gap = dpi.Scale(m_iChildPadding);
    fixedTotal += gap * static_cast<int>(flow.size() - 1);
    const int room = ax.Main(rc.size()) - fixedTotal;
    // For example, in a 300-wide row with one 100-wide fixed child, two stretchers, no padding and
    // a gap of 10, fixedTotal is 100 + 20 = 120. The room is 180 and each stretcher's share is 90.
    const int expand = adjustables > 0 ? qMax(0, room / adjustables) : 0;
    // Alignment along the main axis applies only when nothing stretches, because stretchers
    // already use up the room.
    int pos = adjustables > 0
                  ? 0
                  : AlignOffset(orientation == Qt::Horizontal ? m_childAlign : m_childVAlign,
                                orientation == Qt::Horizontal ? Qt::AlignLeft : Qt::AlignTop,
                                orientation == Qt::Horizontal ? Qt::AlignHCenter : Qt::AlignVCenter,
                                room);
    int adjusted = 0;
    for (CControlUI* item : flow) {
        const QMargins pad = dpi.Scale(item->GetPadding());
        const QSize fixedSize = dpi.Scale(QSize(item->GetFixedWidth(), item->GetFixedHeight()));
        int mainLen = ax.Main(fixedSize);
        if (mainLen == 0) {
            ++adjusted;
            // The last stretching child takes the rounding remainder.
            mainLen = adjusted == adjustables ? qMax(0, room - expand * (adjustables - 1)) : expand;
            const int lo = dpi.Scale(ax.Main(item->GetMinSize()));
            const int hi = dpi.Scale(ax.Main(item->GetMaxSize()));
            // When the max is below the min, the upper bound becomes the min, so the length is the
            // min. Space gained or lost by clamping is not handed to other children; later
            // children only shift.
            mainLen = qBound(lo, mainLen, qMax(lo, hi));
        }
        const int crossRoom = ax.Cross(rc.size()) - ax.CrossBefore(pad) - ax.CrossAfter(pad);
        // With no fixed cross size, the child fills the cross room left after its padding.
        int crossLen = ax.Cross(fixedSize) > 0 ? ax.Cross(fixedSize) : crossRoom;
        const Qt::Alignment crossAlign =
            orientation == Qt::Horizontal ? m_childVAlign : m_childAlign;
        const int crossPos =
            ax.CrossBefore(pad) +
            AlignOffset(crossAlign, orientation == Qt::Horizontal ? Qt::AlignTop : Qt::AlignLeft,
                        orientation == Qt::Horizontal ? Qt::AlignVCenter : Qt::AlignHCenter,
                        crossRoom - crossLen);
        // Each child starts after the previous one's length, its after-padding and the gap. Its
        // own before-padding is added first.
        pos += ax.MainBefore(pad);
        item->setGeometry(ax.Make(rc, pos, crossPos, mainLen, crossLen));
        pos += mainLen + ax.MainAfter(pad) + gap;
    }
}
