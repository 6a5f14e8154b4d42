#pragma once

// The fire-key panel of the mouse page ("ShootControlItem"): four sets of 30 shots, each
// a click followed by a horizontal and a vertical move and a pause. Every edit is saved
// at once into the set's file in the device data folder; the mouse gets the four sets
// when the user saves. The panel keeps the files; the page sends them.

#include "macro/FireKeySets.h"
#include "uikit/CHorizontalLayoutUI.h"

#include <QString>

class CEditUI;
class COptionUI;

class CShootControlUI : public CHorizontalLayoutUI {
    Q_OBJECT
public:
    static constexpr int kSetCount = kFireKeySetCount;
    static constexpr int kShotCount = kShotsPerSet;

    explicit CShootControlUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("ShootControl"); }

    void SetDeviceFolder(const QString& folder) { m_folder = folder; }
    void SetDefaultFolder(const QString& folder) { m_defaultFolder = folder; }
    // A set file that is missing or not a set gets its factory copy.
    void Load();
    bool IsLoaded() const { return m_loaded; }

    void SelectGun(int set);
    void SelectBullet(int shot);
    int CurrentGun() const { return m_set; }
    int CurrentBullet() const { return m_shot; }
    // The current shot into the controls.
    void ShowBullet();
    // The controls into the current shot's six events (moves limited to a byte, the
    // pause to 16 bits, the edits showing what was kept).
    bool SaveBullet();
    // The factory copy over the set's file.
    bool ResetGun(int set);
    enum class ImportResult { Imported, NotASet, Failed };
    // A set file over the current set, when it is one.
    ImportResult ImportGun(const QString& path);
    bool ExportGun(const QString& path) const;
    // The direction checks' texts follow their state.
    void UpdateXText();
    void UpdateYText();

    QString SetPath(int set) const { return FireKeySetPath(m_folder, set); }

private:
    template <class T> T* Find(const QString& name) const;
    int TakeNumber(const char* edit, int max);
    void ShowPattern(int set, const QList<FireKeyShot>& shots);

    QString m_folder;
    QString m_defaultFolder;
    int m_set = 0;
    int m_shot = -1;
    bool m_loaded = false;
};
