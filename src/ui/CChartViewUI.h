#pragma once

// A pie or bar chart of named numbers. Nothing is drawn while it has no items.

#include "uikit/CControlUI.h"

#include <QList>

struct ChartItem {
    QString text;
    double value = 0;
};

class CChartViewUI : public CControlUI {
    Q_OBJECT
public:
    enum ViewKind { PieView = 0, HistogramView = 1 };

    explicit CChartViewUI(QWidget* parent = nullptr) : CControlUI(parent) {}
    // Layouts know it by the base class's name.

    void SetAttribute(const QString& name, const QString& value) override;

    void AddItem(const QString& text, double value);
    void RemoveAllItems();
    const QList<ChartItem>& GetItems() const { return m_items; }

    ViewKind GetView() const { return m_view; }
    void SetView(ViewKind view);
    QString GetShadowImage() const { return m_sShadowImage; }
    int GetShadowImageHeight() const { return m_shadowHeight; }
    QString GetPillarImage() const { return m_sPillarImage; }
    int GetPillarImageWidth() const { return m_pillarWidth; }
    bool IsShowHtml() const { return m_bShowHtml; }
    bool IsShowText() const { return m_bShowText; }

    // The colour of slice or bar i (0xAARRGGBB), from a fixed table of 12.
    static UIColor ItemColor(int index);

protected:
    void PaintStatusImage(QPainter& painter) override;

private:
    void PaintPie(QPainter& painter);
    void PaintHistogram(QPainter& painter);
    void PaintLegend(QPainter& painter, const QRect& rc);
    double Total() const;

    QList<ChartItem> m_items;
    ViewKind m_view = PieView;
    QString m_sShadowImage;
    int m_shadowHeight = 0;
    QString m_sPillarImage;
    int m_pillarWidth = 0;
    bool m_bShowHtml = false;
    bool m_bShowText = true;
};
