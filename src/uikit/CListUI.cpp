/*
 * Implements list rows and the list that owns them. Each row keeps its index, owner and selected
 * flag through IListItemUI. Presses and Space go to the owner's OnItemPressed, Return and double
 * clicks go to the row's Activate, and rows paint from the owner's TListInfoUI. The list keeps
 * every row, in order, in m_rows and also places them into CListChunkUI widgets stacked on a body
 * inside a scroll area; a chunk splits in two once it holds more than 2 * kChunkRows rows.
 * Insertions, removals and moves keep m_rows, the chunks, each row's index and m_iCurSel in step,
 * and chunk height changes come back through OnChunkChanged to LayoutChunks.
 */
#include "uikit/CListUI.h"

#include "uikit/CPaintManagerUI.h"
#include "uikit/CRenderEngine.h"
#include "uikit/UIAttributes.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace {

// A colour counts as set only when its alpha byte is nonzero; 0, the default of every TListInfoUI
// colour, falls through to the next choice.
bool HasAlpha(UIColor c) {
    return (c & 0xFF000000u) != 0;
}

// Row background from the owner's look: selected, hot, normal; then the separator line.
void PaintRowBackground(QPainter& p, const QRect& rc, const IListItemUI& item, bool hot,
                        bool enabled) {
    // A row with no owner paints no row background.
    IListOwnerUI* owner = item.GetOwner();
    if (!owner)
        return;
    const TListInfoUI* info = owner->GetListInfo();
    // Selection wins over hover, and hover applies only to enabled rows. For example, a selected
    // row under the mouse takes dwSelectedBkColor if that colour is set; if neither colour is set,
    // dwBkColor stays.
    UIColor color = info->dwBkColor;
    if (item.IsItemSelected() && HasAlpha(info->dwSelectedBkColor))
        color = info->dwSelectedBkColor;
    else if (hot && enabled && HasAlpha(info->dwHotBkColor))
        color = info->dwHotBkColor;
    CRenderEngine::DrawColor(p, rc, color);
    // The separator is a 1-pixel line along the row's bottom edge, drawn only when dwLineColor is
    // set.
    if (HasAlpha(info->dwLineColor))
        CRenderEngine::DrawLine(p, rc.bottomLeft(), rc.bottomRight(), 1, info->dwLineColor);
}

// Only a left press selects. Ctrl is passed on so that a multi-select list can toggle the row
// instead of replacing the selection.
void PressRow(IListItemUI& item, QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && item.GetOwner())
        item.GetOwner()->OnItemPressed(item.GetIndex(),
                                       event->modifiers().testFlag(Qt::ControlModifier));
}

// Space picks a row as a click does; Return opens it as a double click does.
bool KeyRow(IListItemUI& item, CControlUI& row, QKeyEvent* event) {
    const int key = event->key();
    // Space passes no Ctrl, so it always replaces the selection, and the row itself then reports
    // itemclick.
    if (key == Qt::Key_Space && item.GetOwner()) {
        item.GetOwner()->OnItemPressed(item.GetIndex(), false);
        row.SendNotify(DUI_MSGTYPE_ITEMCLICK);
        return true;
    }
    // Both the main Return key and keypad Enter go through Activate, which sends itemactivate only
    // when the base class allows activation.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        row.Activate();
        return true;
    }
    // Other keys are left for the caller to pass to the base class.
    return false;
}

using InfoSetter = std::function<void(TListInfoUI&, const QString&)>;

// Builds a setter for one colour member through a pointer-to-member. A value that ParseColor
// rejects leaves the member unchanged.
InfoSetter ColorField(UIColor TListInfoUI::*field) {
    return [field](TListInfoUI& info, const QString& v) {
        UIColor c = 0;
        if (CControlUI::ParseColor(v, &c))
            info.*field = c;
    };
}

