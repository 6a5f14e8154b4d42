/*
 * Builds a throwaway skin on disk and a window subclass that records what the kit delivers to it,
 * for the UI kit tests. TestSkin writes the resource list, layouts and language files, points the
 * paint manager's resource path at the folder, then reloads the shared resource manager with
 * res.xml and English text; its destructor releases that manager again. RecordingWindow loads a
 * named layout, logs every notification, menu click and timer id, and can hand control creation to
 * a callback set by the test. A TestSkin should exist before a window asks for a skin name such as
 * XML_TEST.
 */
#pragma once

// A small skin in a temporary folder and a window that records what it is
// told, shared by the UI kit tests.

#include "uikit/CResourceManager.h"
#include "uikit/UiTestDriver.h"
#include "uikit/WindowImplBase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace uikit_test {

// Covers many control classes in one layout; texts marked resourcetext are keys looked up in the
// language files, and the Include pulls in kPartLayout through its XML_PART entry in res.xml.
inline const char* kEveryClassLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="480,360" caption="0,0,0,30">
  <Font id="0" size="15" default="true"/>
  <Font id="3" size="30" bold="true"/>
  <VerticalLayout name="root">
    <HorizontalLayout name="row" height="40" childpadding="4">
      <Button name="btn" text="button_text" resourcetext="true" width="80" userdata="u1" tooltip="tip"/>
      <Option name="opt_a" group="g" text="A" bindtablayoutname="tabs" bindtabindex="1"/>
      <Option name="opt_b" group="g" text="B" selected="true"/>
      <CheckBox name="check" text="C"/>
      <Label name="label" text="hello" menu="true" font="3"/>
      <Control name="spacer" visible="false"/>
    </HorizontalLayout>
    <HorizontalLayout name="row2" height="40">
      <Slider name="slider" min="0" max="100" value="10"/>
      <Edit name="edit" numberonly="true" minnum="10" maxnum="50" maxchar="4"/>
      <Combo name="combo">
        <ListLabelElement text="item_one" resourcetext="true" userdata="1"/>
        <ListLabelElement text="two" userdata="2"/>
      </Combo>
      <Progress name="progress" value="30" forecolor="#FF3399FF"/>
    </HorizontalLayout>
    <TabLayout name="tabs" height="60">
      <Container name="page0"><Label name="p0label" text="page 0"/></Container>
      <VerticalLayout name="page1"><RichEdit name="rich"/></VerticalLayout>
    </TabLayout>
    <List name="list" height="100" itemselectedbkcolor="#FF224466">
      <ListLabelElement name="li0" text="row 0"/>
      <ListContainerElement name="li1"><Label name="li1label" text="row 1"/></ListContainerElement>
    </List>
    <ColorPalette name="palette" height="60"/>
    <Include source="XML_PART"/>
  </VerticalLayout>
</Window>
)";

inline const char* kPartLayout =
    R"(<HorizontalLayout name="part" height="30"><Button name="included_btn" text="inc"/></HorizontalLayout>)";

// Maps layout names to files relative to the resource path; each path matches one that the
// TestSkin constructor writes.
inline const char* kResList = R"(<?xml version="1.0" encoding="UTF-8"?>
<Res>
  <Layout name="XML_TEST" file="XML/every.xml"/>
  <Layout name="XML_PART" file="XML/part.xml"/>
  <Layout name="XML_MENU" file="XML/menu.xml"/>
</Res>
)";

// The "more" element nests deep_item one level down; only menu_exit has an entry in kLanEn.
inline const char* kMenuLayout = R"(<Menu>
  <MenuElement name="about_menu" text="menu_about"/>
  <Separator/>
  <MenuElement name="more" text="more"><MenuElement name="deep_item" text="deep"/></MenuElement>
  <MenuElement name="exit" text="menu_exit"/>
</Menu>
)";

inline const char* kLanEn = R"(<?xml version="1.0" encoding="UTF-8"?>
<Language>
  <Text key="button_text">Hello</Text>
  <Text key="item_one">One</Text>
  <Text key="menu_exit">Exit</Text>
</Language>
)";

inline const char* kLanEnExtra = R"(<?xml version="1.0" encoding="UTF-8"?>
<Language><Text key="extra_key">Extra</Text></Language>
)";

