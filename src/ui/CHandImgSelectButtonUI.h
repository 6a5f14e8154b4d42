#pragma once

// A picture larger than the control that the user pans by dragging. The
// control shows a window of the picture as large as itself; the window moves
// against the pointer and stops at the picture's edges without changing size.

#include "uikit/CButtonUI.h"

#include <QPoint>
#include <QRect>

class CHandImgSelectButtonUI : public CButtonUI {
    Q_OBJECT
public:
    explicit CHandImgSelectButtonUI(QWidget* parent = nullptr) : CButtonUI(parent) {}
    QString GetClass() const override { return QStringLiteral("HandImgSelectButton"); }

    void SetAttribute(const QString& name, const QString& value) override;

    QString GetHandImage() const { return m_sHandImage; }
    void SetHandImage(const QString& image);
    // The image string painted over the status image.
    QString GetDrawString() const { return m_sDrawString; }
    QSize GetPictureSize() const { return m_szPicture; }
    // The shown part of the picture (right and bottom exclusive, as in "source").
    int GetSourceLeft() const { return m_left; }
    int GetSourceTop() const { return m_top; }
    int GetSourceRight() const { return m_right; }
    int GetSourceBottom() const { return m_bottom; }
    bool IsDragging() const { return m_bDragging; }

    // Sets the pointer by a system cursor name ("hand", "sizeall", ...); false
    // and no change for unknown names.
    bool SetCursorByName(const QString& name);
    // The system cursor id of the last name set, 0 before any.
    int GetCursorId() const { return m_cursorId; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void PaintStatusImage(QPainter& painter) override;

private:
    void StartDrag(QMouseEvent* event);
    QSize ShownSize() const;
    void FitWindow();
    bool IsPannable() const;
    void RebuildDrawString();
    void BuildSourceString();

    QString m_sHandImage;
    QString m_sDrawString;
    QSize m_szPicture;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    QPoint m_ptLast;
    bool m_bDragging = false;
    bool m_bCaptured = false;
    int m_cursorId = 0;
};
