#include "dialogs/GameRulesDialog.h"

#include "uikit/CResourceManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Column { kProgram, kMatch, kFocus, kProfile, kColumns };

QString Text(const char* key) {
    return CResourceManager::GetInstance()->GetText(QString::fromLatin1(key));
}

} // namespace

GameRulesDialog::GameRulesDialog(Options options, QWidget* parent)
    : QDialog(parent), m_options(std::move(options)) {
    setWindowTitle(Text("games_title"));
    auto* layout = new QVBoxLayout(this);
    if (!m_options.focusKnown) {
        auto* note = new QLabel(Text("games_no_focus"), this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    m_table = new QTableWidget(0, kColumns, this);
    m_table->setHorizontalHeaderLabels(
        {Text("games_program"), Text("games_match"), Text("games_focus"), Text("games_profile")});
    m_table->horizontalHeader()->setSectionResizeMode(kProgram, QHeaderView::Stretch);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_table);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(Text("games_add"), this);
    auto* remove = new QPushButton(Text("games_remove"), this);
    auto* pick = new QPushButton(Text("games_pick"), this);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(pick);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] {
        AddRule({{}, GameRule::Match::Executable, m_options.profiles.value(0), false});
        m_table->selectRow(m_table->rowCount() - 1);
    });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(pick, &QPushButton::clicked, this, [this] { PickRunning(); });

    auto* fallback = new QHBoxLayout;
    fallback->addWidget(new QLabel(Text("games_default"), this));
    m_default = new QComboBox(this);
    m_default->addItem(Text("games_default_hand"), QString());
    for (const QString& profile : m_options.profiles)
        m_default->addItem(profile, profile);
    m_default->setCurrentIndex(std::max(0, m_default->findData(m_options.rules.defaultProfile)));
    fallback->addWidget(m_default, 1);
    layout->addLayout(fallback);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    for (const GameRule& rule : m_options.rules.rules)
        AddRule(rule);
    resize(640, 360);
}

void GameRulesDialog::AddRule(const GameRule& rule) {
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, kProgram, new QTableWidgetItem(rule.program));
    auto* match = new QComboBox(m_table);
    match->addItem(Text("games_match_exe"));
    match->addItem(Text("games_match_class"));
    match->setCurrentIndex(rule.match == GameRule::Match::WindowClass ? 1 : 0);
    m_table->setCellWidget(row, kMatch, match);
    auto* focus = new QCheckBox(m_table);
    focus->setChecked(rule.focusOnly);
    m_table->setCellWidget(row, kFocus, focus);
    // A window class is only known for the focused window.
    auto followMatch = [match, focus] {
        const bool byClass = match->currentIndex() == 1;
        if (byClass)
            focus->setChecked(true);
        focus->setEnabled(!byClass);
    };
    connect(match, &QComboBox::currentIndexChanged, focus, followMatch);
    followMatch();
    auto* profile = new QComboBox(m_table);
    profile->addItems(m_options.profiles);
    // A profile renamed or deleted since stays visible, so that the rule is not lost.
    if (!rule.profile.isEmpty() && !m_options.profiles.contains(rule.profile))
        profile->addItem(rule.profile);
    profile->setCurrentText(rule.profile);
    m_table->setCellWidget(row, kProfile, profile);
}

void GameRulesDialog::RemoveSelected() {
    const int row = m_table->currentRow();
    if (row >= 0)
        m_table->removeRow(row);
}

void GameRulesDialog::UseProgram(const QString& executable) {
    if (m_table->currentRow() < 0) {
        AddRule({executable, GameRule::Match::Executable, m_options.profiles.value(0), false});
        m_table->selectRow(m_table->rowCount() - 1);
        return;
    }
    m_table->item(m_table->currentRow(), kProgram)->setText(executable);
    qobject_cast<QComboBox*>(m_table->cellWidget(m_table->currentRow(), kMatch))->setCurrentIndex(0);
}

void GameRulesDialog::PickRunning() {
    const QStringList running = m_options.running ? m_options.running() : QStringList();
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, Text("games_pick_title"),
                                                 Text("games_program"), running, 0, false, &ok);
    if (ok && !chosen.isEmpty())
        UseProgram(chosen);
}

GameRuleSet GameRulesDialog::Rules() const {
    GameRuleSet rules;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        GameRule rule;
        const QTableWidgetItem* program = m_table->item(row, kProgram);
        rule.program = program ? program->text().trimmed() : QString();
        const auto* match = qobject_cast<QComboBox*>(m_table->cellWidget(row, kMatch));
        rule.match =
            match->currentIndex() == 1 ? GameRule::Match::WindowClass : GameRule::Match::Executable;
        rule.focusOnly = qobject_cast<QCheckBox*>(m_table->cellWidget(row, kFocus))->isChecked();
        rule.profile = qobject_cast<QComboBox*>(m_table->cellWidget(row, kProfile))->currentText();
        if (!rule.program.isEmpty() && !rule.profile.isEmpty() &&
            rules.rules.size() < kMaxGameRules)
            rules.rules.append(rule);
    }
    rules.defaultProfile = m_default->currentData().toString();
    return rules;
}
