#pragma once

// The mouse page's key summary: each picture button's tool title (the button's name)
// and tool text (what it does now), the list "device_setkeyinfo_list" with one row
// per button, and the logo spot's texts. Language keys are resolved through the
// page's hidden label "text_test".

#include "mouse/FactoryButtonTable.h"
#include "profile/ProfileRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class CControlUI;
class CLabelUI;
class CListUI;

class MouseKeySummary {
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kTitleWidth = 200;
    static constexpr int kTextWidth = 180;
    static constexpr DWORD kTitleColour = 0xFFFFFFFF;
    static constexpr DWORD kTextColour = 0xFF0099FF;
    static constexpr int kBuiltInEffects = 12;
    static const std::array<const char*, kMouseButtonCount> kButtonNameKeys;

    // The tool title and text a control carries (the hover card of the picture).
    static void SetUserToolTitle(CControlUI* control, const QString& title);
    static void SetUserToolText(CControlUI* control, const QString& text);
    static QString UserToolTitle(const CControlUI* control);
    static QString UserToolText(const CControlUI* control);

    // translator: null uses the language tables directly.
    explicit MouseKeySummary(CLabelUI* translator) : m_translator(translator) {}

    QString Translate(const QString& key) const;
    // The text of an assignment: names joined by "+", the macro's name, nothing for
    // functions shown without text, "com_key_nothing" for anything unknown.
    QString AssignmentText(const KeyAssignment& a, const QStringList& macroNames) const;

    // Buttons 0-10 get their texts, on every picture that shows them (buttons(i), the
    // first one the page's own); the list gets a row per button, visible with it.
    void Rebuild(const std::vector<KeyListEntry>& keyList, const QStringList& macroNames,
                 const std::function<QList<CControlUI*>(int)>& buttons, CListUI* list) const;
    // "Logo", then the lighting texts and the current effect's name.
    void ShowLogo(CControlUI* logo, int effect, const QStringList& builtInNames,
                  const QStringList& customNames) const;

private:
    static void EnsureRows(CListUI* list, int count);
    CLabelUI* m_translator;
};
