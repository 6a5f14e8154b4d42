#pragma once

// One key or light spot on a device picture. Besides the button's own status
// images it can show a coloured light and a mark for assigned ("key set") and
// unassigned ("key unset") keys. The select panel marks it in-selection.

#include "uikit/CButtonUI.h"

#include <QFont>
#include <QPixmap>

// A picture that paints its keys itself, all in one pass, and hears when a key's
// light changed (the keys then paint nothing of their own).
class IKeyPicture {
public:
    virtual void KeyChanged(const QRect& keyRect) = 0;

protected:
    ~IKeyPicture() = default;
};

class CDeviceKeyButtonUI : public CButtonUI {
    Q_OBJECT
public:
    explicit CDeviceKeyButtonUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("DeviceKeyButton"); }

    void SetAttribute(const QString& name, const QString& value) override;

    QString GetLightImage() const { return m_sLightImage; }
    void SetLightImage(const QString& image);
    QString GetKeySetImage() const { return m_sKeySetImage; }
    void SetKeySetImage(const QString& image);
    QString GetKeyUnsetImage() const { return m_sKeyUnsetImage; }
    void SetKeyUnsetImage(const QString& image);

    // color is red | green << 8 | blue << 16.
    void SetLight(DWORD color, BYTE alpha, bool on);
    DWORD GetLightColor() const { return m_dwLightColor; }
    BYTE GetLightAlpha() const { return m_lightAlpha; }
    bool IsLightOn() const { return m_bLightOn; }

    void SetKeySetMarkHidden(bool hidden);
    bool IsKeySetMarkHidden() const { return m_bKeySetHidden; }
    void SetKeyUnsetMarkHidden(bool hidden);
    bool IsKeyUnsetMarkHidden() const { return m_bKeyUnsetHidden; }
    void SetThirdMark(bool flag);
    bool GetThirdMark() const { return m_bThirdMark; }

    // The key's mark on the picture: its function as the factory's, the key being
    // edited, or a changed function.
    enum class Mark { Normal, Selected, Modified };
    void SetMark(Mark mark);
    Mark GetMark() const;

    void SetInSelection(bool selected) { m_bInSelection = selected; }
    bool IsInSelection() const { return m_bInSelection; }

    // The key as it looks now, at the painter's origin, for a device of that pixel
    // ratio. A picture panel paints all its keys this way in one pass; a key outside
    // one paints itself.
    void PaintKey(QPainter& painter, qreal ratio);
    bool IsPaintedByPanel() const { return m_picture != nullptr; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A spot's look under and over its light changes seldom, its light often: the
    // two layers are kept as pictures and only the light is drawn each time.
    void DoPaint(QPainter& painter, const QRect& rcPaint) override;
    void PaintStatusImage(QPainter& painter) override;

private:
    // Everything the two layers depend on.
    struct LayerKey {
        QSize size;
        qreal ratio = 0;
        bool hot = false;
        bool pushed = false;
        bool selected = false;
        bool enabled = false;
        bool setHidden = true;
        bool unsetHidden = true;
        UIColor bk = 0;
        UIColor border = 0;
        QColor text;
        QFont font;
        QString label;
        quint32 generation = 0;
        bool operator==(const LayerKey&) const = default;
    };
    LayerKey CurrentLayerKey(qreal ratio) const;
    void PaintLight(QPainter& painter, qreal ratio);
    void PaintMarks(QPainter& painter);
    QPixmap RenderLayer(bool over, qreal ratio);

    LayerKey m_layerKey;
    QPixmap m_under;
    QPixmap m_over;
    quint32 m_generation = 1; // moves with every attribute and image

    QString m_sLightImage;
    QString m_sKeySetImage;
    QString m_sKeyUnsetImage;
    bool m_bKeySetHidden = true;
    bool m_bKeyUnsetHidden = true;
    bool m_bThirdMark = false;
    bool m_bLightOn = false;
    DWORD m_dwLightColor = 255;
    BYTE m_lightAlpha = 200;
    bool m_bInSelection = false;
    IKeyPicture* m_picture = nullptr; // the parent, when it paints the keys
};
