#include "profile/MacroBindings.h"

#include "profile/CBasicProfiledata.h"

#include <algorithm>

bool UsesMacro(const std::vector<KeyListEntry>& list, int index) {
    return std::any_of(list.begin(), list.end(), [index](const KeyListEntry& e) {
        return IsMacroBinding(e.current) && e.current.p1 == index;
    });
}

bool DropMacroBinding(std::vector<KeyListEntry>& list, int index) {
    bool changed = false;
    for (KeyListEntry& e : list) {
        if (!IsMacroBinding(e.current) || e.current.p1 < index)
            continue;
        if (e.current.p1 == index) {
            const WORD button = e.current.button;
            e.current = e.factory;
            e.current.button = button;
        } else {
            --e.current.p1;
        }
        changed = true;
    }
    return changed;
}

int DropMacroBindingInFiles(CBasicProfiledata& data, const QStringList& paths, int index) {
    int changed = 0;
    for (const QString& path : paths) {
        if (data.LoadScratchSection(path).isNull())
            continue;
        std::vector<KeyListEntry> list = data.GetScratchKeyList();
        if (!DropMacroBinding(list, index))
            continue;
        data.SetScratchKeyList(list);
        if (data.SaveScratchTo(path))
            ++changed;
    }
    return changed;
}