// Maps lower-case attribute names to setters into TListInfoUI. The table is built once, on first
// use, and is shared by every list.
const QHash<QString, InfoSetter>& InfoSetters() {
    static const QHash<QString, InfoSetter> setters = {
        {QStringLiteral("itemfont"), [](TListInfoUI& i, const QString& v) { i.nFont = v.toInt(); }},
        {QStringLiteral("itemheight"),
         [](TListInfoUI& i, const QString& v) { i.nItemHeight = v.toInt(); }},
        {QStringLiteral("itemalign"),
         [](TListInfoUI& i, const QString& v) {
             // Vertical centring is always added to whatever horizontal alignment is parsed.
             i.uTextStyle = static_cast<int>(UIAttr::ParseAlign(v) | Qt::AlignVCenter);
         }},
        {QStringLiteral("itemtextpadding"),
         [](TListInfoUI& i, const QString& v) { i.rcTextPadding = UIAttr::ParseMargins(v); }},
        {QStringLiteral("itemtextcolor"), ColorField(&TListInfoUI::dwTextColor)},
        {QStringLiteral("itembkcolor"), ColorField(&TListInfoUI::dwBkColor)},
        {QStringLiteral("itemselectedtextcolor"), ColorField(&TListInfoUI::dwSelectedTextColor)},
        {QStringLiteral("itemselectedbkcolor"), ColorField(&TListInfoUI::dwSelectedBkColor)},
        {QStringLiteral("itemhottextcolor"), ColorField(&TListInfoUI::dwHotTextColor)},
        {QStringLiteral("itemhotbkcolor"), ColorField(&TListInfoUI::dwHotBkColor)},
        {QStringLiteral("itemdisabledtextcolor"), ColorField(&TListInfoUI::dwDisabledTextColor)},
        {QStringLiteral("itemlinecolor"), ColorField(&TListInfoUI::dwLineColor)},
        {QStringLiteral("itemhotimage"), [](TListInfoUI& i, const QString& v) { i.sHotImage = v; }},
        {QStringLiteral("itemselectedimage"),
         [](TListInfoUI& i, const QString& v) { i.sSelectedImage = v; }},
    };
    return setters;
}

} // namespace

// --- CListLabelElementUI ---------------------------------------------------

CListLabelElementUI::CListLabelElementUI(QWidget* parent) : CControlUI(parent) {
    // Hover tracking feeds IsHot, which picks the hot colours; keyboard focus lets Space and
    // Return reach KeyRow.
    m_bTrackMouse = true;
    SetKeyboardEnabled(true);
}

void CListLabelElementUI::SetItemSelected(bool selected) {
    // Repaints because the selected state changes both the background and the text colour.
    IListItemUI::SetItemSelected(selected);
    update();
}

void CListLabelElementUI::SetText(const QString& text) {
    CControlUI::SetText(text);
    // The owner is told of the new text, and the list answers with a repaint.
    if (GetOwner())
        GetOwner()->OnItemChanged(this);
}

void CListLabelElementUI::RetranslateText() {
    CControlUI::RetranslateText();
    // Only a resource text can change its wording on retranslation, so the owner is told only in
    // that case.
    if (GetOwner() && IsResourceText())
        GetOwner()->OnItemChanged(this);
}

bool CListLabelElementUI::Activate() {
    // itemactivate goes out only when the base activation succeeds; otherwise this returns false
    // with no notification.
    if (!CControlUI::Activate())
        return false;
    SendNotify(DUI_MSGTYPE_ITEMACTIVATE);
    return true;
}

void CListLabelElementUI::mousePressEvent(QMouseEvent* event) {
    // The base class handles the press first, then the row asks its owner to select it.
    CControlUI::mousePressEvent(event);
    if (IsEnabled())
        PressRow(*this, event);
}

void CListLabelElementUI::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the base handler runs, so itemclick depends on the state the press left.
    const bool wasPushed = IsPushed();
    CControlUI::mouseReleaseEvent(event);
    if (wasPushed && IsEnabled())
        SendNotify(DUI_MSGTYPE_ITEMCLICK);
}

void CListLabelElementUI::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click activates without reaching the base handler; the press before it has already
    // selected the row.
    if (event->button() == Qt::LeftButton && IsEnabled())
        Activate();
}

void CListLabelElementUI::keyPressEvent(QKeyEvent* event) {
    // A disabled row, or a key that KeyRow does not take, falls back to the base handler.
    if (!IsEnabled() || !KeyRow(*this, *this, event))
        CControlUI::keyPressEvent(event);
}

