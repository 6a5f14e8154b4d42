#pragma once

// A push button: "click" when released over it, "msenter"/"msleave" as the
// pointer comes and goes. Status images: normalimage, hotimage,
// pushedimage, disabledimage, foreimage, hotforeimage.

#include "uikit/CLabelUI.h"

class CButtonUI : public CLabelUI {
    Q_OBJECT
public:
    explicit CButtonUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("Button"); }

    bool Activate() override;
    void SetAttribute(const QString& name, const QString& value) override;

    QString GetNormalImage() const { return m_sNormalImage; }
    void SetNormalImage(const QString& image);
    void SetHotImage(const QString& image);
    void SetPushedImage(const QString& image);
    void SetDisabledImage(const QString& image);
    QString GetForeImage() const { return m_sForeImage; }
    void SetForeImage(const QString& image);
    void SetHotForeImage(const QString& image);
    void SetHotTextColor(UIColor color);
    void SetPushedTextColor(UIColor color);
    void SetHotBkColor(UIColor color);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void PaintBkColor(QPainter& painter) override;
    void PaintStatusImage(QPainter& painter) override;
    QColor PaintTextColor() const override;
    // The status image for the current state (empty: none).
    virtual QString CurrentStatusImage() const;

private:
    QString m_sNormalImage;
    QString m_sHotImage;
    QString m_sPushedImage;
    QString m_sDisabledImage;
    QString m_sForeImage;
    QString m_sHotForeImage;
    UIColor m_dwHotTextColor = 0;
    UIColor m_dwPushedTextColor = 0;
    UIColor m_dwHotBkColor = 0;
};
