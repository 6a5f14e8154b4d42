#pragma once

// A selectable button. With a group, selecting one deselects the others of
// the group in the same window (radio buttons, tabs); without, a click
// toggles it (check boxes). A user's click sends "click", then
// "selectchanged" when the selection changed; Selected() by the program
// notifies only when asked to. "bindtablayoutname" and "bindtabindex" make
// the option show a page of a tab layout when it becomes selected.

#include "uikit/CButtonUI.h"

class COptionUI : public CButtonUI {
    Q_OBJECT
public:
    explicit COptionUI(QWidget* parent = nullptr) : CButtonUI(parent) {}
    QString GetClass() const override { return QStringLiteral("Option"); }

    QString GetGroup() const { return m_sGroupName; }
    void SetGroup(const QString& group) { m_sGroupName = group; }
    bool IsSelected() const override { return m_bSelected; }
    virtual void Selected(bool selected, bool triggerEvent = false);

    bool Activate() override;
    void DoInit() override;
    void SetAttribute(const QString& name, const QString& value) override;

    void SetSelectedImage(const QString& image);
    void SetSelectedHotImage(const QString& image);
    void SetSelectedTextColor(UIColor color);
    void SetSelectedBkColor(UIColor color);
    void SetBindTab(const QString& layoutName, int index);

protected:
    void PaintBkColor(QPainter& painter) override;
    QString CurrentStatusImage() const override;
    QColor PaintTextColor() const override;

private:
    void DeselectGroupPeers();
    void ShowBoundTab();

    QString m_sGroupName;
    bool m_bSelected = false;
    QString m_sSelectedImage;
    QString m_sSelectedHotImage;
    UIColor m_dwSelectedTextColor = 0;
    UIColor m_dwSelectedBkColor = 0;
    QString m_sBindTabLayout;
    int m_iBindTabIndex = -1;
};

// An option drawn as a check box (tick mark left of the text) when it has no images.
class CCheckBoxUI : public COptionUI {
    Q_OBJECT
public:
    explicit CCheckBoxUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("CheckBox"); }
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check, bool triggerEvent = false) { Selected(check, triggerEvent); }

protected:
    void PaintStatusImage(QPainter& painter) override;
};