void CListLabelElementUI::PaintBkColor(QPainter& painter) {
    // The base background is painted first and the row colour over it, so a transparent row colour
    // lets the control's own background show through.
    CControlUI::PaintBkColor(painter);
    PaintRowBackground(painter, rect(), *this, IsHot(), IsEnabled());
}

void CListLabelElementUI::PaintText(QPainter& painter) {
    IListOwnerUI* owner = GetOwner();
    // A text row with no owner draws no text, since its colours and style come from the list.
    if (!owner)
        return;
    const TListInfoUI* info = owner->GetListInfo();
    // Colour is chosen in this order: the row's own text colour, then the list's dwTextColor, then
    // the palette's WindowText. Selected or hot colours may override it, and the disabled colour
    // overrides everything; for example, a disabled, selected row with dwDisabledTextColor set
    // paints in that colour.
    UIColor color = HasAlpha(GetTextColor()) ? GetTextColor() : info->dwTextColor;
    if (!HasAlpha(color))
        color = palette().color(QPalette::WindowText).rgba();
    if (IsItemSelected() && HasAlpha(info->dwSelectedTextColor))
        color = info->dwSelectedTextColor;
    else if (IsHot() && HasAlpha(info->dwHotTextColor))
        color = info->dwHotTextColor;
    if (!IsEnabled() && HasAlpha(info->dwDisabledTextColor))
        color = info->dwDisabledTextColor;
    CPaintManagerUI* pm = GetManager();
    // Padding is DPI-scaled only when a paint manager is attached; otherwise the raw values apply.
    const QMargins pad = pm ? pm->GetDPIObj()->Scale(info->rcTextPadding) : info->rcTextPadding;
    // The row's own font wins when it is non-negative, else the list's nFont is used; alignment
    // always comes from the list.
    CRenderEngine::DrawTextW(painter, pm, rect().marginsRemoved(pad), GetText(), color,
                             GetFont() >= 0 ? GetFont() : info->nFont, info->uTextStyle);
}

// --- CListContainerElementUI -----------------------------------------------

CListContainerElementUI::CListContainerElementUI(QWidget* parent) : CHorizontalLayoutUI(parent) {
    m_bTrackMouse = true;
    // As for text rows: hover feeds the hot colours, and focus lets Space and Return reach KeyRow.
    SetKeyboardEnabled(true);
}

void CListContainerElementUI::SetItemSelected(bool selected) {
    IListItemUI::SetItemSelected(selected);
    update();
}

bool CListContainerElementUI::Activate() {
    // itemactivate goes out only when the base layout's activation succeeds.
    if (!CHorizontalLayoutUI::Activate())
        return false;
    SendNotify(DUI_MSGTYPE_ITEMACTIVATE);
    return true;
}

void CListContainerElementUI::mousePressEvent(QMouseEvent* event) {
    // Same order as the text row: the base press first, then selection through the owner.
    CHorizontalLayoutUI::mousePressEvent(event);
    if (IsEnabled())
        PressRow(*this, event);
}

void CListContainerElementUI::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPushed = IsPushed();
    CHorizontalLayoutUI::mouseReleaseEvent(event);
    if (wasPushed && IsEnabled())
        SendNotify(DUI_MSGTYPE_ITEMCLICK);
}

void CListContainerElementUI::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && IsEnabled())
        Activate();
}

void CListContainerElementUI::keyPressEvent(QKeyEvent* event) {
    // A disabled row, or a key KeyRow does not take, goes to the layout's own handler.
    if (!IsEnabled() || !KeyRow(*this, *this, event))
        CHorizontalLayoutUI::keyPressEvent(event);
}

void CListContainerElementUI::PaintBkColor(QPainter& painter) {
    CHorizontalLayoutUI::PaintBkColor(painter);
    // The row colour is painted over the layout's background and under its child controls.
    PaintRowBackground(painter, rect(), *this, IsHot(), IsEnabled());
}

// --- CListChunkUI ---------------------------------------------------------

void CListChunkUI::NeedUpdate() {
    // Lays out its own rows first, then tells the list only when the measured height changed, so
    // edits that keep the height do not restack every chunk.
    CVerticalLayoutUI::NeedUpdate();
    if (Measure() && m_list)
        m_list->OnChunkChanged(this);
}

