#include "pages/CShootControlUI.h"

#include "pages/CShootPatternUI.h"
#include "platform/DebugLog.h"
#include "profile/AtomicFile.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CTabLayoutUI.h"

#include <QFile>
#include <QList>

#include <algorithm>

CShootControlUI::CShootControlUI(QWidget* parent) : CHorizontalLayoutUI(parent) {}

template <class T> T* CShootControlUI::Find(const QString& name) const {
    return dynamic_cast<T*>(FindSubControl(name));
}

void CShootControlUI::Load() {
    for (int set = 0; set < kSetCount; ++set) {
        if (!IsFireKeySetFile(SetPath(set))) {
            TIVREL_DEBUG(
                QStringLiteral("fire-key set %1 is missing or broken; factory copy").arg(set));
            ResetGun(set);
        }
    }
    m_loaded = true;
}

void CShootControlUI::SelectGun(int set) {
    for (int n = 0; n < kSetCount; ++n) {
        if (auto* option = Find<COptionUI>(QStringLiteral("shoot_gun_op_%1").arg(n)))
            option->Selected(false, false);
    }
    m_set = std::clamp(set, 0, kSetCount - 1);
    if (auto* option = Find<COptionUI>(QStringLiteral("shoot_gun_op_%1").arg(m_set)))
        option->Selected(true, false);
    if (auto* pictures = Find<CTabLayoutUI>(QStringLiteral("shoot_image_display_switch")))
        pictures->SelectItem(m_set);
    ShowPattern(m_set, ReadFireKeyShots(SetPath(m_set)));
}

void CShootControlUI::SelectBullet(int shot) {
    for (int n = 0; n < kShotCount; ++n) {
        if (auto* option = Find<COptionUI>(QStringLiteral("bullet_op_%1").arg(n)))
            option->Selected(false, false);
    }
    m_shot = std::clamp(shot, 0, kShotCount - 1);
    if (auto* option = Find<COptionUI>(QStringLiteral("bullet_op_%1").arg(m_shot)))
        option->Selected(true, false);
    if (auto* index = Find<CControlUI>(QStringLiteral("bullet_select_index")))
        index->SetText(QString::number(m_shot + 1));
    ShowBullet();
}

void CShootControlUI::ShowBullet() {
    const QList<FireKeyShot> shots = ReadFireKeyShots(SetPath(m_set));
    const FireKeyShot shot = shots.value(std::max(m_shot, 0));
    if (auto* x = Find<COptionUI>(QStringLiteral("bullet_x_check")))
        x->Selected(shot.left, false);
    if (auto* y = Find<COptionUI>(QStringLiteral("bullet_y_check")))
        y->Selected(shot.up, false);
    UpdateXText();
    UpdateYText();
    const std::pair<const char*, int> edits[] = {
        {"bullet_x_eidt", shot.x}, {"bullet_y_eidt", shot.y}, {"bullet_delay_eidt", shot.pause}};
    for (const auto& [name, value] : edits) {
        if (auto* edit = Find<CEditUI>(QString::fromLatin1(name)))
            edit->SetText(QString::number(value));
    }
    ShowPattern(m_set, shots);
}

int CShootControlUI::TakeNumber(const char* name, int max) {
    auto* edit = Find<CEditUI>(QString::fromLatin1(name));
    if (!edit)
        return 0;
    // Leading decimal digits; anything else reads as 0.
    const QString text = edit->GetText().trimmed();
    qlonglong value = 0;
    for (QChar c : text) {
        if (!c.isDigit() || value > max)
            break;
        value = value * 10 + c.digitValue();
    }
    const int kept = static_cast<int>(std::min<qlonglong>(value, max));
    if (edit->GetText() != QString::number(kept))
        edit->SetText(QString::number(kept));
    return kept;
}

bool CShootControlUI::SaveBullet() {
    if (m_shot < 0)
        return false;
    FireKeyShot shot;
    const auto* x = Find<COptionUI>(QStringLiteral("bullet_x_check"));
    const auto* y = Find<COptionUI>(QStringLiteral("bullet_y_check"));
    shot.left = x && x->IsSelected();
    shot.up = y && y->IsSelected();
    shot.x = TakeNumber("bullet_x_eidt", kMaxShotMove);
    shot.y = TakeNumber("bullet_y_eidt", kMaxShotMove);
    shot.pause = TakeNumber("bullet_delay_eidt", kMaxShotPause);
    const bool written = WriteFireKeyShot(SetPath(m_set), m_shot, shot);
    if (auto* pattern = Find<CShootPatternUI>(QStringLiteral("shoot_pattern_%1").arg(m_set))) {
        // The edit is the only change: the picture needs no second read of the file.
        QList<FireKeyShot> shots = pattern->Shots();
        if (m_shot < shots.size())
            shots[m_shot] = shot;
        ShowPattern(m_set, shots);
    }
    return written;
}

bool CShootControlUI::ResetGun(int set) {
    const QString factory = FireKeySetPath(m_defaultFolder, set);
    bool done = CopyFileAtomically(factory, SetPath(set));
    if (!done) {
        // No factory copy: an empty set.
        QFile empty(SetPath(set));
        done = empty.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (m_shot >= 0 && set == m_set)
        SelectBullet(m_shot);
    return done;
}

CShootControlUI::ImportResult CShootControlUI::ImportGun(const QString& path) {
    if (path.isEmpty())
        return ImportResult::Failed;
    // Only a set goes over the set: anything else would reach the mouse as zeros.
    if (!IsFireKeySetFile(path))
        return ImportResult::NotASet;
    if (!CopyFileAtomically(path, SetPath(m_set)))
        return ImportResult::Failed;
    SelectBullet(std::max(m_shot, 0));
    return ImportResult::Imported;
}

bool CShootControlUI::ExportGun(const QString& path) const {
    return !path.isEmpty() && CopyFileAtomically(SetPath(m_set), path);
}

void CShootControlUI::UpdateXText() {
    if (auto* x = Find<COptionUI>(QStringLiteral("bullet_x_check"))) {
        x->SetResourceText(true);
        x->SetText(x->IsSelected() ? QStringLiteral("mouse_move_to_left_text")
                                   : QStringLiteral("mouse_move_to_right_text"));
    }
}

void CShootControlUI::UpdateYText() {
    if (auto* y = Find<COptionUI>(QStringLiteral("bullet_y_check"))) {
        y->SetResourceText(true);
        y->SetText(y->IsSelected() ? QStringLiteral("mouse_move_to_up_text")
                                   : QStringLiteral("mouse_move_to_down_text"));
    }
}

void CShootControlUI::ShowPattern(int set, const QList<FireKeyShot>& shots) {
    if (auto* pattern = Find<CShootPatternUI>(QStringLiteral("shoot_pattern_%1").arg(set))) {
        pattern->SetShots(shots);
        pattern->SetSelectedShot(set == m_set ? m_shot : -1);
    }
}
