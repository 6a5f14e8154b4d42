// The profile panel built from the shipped layout: its list file, the names of new,
// copied, imported and renamed profiles, the 50-profile limit, import refusals, reset,
// export, function tabs per device kind and folding.

#include "support/CustomControlTestHost.h"
#include "support/ProgramControls.h"

#include "dialogs/CMsgWnd.h"
#include "profile/JsonFile.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/SubLayoutFactory.h"
#include "uikit/CComboUI.h"
#include "uikit/CControlFactory.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CResourceManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSkinDir = QStringLiteral(TIVREL_SOURCE_DIR "/skin/");

// A page that names the panel by class, as device page layouts do.
const char* const kPageLayout = R"(
<VerticalLayout name="page">
  <DeviceProfileUI />
  <Control />
</VerticalLayout>)";

struct Entry {
    const char* name;
    const char* id;
};

class DeviceProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        CPaintManagerUI::SetResourcePath(kSkinDir);
        CResourceManager* res = CResourceManager::GetInstance();
        res->Release();
        ASSERT_TRUE(res->LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(res->LoadLanguage(QStringLiteral("lan_en.xml")));
        RegisterProgramControls(); // the families bring their function tabs
        CDeviceProfileUI::SetMessageFunction(
            [this](QWidget*, const QString& text, bool resourceText, int layout) {
                messages.append(text);
                EXPECT_TRUE(resourceText);
                EXPECT_EQ(layout, MSG_BUTTONS_NOTICE);
                return MSG_RESULT_CONFIRM;
            });

        folder = data.filePath(QStringLiteral("mouse/"));
        ASSERT_TRUE(QDir().mkpath(folder));
        factory = data.filePath(QStringLiteral("mouse.Json"));
        Json::Value f(Json::objectValue);
        f["profilename"] = "Factory";
        f["profileUUID"] = "factory";
        f["Device"][0]["LightInfo"]["Red"] = 9;
        ASSERT_TRUE(WriteJsonFile(factory, f));

        SubLayoutFactory panels(&host.manager);
        CDialogBuilder builder;
        CControlUI* root =
            builder.CreateFromString(QString::fromLatin1(kPageLayout), &panels, &host.manager);
        ASSERT_NE(root, nullptr);
        host.window.resize(720, 240);
        host.Attach(root);
        panel = host.manager.FindControlAs<CDeviceProfileUI>(QStringLiteral("DeviceProfileItem"));
        ASSERT_NE(panel, nullptr);
        panel->SetFolders(folder, factory);
        panel->SetDeviceKind(DEVICE_KIND_MOUSE);
    }

    void TearDown() override {
        CDeviceProfileUI::SetMessageFunction({});
        CResourceManager::GetInstance()->Release();
    }

    QString ListPath() const { return folder + QStringLiteral("ProfileList.ini"); }
    QString FileOf(const QString& id) const { return folder + id + QStringLiteral(".Json"); }

    // Writes a list and one profile file per entry (its "Device" section marks it).
    void WriteList(const std::vector<Entry>& entries, int selected) {
        Json::Value list(Json::objectValue);
        list["profilelist"] = Json::Value(Json::arrayValue);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Json::Value e(Json::objectValue);
            e["profilename"] = entries[i].name;
            e["profileUUID"] = entries[i].id;
            e["profileislink"] = 0;
            e["profilelinkmame"] = "";
            list["profilelist"].append(e);
            Json::Value profile(Json::objectValue);
            profile["profilename"] = entries[i].name;
            profile["profileUUID"] = entries[i].id;
            profile["Device"][0]["LightInfo"]["Red"] = static_cast<int>(100 + i);
            ASSERT_TRUE(WriteJsonFile(FileOf(QString::fromLatin1(entries[i].id)), profile));
        }
        list["profileselect"] = selected;
        ASSERT_TRUE(WriteJsonFile(ListPath(), list));
    }

    Json::Value StoredList() const { return ReadJsonFile(ListPath()); }
    QString StoredName(int i) const {
        return JsonText(StoredList()["profilelist"][i]["profilename"]);
    }
    QString StoredId(int i) const {
        return JsonText(StoredList()["profilelist"][i]["profileUUID"]);
    }
    int StoredSelection() const { return StoredList()["profileselect"].asInt(); }
    Json::Value ProfileFile(int i) const { return ReadJsonFile(FileOf(StoredId(i))); }

    CComboUI* Combo() {
        return host.manager.FindControlAs<CComboUI>(QStringLiteral("device_profile_combo"));
    }
    QString NameEdit() {
        return host.manager.FindControlAs<CEditUI>(QStringLiteral("device_profile_name_edit"))
            ->GetText();
    }

    // A file to import; content as given.
    QString ImportFile(const QString& name, const QByteArray& content) {
        const QString path = data.filePath(QStringLiteral("import/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    QTemporaryDir data;
    QString folder;
    QString factory;
    CustomControlTestHost host{QSize(720, 240)};
    CDeviceProfileUI* panel = nullptr;
    QStringList messages;
};

TEST_F(DeviceProfileTest, MissingEmptyOrBrokenListIsRebuiltWithProfile1) {
    const struct {
        const char* what;
        QByteArray content; // null: no file
    } cases[] = {
        {"missing", QByteArray()},
        {"empty profilelist", QByteArray(R"({"profilelist": [], "profileselect": 3})")},
        {"broken", QByteArray("{\"profilelist\": [")},
    };
    for (const auto& c : cases) {
        QFile::remove(ListPath());
        if (!c.content.isNull()) {
            QFile f(ListPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        panel->LoadList();
        EXPECT_EQ(panel->ProfileNames(), QStringList{QStringLiteral("Profile1")}) << c.what;
        EXPECT_EQ(panel->SelectedIndex(), 0) << c.what;
        EXPECT_EQ(NameEdit(), QStringLiteral("Profile1")) << c.what;
        EXPECT_EQ(panel->ProfileCount(), 1) << c.what;
        EXPECT_EQ(panel->SelectedId(), StoredId(0)) << c.what;
        EXPECT_FALSE(panel->SelectedId().isEmpty()) << c.what;
        const Json::Value profile = ProfileFile(0);
        EXPECT_EQ(JsonText(profile["profilename"]), QStringLiteral("Profile1")) << c.what;
        EXPECT_EQ(JsonText(profile["profileUUID"]), panel->SelectedId()) << c.what;
        EXPECT_EQ(profile["Device"][0]["LightInfo"]["Red"].asInt(), 9) << c.what;
        EXPECT_EQ(panel->ProfilePath(0), FileOf(panel->SelectedId())) << c.what;
    }
}

TEST_F(DeviceProfileTest, LoadShowsStoredSelectionQuietlyAndSelectingStoresIt) {
    WriteList({{"one", "id_1"}, {"two", "id_2"}, {"three", "id_3"}}, 2);
    host.Clear();
    panel->LoadList();
    EXPECT_EQ(panel->ProfileNames(),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Combo()->GetItemAt(i)->GetFixedHeight(), CDeviceProfileUI::kItemHeight);
        EXPECT_EQ(Combo()->GetItemAt(i)->GetUserData(), panel->ProfileNames()[i]);
    }
    EXPECT_EQ(panel->SelectedIndex(), 2);
    EXPECT_EQ(panel->SelectedId(), QStringLiteral("id_3"));
    EXPECT_EQ(NameEdit(), QStringLiteral("three"));
    EXPECT_FALSE(host.types.contains(QStringLiteral("itemselect")));

    panel->SelectProfile(0, true);
    EXPECT_EQ(host.TypesFrom(Combo()), QStringList{QStringLiteral("itemselect")});
    EXPECT_EQ(StoredSelection(), 0);
    EXPECT_EQ(panel->SelectedId(), QStringLiteral("id_1"));
    EXPECT_EQ(NameEdit(), QStringLiteral("one"));

    panel->SelectProfile(7, false); // outside the list: nothing changes
    EXPECT_EQ(panel->SelectedIndex(), 0);
    EXPECT_EQ(StoredSelection(), 0);
}

TEST_F(DeviceProfileTest, AddTakesFirstFreeNameIgnoringCaseAndSelectsIt) {
    WriteList({{"profile1", "id_1"}, {"Profile2", "id_2"}}, 0);
    panel->LoadList();
    ASSERT_TRUE(panel->AddProfile());
    EXPECT_EQ(panel->ProfileNames().last(), QStringLiteral("profile3"));
    EXPECT_EQ(panel->ProfileCount(), 3);
    EXPECT_EQ(panel->SelectedIndex(), 2);
    EXPECT_EQ(StoredSelection(), 2);
    EXPECT_EQ(panel->SelectedId(), StoredId(2));
    EXPECT_EQ(NameEdit(), QStringLiteral("profile3"));
    const Json::Value entry = StoredList()["profilelist"][2];
    EXPECT_EQ(entry["profileislink"].asInt(), 0);
    EXPECT_EQ(entry["profilelinkmame"].asString(), "");
    const Json::Value profile = ProfileFile(2);
    EXPECT_EQ(JsonText(profile["profilename"]), QStringLiteral("profile3"));
    EXPECT_EQ(JsonText(profile["profileUUID"]), StoredId(2));
    EXPECT_EQ(profile["Device"][0]["LightInfo"]["Red"].asInt(), 9); // the factory profile
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DeviceProfileTest, CopyAppendsCopyUntilFreeAndKeepsSelection) {
    WriteList({{"A", "id_a"}, {"A copy", "id_b"}}, 0);
    panel->LoadList();
    ASSERT_TRUE(panel->CopyProfile());
    EXPECT_EQ(panel->ProfileNames().last(), QStringLiteral("A copy copy"));
    EXPECT_EQ(panel->SelectedIndex(), 0);
    EXPECT_EQ(StoredSelection(), 0);
    const Json::Value copy = ProfileFile(2);
    EXPECT_EQ(JsonText(copy["profilename"]), QStringLiteral("A copy copy"));
    EXPECT_EQ(JsonText(copy["profileUUID"]), StoredId(2));
    EXPECT_NE(StoredId(2), QStringLiteral("id_a"));
    EXPECT_EQ(copy["Device"][0]["LightInfo"]["Red"].asInt(), 100); // A's content
}

TEST_F(DeviceProfileTest, ImportingOneFileThriceChainsSuffixes) {
    WriteList({{"mine", "id_1"}}, 0);
    panel->LoadList();
    const QString path = ImportFile(
        QStringLiteral("x.json"),
        R"({"profilename": "theirs", "profileUUID": "../../evil", "Device": [{"LightInfo": {"Red": 77}}]})");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(panel->ImportProfile(path), CDeviceProfileUI::ImportResult::Imported) << i;
    EXPECT_EQ(panel->ProfileNames(),
              (QStringList{QStringLiteral("mine"), QStringLiteral("x"), QStringLiteral("x(1)"),
                           QStringLiteral("x(1)(2)")}));
    EXPECT_EQ(panel->SelectedIndex(), 0);
    EXPECT_EQ(StoredSelection(), 0);
    const Json::Value imported = ProfileFile(3);
    EXPECT_EQ(JsonText(imported["profilename"]), QStringLiteral("x(1)(2)"));
    EXPECT_EQ(JsonText(imported["profileUUID"]), StoredId(3));
    EXPECT_EQ(imported["Device"][0]["LightInfo"]["Red"].asInt(), 77);
    EXPECT_FALSE(QFile::exists(data.filePath(QStringLiteral("../evil.Json"))));
}

TEST_F(DeviceProfileTest, ImportRefusesWhatIsNotAProfile) {
    WriteList({{"mine", "id_1"}}, 0);
    panel->LoadList();
    QByteArray big = R"({"profilename": "p", "profileUUID": "u", "pad": ")";
    big.append(QByteArray(CDeviceProfileUI::kMaxImportBytes, 'a'));
    big.append("\"}");
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"not JSON", ImportFile(QStringLiteral("a.json"), "profilename profileUUID")},
        {"array", ImportFile(QStringLiteral("b.json"), R"([{"profilename": "p"}])")},
        {"no profileUUID", ImportFile(QStringLiteral("c.json"), R"({"profilename": "p"})")},
        {"no profilename", ImportFile(QStringLiteral("d.json"), R"({"profileUUID": "u"})")},
        {"empty file", ImportFile(QStringLiteral("e.json"), "")},
        {"too big", ImportFile(QStringLiteral("f.json"), big)},
        {"missing", data.filePath(QStringLiteral("nothing.json"))},
        {"endless device", QStringLiteral("/dev/zero")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(panel->ImportProfile(c.path), CDeviceProfileUI::ImportResult::Refused) << c.what;
        EXPECT_EQ(panel->ProfileNames(), QStringList{QStringLiteral("mine")}) << c.what;
    }
    EXPECT_EQ(panel->ProfileCount(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2); // the list and one profile
}

TEST_F(DeviceProfileTest, FiftyProfilesAtMostForAddCopyAndImport) {
    std::vector<std::string> ids;
    for (int i = 0; i < 50; ++i)
        ids.push_back("id_" + std::to_string(i));
    std::vector<Entry> entries;
    for (const std::string& id : ids)
        entries.push_back({id.c_str(), id.c_str()});
    WriteList(entries, 0);
    panel->LoadList();
    const QString path =
        ImportFile(QStringLiteral("x.json"), R"({"profilename": "", "profileUUID": ""})");

    EXPECT_FALSE(panel->AddProfile());
    EXPECT_FALSE(panel->CopyProfile());
    EXPECT_EQ(panel->ImportProfile(path), CDeviceProfileUI::ImportResult::TooMany);
    EXPECT_EQ(messages, QStringList(3, QStringLiteral("message_text_32")));
    EXPECT_EQ(panel->ProfileCount(), 50);
    EXPECT_EQ(Combo()->GetCount(), 50);

    // One less and the next one fits.
    panel->SelectProfile(49, false);
    ASSERT_TRUE(panel->DeleteProfile());
    EXPECT_TRUE(panel->AddProfile());
    EXPECT_EQ(panel->ProfileCount(), 50);
}

TEST_F(DeviceProfileTest, DeleteSelectsThePreviousAndKeepsTheLast) {
    WriteList({{"a", "id_a"}, {"b", "id_b"}, {"c", "id_c"}}, 2);
    panel->LoadList();
    const struct {
        int select;
        QStringList left;
        int selected;
        const char* gone;
    } steps[] = {
        {2, {QStringLiteral("a"), QStringLiteral("b")}, 1, "id_c"},
        {0, {QStringLiteral("b")}, 0, "id_a"},
    };
    for (const auto& s : steps) {
        panel->SelectProfile(s.select, false);
        ASSERT_TRUE(panel->DeleteProfile()) << s.gone;
        EXPECT_EQ(panel->ProfileNames(), s.left) << s.gone;
        EXPECT_EQ(panel->SelectedIndex(), s.selected) << s.gone;
        EXPECT_EQ(StoredSelection(), s.selected) << s.gone;
        EXPECT_EQ(NameEdit(), s.left[s.selected]) << s.gone;
        EXPECT_FALSE(QFile::exists(FileOf(QString::fromLatin1(s.gone)))) << s.gone;
    }
    EXPECT_FALSE(panel->DeleteProfile()); // the last profile stays, silently
    EXPECT_EQ(panel->ProfileNames(), QStringList{QStringLiteral("b")});
    EXPECT_TRUE(QFile::exists(FileOf(QStringLiteral("id_b"))));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DeviceProfileTest, RenameTrimsRefusesBlanksAndTakenNames) {
    WriteList({{"one", "id_1"}, {"Two", "id_2"}}, 0);
    panel->LoadList();
    const struct {
        QString name;
        int result;
        QString shown; // the selected profile's name afterwards
    } cases[] = {
        {QStringLiteral("   "), CDeviceProfileUI::kRenameEmpty, QStringLiteral("one")},
        {QStringLiteral("two"), CDeviceProfileUI::kRenameTaken, QStringLiteral("one")},
        {QStringLiteral("one"), CDeviceProfileUI::kRenamed, QStringLiteral("one")},
        {QStringLiteral("ONE"), CDeviceProfileUI::kRenamed, QStringLiteral("ONE")},
        {QStringLiteral("  Fast aim  "), CDeviceProfileUI::kRenamed, QStringLiteral("Fast aim")},
    };
    for (const auto& c : cases) {
        panel->SetNameEditText(c.name);
        EXPECT_EQ(panel->RenameProfile(c.name), c.result) << c.name.toStdString();
        EXPECT_EQ(panel->ProfileNames()[0], c.shown) << c.name.toStdString();
        EXPECT_EQ(StoredName(0), c.shown) << c.name.toStdString();
        EXPECT_EQ(JsonText(ProfileFile(0)["profilename"]), c.shown) << c.name.toStdString();
        EXPECT_EQ(Combo()->GetItemAt(0)->GetUserData(), c.shown) << c.name.toStdString();
        if (c.result == CDeviceProfileUI::kRenamed) {
            EXPECT_EQ(NameEdit(), c.shown) << c.name.toStdString();
        }
    }
    EXPECT_EQ(StoredName(1), QStringLiteral("Two"));
    EXPECT_EQ(ProfileFile(0)["Device"][0]["LightInfo"]["Red"].asInt(), 100); // content kept
}

TEST_F(DeviceProfileTest, ExportWritesTheSelectedFileAndResetRestoresTheFactoryOne) {
    WriteList({{"a", "id_a"}, {"b", "id_b"}}, 1);
    panel->LoadList();
    const QString out = data.filePath(QStringLiteral("out.json"));
    ASSERT_TRUE(panel->ExportProfile(out));
    EXPECT_EQ(ReadJsonFile(out), ReadJsonFile(FileOf(QStringLiteral("id_b"))));

    ASSERT_TRUE(panel->ResetProfile());
    const Json::Value reset = ReadJsonFile(FileOf(QStringLiteral("id_b")));
    EXPECT_EQ(JsonText(reset["profilename"]), QStringLiteral("b"));
    EXPECT_EQ(JsonText(reset["profileUUID"]), QStringLiteral("id_b"));
    EXPECT_EQ(reset["Device"][0]["LightInfo"]["Red"].asInt(), 9);
    EXPECT_EQ(ReadJsonFile(FileOf(QStringLiteral("id_a")))["Device"][0]["LightInfo"]["Red"].asInt(),
              100);

    // A profile file that cannot be read is not exported as "null".
    QFile::remove(FileOf(QStringLiteral("id_b")));
    EXPECT_FALSE(panel->ExportProfile(data.filePath(QStringLiteral("out2.json"))));
    EXPECT_FALSE(QFile::exists(data.filePath(QStringLiteral("out2.json"))));
}

TEST_F(DeviceProfileTest, HeadsetResetKeepsTheUsersEqualiserPresets) {
    WriteList({{"a", "id_a"}}, 0);
    Json::Value profile = ReadJsonFile(FileOf(QStringLiteral("id_a")));
    profile["Device"][0]["CustomEQNameInfo"][0]["Name"] = "Bass";
    profile["Device"][0]["CustomEQHzValueInfo"][0][0]["value"] = 5;
    ASSERT_TRUE(WriteJsonFile(FileOf(QStringLiteral("id_a")), profile));
    panel->SetDeviceKind(DEVICE_KIND_HEADSET);
    panel->LoadList();
    ASSERT_TRUE(panel->ResetProfile());
    const Json::Value reset = ReadJsonFile(FileOf(QStringLiteral("id_a")));
    EXPECT_EQ(reset["Device"][0]["LightInfo"]["Red"].asInt(), 9);
    EXPECT_EQ(reset["Device"][0]["CustomEQNameInfo"][0]["Name"].asString(), "Bass");
    EXPECT_EQ(reset["Device"][0]["CustomEQHzValueInfo"][0][0]["value"].asInt(), 5);
}

TEST_F(DeviceProfileTest, FunctionTabsFollowTheDeviceKind) {
    // Enabled state of tabs 1-9 after loading the list; the layout starts with the
    // headset tabs and the screen tab off.
    const struct {
        DeviceKind kind;
        std::array<bool, 9> enabled;
    } cases[] = {
        {1, {true, true, true, true, false, false, false, false, false}},
        {2, {true, true, true, true, true, false, false, false, false}},
        {3, {true, false, false, false, false, false, false, false, false}},
        {4, {true, false, false, true, false, false, false, false, false}},
        // The headset has no virtual 7.1 panel: its tab stays off.
        {7, {true, false, false, false, false, true, true, false, false}},
    };
    for (const auto& c : cases) {
        CustomControlTestHost fresh{QSize(720, 240)};
        SubLayoutFactory panels(&fresh.manager);
        CDialogBuilder builder;
        CControlUI* root =
            builder.CreateFromString(QString::fromLatin1(kPageLayout), &panels, &fresh.manager);
        ASSERT_NE(root, nullptr);
        fresh.Attach(root);
        auto* p =
            fresh.manager.FindControlAs<CDeviceProfileUI>(QStringLiteral("DeviceProfileItem"));
        ASSERT_NE(p, nullptr);
        p->SetFolders(folder, factory);
        p->SetDeviceKind(c.kind);
        p->LoadList();
        for (int n = 1; n <= 9; ++n) {
            ASSERT_NE(p->FunctionTab(n), nullptr) << n;
            EXPECT_EQ(p->FunctionTab(n)->IsEnabled(), c.enabled[n - 1]) << c.kind << " tab " << n;
            EXPECT_EQ(p->FunctionTab(n)->IsVisible(), c.enabled[n - 1]) << c.kind << " tab " << n;
        }
    }
}

TEST_F(DeviceProfileTest, OneFunctionTabIsSelectedQuietly) {
    panel->LoadList();
    host.Clear();
    for (const int n : {1, 3, 9, 0, 10}) {
        panel->SelectFunctionTab(n);
        for (int i = 1; i <= 9; ++i)
            EXPECT_EQ(panel->FunctionTab(i)->IsSelected(), i == n) << n << " tab " << i;
        EXPECT_EQ(panel->SelectedFunctionTab(), n >= 1 && n <= 9 ? n : 0);
    }
    EXPECT_TRUE(host.types.isEmpty());
}

TEST_F(DeviceProfileTest, FoldingHidesTheMenuAndMenuCanBeDisabled) {
    panel->LoadList();
    CControlUI* menu = host.manager.FindControl(QStringLiteral("profile_menu_layout"));
    ASSERT_NE(menu, nullptr);
    const int height = panel->GetFixedHeight();
    panel->ToggleFolded();
    EXPECT_TRUE(panel->IsFolded());
    EXPECT_FALSE(menu->IsVisible());
    EXPECT_LT(panel->GetFixedHeight(), height);
    panel->ToggleFolded();
    EXPECT_FALSE(panel->IsFolded());
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_EQ(panel->GetFixedHeight(), height);

    EXPECT_TRUE(panel->IsProfileMenuEnabled());
    panel->SetProfileMenuEnabled(false);
    EXPECT_FALSE(panel->IsProfileMenuEnabled());
    EXPECT_FALSE(host.manager.FindControl(QStringLiteral("device_add_btn"))->isEnabled());
}

TEST_F(DeviceProfileTest, ListChangedBehindThePanelIsFollowed) {
    WriteList({{"a", "id_a"}}, 0);
    panel->LoadList();
    // Another page of the family added a profile.
    WriteList({{"a", "id_a"}, {"profile1", "id_b"}}, 0);
    ASSERT_TRUE(panel->AddProfile());
    EXPECT_EQ(panel->ProfileNames(), (QStringList{QStringLiteral("a"), QStringLiteral("profile1"),
                                                  QStringLiteral("profile2")}));
    EXPECT_EQ(panel->SelectedIndex(), 2);
    EXPECT_EQ(StoredName(2), QStringLiteral("profile2"));
}

} // namespace
