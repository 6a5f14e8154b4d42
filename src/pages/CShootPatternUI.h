#pragma once

// The picture of a fire-key set: where its shots take the pointer, one dot per shot from
// the first at the top, joined in order, the selected shot marked.

#include "macro/FireKeySets.h"
#include "uikit/CControlUI.h"

#include <QList>

class CShootPatternUI : public CControlUI {
    Q_OBJECT
public:
    explicit CShootPatternUI(QWidget* parent = nullptr) : CControlUI(parent) {}
    QString GetClass() const override { return QStringLiteral("ShootPattern"); }

    void SetShots(const QList<FireKeyShot>& shots);
    const QList<FireKeyShot>& Shots() const { return m_shots; }
    void SetSelectedShot(int shot);
    int SelectedShot() const { return m_selected; }
    // Where each shot leaves the pointer, from (0, 0) before the first.
    static QList<QPoint> Path(const QList<FireKeyShot>& shots);

protected:
    void PaintStatusImage(QPainter& painter) override;

private:
    QList<FireKeyShot> m_shots;
    int m_selected = -1;
};