// Lacks menu_exit and extra_key, so switching to it leaves those keys without a Chinese entry
// here.
inline const char* kLanCn = R"(<?xml version="1.0" encoding="UTF-8"?>
<Language>
  <Text key="button_text">你好</Text>
  <Text key="item_one">一</Text>
</Language>
)";

// Writes the skin into a temporary folder and points the kit at it.
class TestSkin {
public:
    TestSkin() {
        Write("res.xml", kResList);
        Write("XML/every.xml", kEveryClassLayout);
        Write("XML/part.xml", kPartLayout);
        Write("XML/menu.xml", kMenuLayout);
        Write("language/lan_en.xml", kLanEn);
        Write("language/lan_en_extra.xml", kLanEnExtra);
        Write("language/lan_cn.xml", kLanCn);
        CPaintManagerUI::SetResourcePath(m_dir.path());
        // The resource manager is reached through GetInstance, so releasing first drops whatever
        // an earlier test loaded before this skin is read.
        CResourceManager::GetInstance()->Release();
        CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
        CResourceManager::GetInstance()->LoadLanguage(QStringLiteral("lan_en.xml"));
    }
    ~TestSkin() { CResourceManager::GetInstance()->Release(); }

    void Write(const QString& relative, const QByteArray& text) {
        const QString path = m_dir.filePath(relative);
        // Creates subfolders such as XML and language, which QFile::open would not make.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // ASSERT_TRUE only returns from Write on failure, so the constructor still goes on to load
        // the remaining files.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString Path() const { return m_dir.path(); }

private:
    // Destroyed after the destructor body runs, so the resource manager is released before the
    // folder is removed.
    QTemporaryDir m_dir;
};

struct Seen {
    QString type;
    QString sender;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Records notifications and custom messages; answers message 0x500 with 42.
class RecordingWindow : public WindowImplBase {
public:
    explicit RecordingWindow(QString skin = QStringLiteral("XML_TEST")) : m_skin(std::move(skin)) {}

    QString GetWindowClassName() const override { return QStringLiteral("TestWnd"); }
    QString GetSkinFile() override { return m_skin; }
    CControlUI* CreateControl(const QString& className) override {
        // With no callback set, returns nullptr for every class name.
        return createControl ? createControl(className) : nullptr;
    }
    void Notify(TNotifyUI& msg) override {
        // An empty sender name stands for a notification without a sender; it is recorded before
        // the base class handles it.
        seen.push_back(
            {msg.sType, msg.pSender ? msg.pSender->GetName() : QString(), msg.wParam, msg.lParam});
        WindowImplBase::Notify(msg);
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        if (uMsg == WM_MENUCLICK) {
            // The wParam of a menu click carries a MenuCmd pointer; only its name is kept.
            menuItems.push_back(reinterpret_cast<MenuCmd*>(wParam)->szName);
            bHandled = true;
            return 0;
        }
        if (uMsg == 0x500) {
            // Lets a test that posts 0x500 from another thread check that it was handled on the
            // application's main thread.
            handledOnUiThread = QThread::currentThread() == qApp->thread();
            lastParams = {wParam, lParam};
            bHandled = true;
            return 42;
        }
        // Timer ids are logged, but bHandled stays false so the message still goes on to default
        // handling.
        if (uMsg == WM_TIMER)
            windowTimers.push_back(wParam);
        bHandled = false;
        return 0;
    }

    CPaintManagerUI& Manager() { return m_pm; }
    UiTestDriver Driver() { return UiTestDriver(&m_pm); }
    // Both type and sender name must match exactly; passing an empty sender finds notifications
    // that had no sender.
    bool Saw(const QString& type, const QString& sender) const {
        for (const Seen& s : seen) {
            if (s.type == type && s.sender == sender)
                return true;
        }
        return false;
    }
    // Every notification except the window's own ("windowinit", "windowsize").
    std::vector<Seen> UserNotifications() const {
        std::vector<Seen> out;
        for (const Seen& s : seen) {
            if (s.type != QLatin1String("windowinit") && s.type != QLatin1String("windowsize"))
                out.push_back(s);
        }
        return out;
    }

    std::vector<Seen> seen;
    std::vector<QString> menuItems;
    std::vector<WPARAM> windowTimers;
    std::function<CControlUI*(const QString&)> createControl;
    bool handledOnUiThread = false;
    std::pair<WPARAM, LPARAM> lastParams{0, 0};

private:
    QString m_skin;
};

} // namespace uikit_test