// Sums each visible row's fixed height plus its top and bottom padding, then adds one child gap
// between each pair of visible rows. For example, 3 visible rows of 32 with a gap of 2 at scale 1
// give 96 + 2 * 2 = 100.
bool CListChunkUI::Measure() {
    int height = 0;
    int shown = 0;
    for (CControlUI* item : Items()) {
        if (!item->IsVisible())
            continue;
        const QMargins pad = item->GetPadding();
        height += Scale(item->GetFixedHeight() + pad.top() + pad.bottom());
        ++shown;
    }
    // qMax keeps an empty or all-hidden chunk at zero gaps rather than minus one.
    height += Scale(GetChildPadding()) * qMax(0, shown - 1);
    // m_height is always stored; the return value is what callers use to decide whether to
    // relayout.
    const bool changed = height != m_height;
    m_height = height;
    return changed;
}

// --- CListUI -----------------------------------------------------------------

CListUI::CListUI(QWidget* parent)
    : CContainerUI(parent), m_pBody(new QWidget), m_pScroll(new QScrollArea(this)) {
    m_pScroll->setFrameShape(QFrame::NoFrame);
    // Tab stops at the rows, not at the area that scrolls them.
    m_pScroll->setFocusPolicy(Qt::NoFocus);
    // The body is sized by hand in LayoutChunks, so the scroll area must not resize it, and no
    // horizontal bar is ever shown.
    m_pScroll->setWidgetResizable(false);
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScroll->setWidget(m_pBody);
    // Neither the viewport nor the body paints a background, so the list's own background shows
    // behind the rows.
    m_pScroll->viewport()->setAutoFillBackground(false);
    m_pBody->setAutoFillBackground(false);
}

CListUI::~CListUI() {
    // The rows and chunks go with the body, after this object is no list any more.
    for (CControlUI* row : m_rows)
        disconnect(row, &QObject::destroyed, this, &CListUI::OnRowDestroyed);
    // Detach stops the chunks' NeedUpdate calls from reaching this list while they are torn down.
    for (CListChunkUI* chunk : m_chunks)
        chunk->Detach();
}

void CListUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // Chunks hang off the body, not off the list's control tree, so each gets the manager
    // directly, with no parent control.
    for (CListChunkUI* chunk : m_chunks)
        chunk->SetManager(manager, nullptr, init);
    CContainerUI::SetManager(manager, parent, init);
}

bool CListUI::Add(CControlUI* control) {
    // Appends by going through AddAt at index GetCount().
    return AddAt(control, GetCount());
}

bool CListUI::AddAt(CControlUI* control, int index) {
    // Rejects null, an index out of range (an index equal to the count means append) and a control
    // that is already a row.
    if (!control || index < 0 || index > GetCount() || m_rows.contains(control))
        return false;
    // A row without a fixed height takes the list's item height, which chunk measurement needs
    // because it sums fixed heights.
    if (control->GetFixedHeight() == 0)
        control->SetFixedHeight(m_info.nItemHeight);
    InsertRow(control, index);
    // Watched so that a row deleted elsewhere still leaves m_rows.
    connect(control, &QObject::destroyed, this, &CListUI::OnRowDestroyed);
    // Only rows that implement IListItemUI get an owner; other controls are held but cannot be
    // selected.
    if (auto* item = dynamic_cast<IListItemUI*>(control))
        item->SetOwner(this);
    // A row inserted at or before the current selection pushes it down by one; for example, with
    // selection 3, inserting at 2 gives 4.
    if (m_iCurSel >= index)
        ++m_iCurSel;
    // Only the indexes from the insertion point on change.
    Renumber(index);
    update();
    return true;
}

