#pragma once

// Lists and their rows. A row is selected by a press ("itemselect" from the
// list, wParam the new index, lParam the old one), reports "itemclick" on
// release and "itemactivate" on a double click or Return. The list's
// "item*" attributes give its rows their look.

#include "uikit/CHorizontalLayoutUI.h"
#include "uikit/CVerticalLayoutUI.h"

#include <QList>

class QScrollArea;

// The look a list gives its rows.
struct TListInfoUI {
    int nFont = -1;
    int uTextStyle = static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    QMargins rcTextPadding{8, 0, 8, 0};
    int nItemHeight = 32;
    UIColor dwTextColor = 0;
    UIColor dwBkColor = 0;
    UIColor dwSelectedTextColor = 0;
    UIColor dwSelectedBkColor = 0;
    UIColor dwHotTextColor = 0;
    UIColor dwHotBkColor = 0;
    UIColor dwDisabledTextColor = 0;
    UIColor dwLineColor = 0;
    QString sHotImage;
    QString sSelectedImage;
};

class IListOwnerUI {
public:
    virtual ~IListOwnerUI() = default;
    virtual TListInfoUI* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = false) = 0;
    // A row's own press (ctrl: toggle in a multiple selection).
    virtual void OnItemPressed(int index, bool ctrl) = 0;
    // A row's text or look changed.
    virtual void OnItemChanged(CControlUI* item) = 0;
};

// State every row keeps: its index, its owner, whether it is selected.
class IListItemUI {
public:
    virtual ~IListItemUI() = default;
    int GetIndex() const { return m_iIndex; }
    void SetIndex(int index) { m_iIndex = index; }
    IListOwnerUI* GetOwner() const { return m_pOwner; }
    void SetOwner(IListOwnerUI* owner) { m_pOwner = owner; }
    bool IsItemSelected() const { return m_bItemSelected; }
    virtual void SetItemSelected(bool selected) { m_bItemSelected = selected; }

private:
    int m_iIndex = -1;
    IListOwnerUI* m_pOwner = nullptr;
    bool m_bItemSelected = false;
};

// A text row.
class CListLabelElementUI : public CControlUI, public IListItemUI {
    Q_OBJECT
public:
    explicit CListLabelElementUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("ListLabelElement"); }
    bool IsSelected() const override { return IsItemSelected(); }
    void SetItemSelected(bool selected) override;
    void SetText(const QString& text) override;
    void RetranslateText() override;
    bool Activate() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void PaintBkColor(QPainter& painter) override;
    void PaintText(QPainter& painter) override;
};

// A row holding controls.
class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
    Q_OBJECT
public:
    explicit CListContainerElementUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("ListContainerElement"); }
    bool IsSelected() const override { return IsItemSelected(); }
    void SetItemSelected(bool selected) override;
    bool Activate() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void PaintBkColor(QPainter& painter) override;
};

class CListUI;

// A run of consecutive rows of a list. Rows live in chunks so that a change to one
// row lays out and repaints its chunk, not the whole list.
class CListChunkUI : public CVerticalLayoutUI {
    Q_OBJECT
public:
    explicit CListChunkUI(CListUI* list, QWidget* parent = nullptr)
        : CVerticalLayoutUI(parent), m_list(list) {}
    QString GetClass() const override { return QStringLiteral("ListChunk"); }
    void NeedUpdate() override;
    // The height its visible rows take (device pixels), as last measured.
    int RowsHeight() const { return m_height; }
    // Measures again; true when the height changed.
    bool Measure();
    // The list is going away: nothing to tell any more.
    void Detach() { m_list = nullptr; }
    // Lays out its rows again.
    void Arrange() { CVerticalLayoutUI::NeedUpdate(); }

private:
    CListUI* m_list;
    int m_height = 0;
};

class CListUI : public CContainerUI, public IListOwnerUI {
    Q_OBJECT
public:
    explicit CListUI(QWidget* parent = nullptr);
    ~CListUI() override;
    QString GetClass() const override { return QStringLiteral("List"); }

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control, bool doNotDestroy = false) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;
    int GetCount() const override;
    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(CControlUI* control) const override;

    TListInfoUI* GetListInfo() override { return &m_info; }
    int GetCurSel() const override { return m_iCurSel; }
    bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = false) override;
    void OnItemPressed(int index, bool ctrl) override;
    void OnItemChanged(CControlUI* item) override;
    bool IsMultiSelect() const { return m_bMultiSelect; }
    void SetMultiSelect(bool multi) { m_bMultiSelect = multi; }
    QList<int> GetSelectedItems() const;
    void EnsureVisible(int index);
    // Moves row from to index to, keeping the row itself (and what is typed into it).
    bool SetItemIndex(CControlUI* control, int index) override;
    bool MoveItem(int from, int to);
    // A chunk's rows changed in height.
    void OnChunkChanged(CListChunkUI* chunk);

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    void SetAttribute(const QString& name, const QString& value) override;
    void NeedUpdate() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kChunkRows = 64;
    // The chunk that holds row index (or would take a row inserted there), and the
    // row's place in it. Creates the first chunk of an empty list.
    CListChunkUI* ChunkAt(int index, int* offset);
    void InsertRow(CControlUI* control, int index);
    CControlUI* TakeRow(int index);
    void DropChunkIfEmpty(CListChunkUI* chunk);
    void SplitChunk(CListChunkUI* chunk);
    void LayoutChunks();
    void OnRowDestroyed(QObject* row);
    void Renumber(int from);
    void ClearSelection();
    QWidget* m_pBody;
    QList<CListChunkUI*> m_chunks;
    QList<CControlUI*> m_rows;
    int m_rowGap = 0;
    QScrollArea* m_pScroll;
    TListInfoUI m_info;
    int m_iCurSel = -1;
    bool m_bMultiSelect = false;
};
