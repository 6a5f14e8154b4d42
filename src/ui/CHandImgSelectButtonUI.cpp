/*
 * Pans a window of a larger picture inside the control. SetHandImage measures the picture and puts
 * a control-sized window at its top-left, mouse drags move that window through Pan, and resizes
 * refit it. Every change rebuilds m_sDrawString: the plain image when the picture fits, otherwise
 * a "file='...' source='l,t,r,b'" string. PaintStatusImage draws that string over the base
 * button's status image. A left press starts a drag and a left release ends it, and the release is
 * not passed on to the base button.
 */
#include "ui/CHandImgSelectButtonUI.h"

#include "uikit/CPaintManagerUI.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>

namespace {

struct NamedCursor {
    const char* name;
    int id; // the system cursor id skins know
    Qt::CursorShape shape;
};

// Names the "cursor" attribute accepts, each with the id GetCursorId reports and the Qt shape it
// sets; the lookup compares trimmed, lower-cased names.
const std::array<NamedCursor, 14> kCursors = {{
    {"arrow", 32512, Qt::ArrowCursor},
    {"ibeam", 32513, Qt::IBeamCursor},
    {"wait", 32514, Qt::WaitCursor},
    {"cross", 32515, Qt::CrossCursor},
    {"uparrow", 32516, Qt::UpArrowCursor},
    {"size", 32640, Qt::SizeAllCursor},
    {"icon", 32641, Qt::ArrowCursor},
    {"sizenwse", 32642, Qt::SizeFDiagCursor},
    {"sizenesw", 32643, Qt::SizeBDiagCursor},
    {"sizewe", 32644, Qt::SizeHorCursor},
    {"sizens", 32645, Qt::SizeVerCursor},
    {"sizeall", 32646, Qt::SizeAllCursor},
    {"no", 32648, Qt::ForbiddenCursor},
    {"hand", 32649, Qt::PointingHandCursor},
}};

// Moves the window [lo, hi) of a picture of length size by the pointer's
// movement delta: the window travels against the pointer and stops at the edges.
void Pan(int delta, int size, int& lo, int& hi) {
    // Example: a picture 400 wide with window [0, 100), and the pointer moves left by 30: step =
    // min(30, 400 - 100) = 30, so the window becomes [30, 130).
    if (delta < 0) {
        const int step = qMin(-delta, qMax(0, size - hi));
        lo += step;
        hi += step;
    } else if (delta > 0) {
        // Moving right by 50 from [30, 130): step = min(50, 30) = 30, so the window stops at [0,
        // 100); its width never changes.
        const int step = qMin(delta, qMax(0, lo));
        lo -= step;
        hi -= step;
    }
}

} // namespace

void CHandImgSelectButtonUI::SetAttribute(const QString& name, const QString& value) {
    const QString key = name.toLower();
    if (key == QLatin1String("handimage"))
        SetHandImage(value);
    else if (key == QLatin1String("cursor"))
        SetCursorByName(value);
    else
        CButtonUI::SetAttribute(name, value);
}

bool CHandImgSelectButtonUI::SetCursorByName(const QString& name) {
    const QString wanted = name.trimmed().toLower();
    for (const NamedCursor& c : kCursors) {
        if (wanted == QLatin1String(c.name)) {
            m_cursorId = c.id;
            setCursor(c.shape);
            return true;
        }
    }
    return false;
}

QSize CHandImgSelectButtonUI::ShownSize() const {
    // Qt sets WA_Resized once the widget has been resized, and from then on the real size is used.
    if (testAttribute(Qt::WA_Resized))
        return size();
    // Before the first layout the fixed size is the size the control will get.
    const int w = GetFixedWidth() > 0 ? Scale(GetFixedWidth()) : width();
    const int h = GetFixedHeight() > 0 ? Scale(GetFixedHeight()) : height();
    return {w, h};
}

