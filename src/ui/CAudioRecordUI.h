#pragma once

// A bar graph of the music spectrum: one black bar, one pixel wide, every
// second pixel on white; value 8192 is the full height.

#include "uikit/CLabelUI.h"

#include <array>

class CAudioRecordUI : public CLabelUI {
    Q_OBJECT
public:
    static constexpr int kValueCount = 500;
    static constexpr int kFullScale = 8192;

    explicit CAudioRecordUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("AudioRecord"); }

    int GetValue(int index) const;
    // Out-of-range indexes are ignored.
    void SetValue(int index, int value);

protected:
    void PaintBkColor(QPainter& painter) override;

private:
    std::array<int, kValueCount> m_values{};
};