CListChunkUI* CListUI::ChunkAt(int index, int* offset) {
    // The first chunk is built lazily, set up like SplitChunk's new chunks with the list's row gap
    // and manager.
    if (m_chunks.isEmpty()) {
        auto* chunk = new CListChunkUI(this, m_pBody);
        chunk->SetChildPadding(m_rowGap);
        if (CPaintManagerUI* pm = GetManager())
            chunk->SetManager(pm, nullptr, true);
        chunk->show();
        m_chunks.append(chunk);
    }
    int start = 0;
    for (CListChunkUI* chunk : m_chunks) {
        const int count = chunk->GetCount();
        // An index past all chunks lands in the last one. For example, with chunks of 64 and 10
        // rows, index 74 gives the second chunk at offset 10, which is an append.
        if (index < start + count || chunk == m_chunks.last()) {
            *offset = index - start;
            return chunk;
        }
        start += count;
    }
    return nullptr;
}

void CListUI::InsertRow(CControlUI* control, int index) {
    m_rows.insert(index, control);
    int offset = 0;
    CListChunkUI* chunk = ChunkAt(index, &offset);
    chunk->AddAt(control, offset);
    // A chunk splits only when it passes twice kChunkRows, that is on its 129th row.
    if (chunk->GetCount() > 2 * kChunkRows)
        SplitChunk(chunk);
}

CControlUI* CListUI::TakeRow(int index) {
    int offset = 0;
    CListChunkUI* chunk = ChunkAt(index, &offset);
    CControlUI* control = chunk->TakeAt(offset);
    // Out of the chunk, which may go now; the control keeps its own visibility.
    control->setParent(nullptr);
    m_rows.removeAt(index);
    // A chunk that the take has emptied is deleted, and the others are restacked.
    DropChunkIfEmpty(chunk);
    return control;
}

void CListUI::DropChunkIfEmpty(CListChunkUI* chunk) {
    if (chunk->GetCount() > 0)
        return;
    m_chunks.removeOne(chunk);
    delete chunk;
    LayoutChunks();
}

void CListUI::SplitChunk(CListChunkUI* chunk) {
    // The new chunk sits right after the old one, and rows from kChunkRows on move over in order,
    // so row order across chunks still matches m_rows. For example, 129 rows split into 64 and 65.
    auto* next = new CListChunkUI(this, m_pBody);
    next->SetChildPadding(m_rowGap);
    if (CPaintManagerUI* pm = GetManager())
        next->SetManager(pm, nullptr, true);
    next->show();
    m_chunks.insert(m_chunks.indexOf(chunk) + 1, next);
    while (chunk->GetCount() > kChunkRows)
        next->AddAt(chunk->TakeAt(kChunkRows), next->GetCount());
    LayoutChunks();
}

void CListUI::OnChunkChanged(CListChunkUI* chunk) {
    (void)chunk;
    // Any chunk change restacks all chunks, because each later chunk's y depends on the heights
    // above it.
    LayoutChunks();
}

void CListUI::LayoutChunks() {
    // The scroll area is refitted to the inner rect on every layout.
    m_pScroll->setGeometry(InnerRect());
    const int gap = Scale(m_rowGap);
    int height = 0;
    // Gaps go only between chunks that have height, so empty or all-hidden chunks take no space.
    // For example, chunks of 100, 0 and 50 with a gap of 2 give 100 + 2 + 50 = 152.
    for (CListChunkUI* chunk : m_chunks) {
        if (chunk->RowsHeight() > 0 && height > 0)
            height += gap;
        height += chunk->RowsHeight();
    }
    const QRect inner = InnerRect();
    // A vertical bar appears only when the rows overflow; its width is then taken off the body so
    // that rows do not sit under it.
    const bool scrolls = height > inner.height();
    const int bar = scrolls ? m_pScroll->verticalScrollBar()->sizeHint().width() : 0;
    const int width = qMax(0, inner.width() - bar);
    // Resizing and moving only on a real change avoid needless relayouts and repaints.
    if (m_pBody->size() != QSize(width, height))
        m_pBody->resize(width, height);
    int y = 0;
    // This walk matches the height sum above, so the chunks end exactly at the body's height.
    for (CListChunkUI* chunk : m_chunks) {
        if (chunk->RowsHeight() > 0 && y > 0)
            y += gap;
        const QRect place(0, y, width, chunk->RowsHeight());
        if (chunk->geometry() != place)
            chunk->setGeometry(place);
        y += chunk->RowsHeight();
    }
}