void CHandImgSelectButtonUI::SetHandImage(const QString& image) {
    m_sHandImage = image;
    // An empty image gives an invalid size, so IsPannable is false and the draw string becomes the
    // empty image string, which paints nothing.
    m_szPicture = image.isEmpty() ? QSize() : CPaintManagerUI::GetImage(image).size();
    const QSize shown = ShownSize();
    // Every new picture starts with the window at its top-left corner, as large as the control.
    m_left = 0;
    m_top = 0;
    m_right = shown.width();
    m_bottom = shown.height();
    RebuildDrawString();
    update();
}

void CHandImgSelectButtonUI::FitWindow() {
    // The window keeps its place and takes the control's new size, inside the picture.
    const QSize shown = ShownSize();
    // Example: a picture 400 wide, a control now 100 wide and left 350: min(350, 300) = 300, so
    // the window becomes [300, 400). A picture narrower than the control gives a negative bound,
    // and left becomes 0.
    m_left = qMax(0, qMin(m_left, m_szPicture.width() - shown.width()));
    m_top = qMax(0, qMin(m_top, m_szPicture.height() - shown.height()));
    m_right = m_left + shown.width();
    m_bottom = m_top + shown.height();
    RebuildDrawString();
}

bool CHandImgSelectButtonUI::IsPannable() const {
    const QSize shown = ShownSize();
    // In a direction where the picture fits, Pan finds no room (both bounds give step 0), so only
    // the larger direction ever moves.
    return m_szPicture.width() > shown.width() || m_szPicture.height() > shown.height();
}

void CHandImgSelectButtonUI::RebuildDrawString() {
    // A picture that fits is drawn whole over the control.
    if (IsPannable())
        BuildSourceString();
    else
        m_sDrawString = m_sHandImage;
}

void CHandImgSelectButtonUI::BuildSourceString() {
    m_sDrawString =
        QStringLiteral("file='%1' ").arg(m_sHandImage) +
        QStringLiteral("source='%1,%2,%3,%4'").arg(m_left).arg(m_top).arg(m_right).arg(m_bottom);
}

void CHandImgSelectButtonUI::StartDrag(QMouseEvent* event) {
    SetPushed(true);
    m_bCaptured = true;
    m_ptLast = event->position().toPoint();
    m_bDragging = true;
    update();
    event->accept();
}

void CHandImgSelectButtonUI::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && IsEnabled() &&
        rect().contains(event->position().toPoint()))
        StartDrag(event);
    else
        event->ignore();
}

void CHandImgSelectButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click starts a drag just as a press does, so a quick second press can pan too.
    mousePressEvent(event);
}

void CHandImgSelectButtonUI::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    // While captured, the pushed look follows whether the pointer is over the control, as a
    // pressed button's does.
    if (m_bCaptured)
        SetPushed(rect().contains(pt));
    if (!m_bDragging) {
        event->ignore();
        return;
    }
    // Each move is measured from the last point, and the two axes are clamped separately, so a
    // diagonal drag can stop on one edge and keep moving along the other.
    Pan(pt.x() - m_ptLast.x(), m_szPicture.width(), m_left, m_right);
    Pan(pt.y() - m_ptLast.y(), m_szPicture.height(), m_top, m_bottom);
    m_ptLast = pt;
    RebuildDrawString();
    update();
    event->accept();
}

void CHandImgSelectButtonUI::mouseReleaseEvent(QMouseEvent* event) {
    // Panning is not a click: the release only ends the drag.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (m_bCaptured) {
        m_bCaptured = false;
        SetPushed(false);
        update();
    }
    // Any left release ends the drag, even one outside the control.
    m_bDragging = false;
    event->accept();
}

void CHandImgSelectButtonUI::resizeEvent(QResizeEvent* event) {
    CButtonUI::resizeEvent(event);
    // Without a picture there is nothing to refit.
    if (!m_sHandImage.isEmpty())
        FitWindow();
}

void CHandImgSelectButtonUI::PaintStatusImage(QPainter& painter) {
    CButtonUI::PaintStatusImage(painter);
    if (!m_sDrawString.isEmpty())
        DrawImage(painter, m_sDrawString);
}
