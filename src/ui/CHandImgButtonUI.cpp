/*
 * Reads the button's three extra skin attributes and paints the hand image over whatever status
 * image the base button drew; the two delete images are only stored for the getters.
 */
#include "ui/CHandImgButtonUI.h"

void CHandImgButtonUI::SetAttribute(const QString& name, const QString& value) {
    const QString key = name.toLower();
    // Names are compared lower-cased, so "HandImage" and "handimage" both match; any other name
    // goes to the base button.
    if (key == QLatin1String("handimage"))
        SetHandImage(value);
    else if (key == QLatin1String("deletenormalimage"))
        m_sDeleteNormalImage = value;
    else if (key == QLatin1String("deletehotimage"))
        m_sDeleteHotImage = value;
    else
        CButtonUI::SetAttribute(name, value);
}

void CHandImgButtonUI::SetHandImage(const QString& image) {
    m_sHandImage = image;
    update();
}

void CHandImgButtonUI::PaintStatusImage(QPainter& painter) {
    CButtonUI::PaintStatusImage(painter);
    if (!m_sHandImage.isEmpty())
        DrawImage(painter, m_sHandImage);
}