void CListUI::OnRowDestroyed(QObject* row) {
    // Deleted by someone else: the row leaves the list as RemoveAt would take it.
    const int index = static_cast<int>(m_rows.indexOf(static_cast<CControlUI*>(row)));
    // An index below zero means the row had already been taken out of the list.
    if (index < 0)
        return;
    m_rows.removeAt(index);
    // The chunk that held the row is not known here, so every chunk is checked and the empty ones
    // dropped; the copy keeps the loop valid while DropChunkIfEmpty removes from m_chunks.
    const QList<CListChunkUI*> chunks = m_chunks;
    for (CListChunkUI* chunk : chunks)
        DropChunkIfEmpty(chunk);
    // Selection follows the same rule as in RemoveAt: losing the selected row clears it, and
    // losing an earlier row moves it up by one.
    if (m_iCurSel == index)
        m_iCurSel = -1;
    else if (m_iCurSel > index)
        --m_iCurSel;
    Renumber(index);
    // NeedUpdate remeasures every chunk, since the lost row's height is still in its chunk's last
    // measure.
    NeedUpdate();
}

bool CListUI::Remove(CControlUI* control, bool doNotDestroy) {
    // An unknown control gives index -1, which RemoveAt rejects.
    return RemoveAt(GetItemIndex(control), doNotDestroy);
}

bool CListUI::RemoveAt(int index, bool doNotDestroy) {
    if (index < 0 || index >= GetCount())
        return false;
    CControlUI* control = m_rows[index];
    // Disconnected before deletion so that the destroyed signal does not remove the row a second
    // time.
    disconnect(control, &QObject::destroyed, this, &CListUI::OnRowDestroyed);
    TakeRow(index);
    if (doNotDestroy) {
        // A kept row is hidden and has no parent; the caller now holds it.
        control->hide();
        control->setParent(nullptr);
    } else {
        delete control;
    }
    // For example, with selection 5, removing row 2 keeps the same row selected at index 4, while
    // removing row 5 sets the selection to -1.
    if (m_iCurSel == index)
        m_iCurSel = -1;
    else if (m_iCurSel > index)
        --m_iCurSel;
    Renumber(index);
    LayoutChunks();
    update();
    return true;
}

void CListUI::RemoveAll() {
    // Deleting the chunks deletes the rows they hold, so their destroyed signals are cut first;
    // afterwards the list is empty with no selection.
    m_iCurSel = -1;
    for (CControlUI* row : m_rows)
        disconnect(row, &QObject::destroyed, this, &CListUI::OnRowDestroyed);
    m_rows.clear();
    qDeleteAll(m_chunks);
    m_chunks.clear();
    NeedUpdate();
}

bool CListUI::SetItemIndex(CControlUI* control, int index) {
    // An unknown control gives -1, which MoveItem rejects.
    return MoveItem(GetItemIndex(control), index);
}

bool CListUI::MoveItem(int from, int to) {
    // to must name an existing row, so a move to the end uses GetCount() - 1.
    if (from < 0 || from >= GetCount() || to < 0 || to >= GetCount())
        return false;
    if (from == to)
        return true;
    // The row is taken out and put back, so to is its final index, and the same widget is kept
    // throughout.
    InsertRow(TakeRow(from), to);
    // Rows between the two places shift toward from. For example, moving 2 to 5 with selection 4
    // gives 3, and moving 5 to 2 with selection 3 gives 4.
    if (m_iCurSel == from)
        m_iCurSel = to;
    else if (from < m_iCurSel && m_iCurSel <= to)
        --m_iCurSel;
    else if (to <= m_iCurSel && m_iCurSel < from)
        ++m_iCurSel;
    // Only the rows from the lower of the two indexes on change place.
    Renumber(qMin(from, to));
    update();
    return true;
}

int CListUI::GetCount() const {
    return static_cast<int>(m_rows.size());
}

CControlUI* CListUI::GetItemAt(int index) const {
    return index >= 0 && index < GetCount() ? m_rows[index] : nullptr;
}

int CListUI::GetItemIndex(CControlUI* control) const {
    return static_cast<int>(m_rows.indexOf(control));
}

