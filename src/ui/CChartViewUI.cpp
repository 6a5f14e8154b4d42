/*
 * Draws named values either as a pie with a drop shadow and an optional colour legend, or as bars
 * with an optional shadow strip and pillar image. Layout attributes choose the view, images and
 * text options. Every setter and item change calls update(). Painting enters at PaintStatusImage,
 * which picks PaintPie or PaintHistogram.
 */
#include "ui/CChartViewUI.h"

#include "uikit/CRenderEngine.h"

#include <QPainter>

#include <array>

namespace {

// Slice and bar colours are taken in turn and repeat after 12 items, so item 13 reuses the second
// colour.
const std::array<UIColor, 12> kColors = {
    0xFF4F81BDu, 0xFFC0504Du, 0xFF9BBB59u, 0xFF8064A2u, 0xFF4BACC6u, 0xFFF79646u,
    0xFF2C4D75u, 0xFF772C2Au, 0xFF5F7530u, 0xFF4D3B62u, 0xFF276A7Cu, 0xFFB65708u,
};
constexpr UIColor kShadowColor = 0x40000000u;
constexpr UIColor kLegendTextColor = 0xFF000000u;
constexpr int kShadowOffset = 4;
constexpr int kLegendRowHeight = 20;
constexpr int kLegendSwatch = 12;
constexpr int kBarGap = 8;
constexpr int kDefaultBarWidth = 24;

// "True" and "TRUE" count as true; any other text is false.
bool IsTrue(const QString& v) {
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

UIColor CChartViewUI::ItemColor(int index) {
    return kColors[static_cast<size_t>(index) % kColors.size()];
}

// Attribute names match in any case, but view values are case-sensitive. Both "histpgram" and
// "histogram" select bars. An unrecognised view value keeps the current view and still repaints.
void CChartViewUI::SetAttribute(const QString& name, const QString& value) {
    const QString key = name.toLower();
    if (key == QLatin1String("view")) {
        if (value == QLatin1String("pie"))
            SetView(PieView);
        else if (value == QLatin1String("histpgram") || value == QLatin1String("histogram"))
            SetView(HistogramView);
    } else if (key == QLatin1String("shadowimage")) {
        m_sShadowImage = value;
    } else if (key == QLatin1String("shadowimageheight")) {
        m_shadowHeight = value.toInt();
    } else if (key == QLatin1String("pillarimage")) {
        m_sPillarImage = value;
    } else if (key == QLatin1String("pillarimagewidth")) {
        m_pillarWidth = value.toInt();
    } else if (key == QLatin1String("showhtml")) {
        m_bShowHtml = IsTrue(value);
    } else if (key == QLatin1String("showtext")) {
        m_bShowText = IsTrue(value);
    } else {
        CControlUI::SetAttribute(name, value);
        // Skips the update below, because the attribute was not one of this chart's.
        return;
    }
    update();
}

void CChartViewUI::AddItem(const QString& text, double value) {
    m_items.append({text, value});
    update();
}

void CChartViewUI::RemoveAllItems() {
    m_items.clear();
    update();
}

void CChartViewUI::SetView(ViewKind view) {
    m_view = view;
    update();
}

double CChartViewUI::Total() const {
    double total = 0;
    for (const ChartItem& item : m_items)
        total += qMax(0.0, item.value);
    return total;
}

void CChartViewUI::PaintStatusImage(QPainter& painter) {
    if (m_items.isEmpty())
        return;
    painter.save();
    if (m_view == PieView)
        PaintPie(painter);
    else
        PaintHistogram(painter);
    painter.restore();
}

void CChartViewUI::PaintPie(QPainter& painter) {
    const QRect rc = rect();
    // The legend takes the right part when texts are shown.
    const int side =
        qMin(m_bShowText ? rc.width() * 2 / 3 : rc.width(), rc.height()) - Scale(kShadowOffset);
    if (side <= 0)
        return;
    const QRectF circle(rc.left(), rc.top() + (rc.height() - side) / 2.0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(kShadowColor));
    painter.drawEllipse(circle.translated(Scale(kShadowOffset), Scale(kShadowOffset)));
    const double total = Total();
    // When every value is zero or negative, only the shadow is drawn.
    if (total > 0) {
        // Qt pie angles are sixteenths of a degree, counter-clockwise from three o'clock. Starting
        // at 90 and passing negative spans lays the slices clockwise from twelve o'clock.
        double start = 90.0;
        for (int i = 0; i < m_items.size(); ++i) {
            const double span = qMax(0.0, m_items[i].value) / total * 360.0;
            painter.setBrush(ToQColor(ItemColor(i)));
            painter.drawPie(circle, qRound(start * 16), -qRound(span * 16));
            start -= span;
        }
    }
    if (m_bShowText) {
        const int left = static_cast<int>(circle.right()) + Scale(kShadowOffset) * 3;
        PaintLegend(painter, QRect(QPoint(left, rc.top()), rc.bottomRight()));
    }
}

void CChartViewUI::PaintLegend(QPainter& painter, const QRect& rc) {
    const int row = Scale(kLegendRowHeight);
    const int swatch = Scale(kLegendSwatch);
    // Rows are centred vertically. When they cannot all fit, they start at the top and the loop
    // stops before the first row that would pass the bottom.
    int y = rc.top() + qMax(0, (rc.height() - row * static_cast<int>(m_items.size())) / 2);
    for (int i = 0; i < m_items.size() && y + row <= rc.bottom() + 1; ++i, y += row) {
        const QRect sw(rc.left(), y + (row - swatch) / 2, swatch, swatch);
        CRenderEngine::DrawColor(painter, sw, ItemColor(i));
        const QRect text(sw.right() + swatch / 2, y, rc.right() - sw.right(), row);
        const int style = static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        // A text colour with zero alpha counts as unset, and the legend falls back to black.
        const UIColor color = (GetTextColor() & 0xFF000000u) ? GetTextColor() : kLegendTextColor;
        if (m_bShowHtml)
            CRenderEngine::DrawHtmlText(painter, GetManager(), text, m_items[i].text, color,
                                        GetFont(), style);
        else
            CRenderEngine::DrawTextW(painter, GetManager(), text, m_items[i].text, color, GetFont(),
                                     style);
    }
}

void CChartViewUI::PaintHistogram(QPainter& painter) {
    const QRect rc = rect();
    const int shadowH = Scale(m_shadowHeight);
    // The bottom shadowH pixels are kept for the shadow strip; the bars stand on the row above it.
    const QRect plot = rc.adjusted(0, 0, 0, -shadowH);
    if (!m_sShadowImage.isEmpty() && shadowH > 0)
        CRenderEngine::DrawImageString(painter, GetManager(),
                                       QRect(plot.left(), plot.bottom() + 1, rc.width(), shadowH),
                                       rc, m_sShadowImage);
    double top = 0;
    for (const ChartItem& item : m_items)
        top = qMax(top, item.value);
    // The tallest value sets the full bar height; when it is zero or below, only the shadow strip
    // is drawn.
    if (top <= 0 || plot.height() <= 0)
        return;
    const int n = static_cast<int>(m_items.size());
    const int slot = plot.width() / n;
    // For example, a width of 300 with 5 items gives slots of 60. At scale 1 each bar is min(60 -
    // 8, 24) = 24 wide, centred 18 pixels into its slot.
    const int barW = qMin(slot - Scale(kBarGap),
                          m_pillarWidth > 0 ? Scale(m_pillarWidth) : Scale(kDefaultBarWidth));
    if (barW <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        const int h = static_cast<int>(qMax(0.0, m_items[i].value) / top * plot.height());
        const QRect bar(plot.left() + i * slot + (slot - barW) / 2, plot.bottom() + 1 - h, barW, h);
        if (h <= 0)
            continue;
        // The bar falls back to a solid colour when there is no pillar image or DrawImageString
        // returns false.
        if (m_sPillarImage.isEmpty() ||
            !CRenderEngine::DrawImageString(painter, GetManager(), bar, bar, m_sPillarImage))
            CRenderEngine::DrawColor(painter, bar, ItemColor(i));
    }
}