void CListUI::Renumber(int from) {
    for (int i = qMax(0, from); i < GetCount(); ++i) {
        // Rows that are not IListItemUI keep no index.
        if (auto* item = dynamic_cast<IListItemUI*>(m_rows[i]))
            item->SetIndex(i);
    }
}

void CListUI::ClearSelection() {
    if (!m_bMultiSelect) {
        // Only the current row can be selected.
        if (auto* item = dynamic_cast<IListItemUI*>(GetItemAt(m_iCurSel)))
            item->SetItemSelected(false);
        return;
    }
    // In multi-select any row may be selected, so every row is checked.
    for (int i = 0; i < GetCount(); ++i) {
        if (auto* item = dynamic_cast<IListItemUI*>(GetItemAt(i)); item && item->IsItemSelected())
            item->SetItemSelected(false);
    }
}

bool CListUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
    // Selecting the current index again changes nothing and reports success.
    if (index == m_iCurSel)
        return true;
    auto* item = dynamic_cast<IListItemUI*>(GetItemAt(index));
    // A non-negative index without a list item fails and changes nothing; a negative index clears
    // the selection and returns true with no event.
    if (index >= 0 && !item)
        return false;
    const int old = m_iCurSel;
    // The old selection is cleared before the new row is marked, so a single-select list keeps at
    // most one selected row.
    ClearSelection();
    m_iCurSel = index;
    if (!item)
        return true;
    item->SetItemSelected(true);
    // The new row is scrolled into view and may take focus; itemselect then carries the new index
    // as wParam and the old one, possibly -1, as lParam.
    EnsureVisible(index);
    if (takeFocus)
        GetItemAt(index)->setFocus();
    if (triggerEvent)
        SendNotify(DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(index), old);
    return true;
}

void CListUI::OnItemPressed(int index, bool ctrl) {
    // Ctrl in a multi-select list toggles the row without moving m_iCurSel or sending itemselect;
    // any other press selects, focuses and notifies.
    if (m_bMultiSelect && ctrl) {
        if (auto* item = dynamic_cast<IListItemUI*>(GetItemAt(index)))
            item->SetItemSelected(!item->IsItemSelected());
        return;
    }
    SelectItem(index, true, true);
}

void CListUI::OnItemChanged(CControlUI* item) {
    (void)item;
    // Any row change repaints the whole list.
    update();
}

QList<int> CListUI::GetSelectedItems() const {
    // Reads the selected flag of every row, so it includes Ctrl toggles that m_iCurSel does not
    // track.
    QList<int> selected;
    for (int i = 0; i < GetCount(); ++i) {
        if (auto* item = dynamic_cast<IListItemUI*>(GetItemAt(i)); item && item->IsItemSelected())
            selected.append(i);
    }
    return selected;
}

void CListUI::EnsureVisible(int index) {
    if (CControlUI* item = GetItemAt(index))
        m_pScroll->ensureWidgetVisible(item, 0, 0);
}

void CListUI::SetAttribute(const QString& name, const QString& value) {
    const auto& setters = InfoSetters();
    // Item attributes match without regard to case, since the name is lowered before the table
    // lookup.
    if (auto it = setters.constFind(name.toLower()); it != setters.constEnd()) {
        (*it)(m_info, value);
        update();
    } else if (name.compare(QLatin1String("multiselect"), Qt::CaseInsensitive) == 0) {
        SetMultiSelect(UIAttr::ParseBool(value));
    } else if (name.compare(QLatin1String("childpadding"), Qt::CaseInsensitive) == 0) {
        // The gap applies within each chunk, and LayoutChunks uses the same value between chunks.
        m_rowGap = value.toInt();
        for (CListChunkUI* chunk : m_chunks)
            chunk->SetChildPadding(m_rowGap);
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CListUI::NeedUpdate() {
    for (CListChunkUI* chunk : m_chunks) {
        // Each chunk is measured and laid out without its own NeedUpdate, so no chunk calls
        // OnChunkChanged; the list restacks once at the end.
        chunk->Measure();
        chunk->Arrange();
    }
    LayoutChunks();
    update();
}

void CListUI::resizeEvent(QResizeEvent* event) {
    CContainerUI::resizeEvent(event);
    // A resize changes the inner rect, so the chunks and the body are laid out again.
    NeedUpdate();
}
