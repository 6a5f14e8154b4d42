/*
 * Implements the per-window paint manager. It owns the control tree attached under its window,
 * passes notifications to registered notifiers and messages to filters, keeps per-control timers
 * as child QTimer objects, and caches fonts and images. File-scope statics hold the live managers,
 * the shared font table and a font generation counter. Each font table change bumps that counter,
 * so every manager rebuilds its font cache on its next GetFont. Static functions reach all live
 * managers through that list for DPI changes and retranslation. Init must supply the window before
 * AttachDialog, which refuses to attach without one.
 */
#include "uikit/CPaintManagerUI.h"

#include "uikit/CControlUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CResourceManager.h"

#include <QApplication>
#include <QDateTime>
#include <QPixmapCache>
#include <QTimer>

QString CPaintManagerUI::s_resourcePath;
int CPaintManagerUI::s_resourceType = 1;

namespace {

// Managers append themselves in the constructor and remove themselves in the destructor, so the
// list holds just the live ones.
QList<CPaintManagerUI*>& LiveManagers() {
    static QList<CPaintManagerUI*> managers;
    return managers;
}

// This table holds fonts added with shared = true and is visible to every manager. GetFont looks
// in a manager's own table first.
QHash<int, FontInfo>& SharedFonts() {
    static QHash<int, FontInfo> fonts;
    return fonts;
}

// Bumped whenever a font table changes: the managers' made fonts are made again.
unsigned g_fontGeneration = 0;

// A control's timer lives as its child, so it dies with the control. A killed one is
// only stopped: frame timers are killed and set again many times a second.
class ControlTimer : public QTimer {
public:
    // Precise: a coarse timer may fire 5 % off, 25 ms on a device's 500 ms first read.
    ControlTimer(CControlUI* control, UINT id) : QTimer(control), m_id(id) {
        setTimerType(Qt::PreciseTimer);
    }
    UINT Id() const { return m_id; }

private:
    UINT m_id;
};

// Frame timers are looked up many times a second: no list is built, and the timers,
// made after the control's own children, are looked for from the end.
ControlTimer* FindTimer(const CControlUI* control, UINT id) {
    const QObjectList& children = control->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        // Widget children are skipped before the dynamic_cast, so only non-widget objects are
        // cast.
        if ((*it)->isWidgetType())
            continue;
        auto* timer = dynamic_cast<ControlTimer*>(*it);
        // SetTimer reuses a found timer, so there is at most one timer per id per control.
        if (timer && timer->Id() == id)
            return timer;
    }
    return nullptr;
}

DWORD NowMs() {
    // The low 32 bits of epoch milliseconds wrap roughly every 49.7 days. A result of 0 would be
    // read by SendNotify as an unset timestamp.
    return static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFF);
}

} // namespace

CPaintManagerUI::CPaintManagerUI() {
    LiveManagers().append(this);
}

CPaintManagerUI::~CPaintManagerUI() {
    // The manager leaves the live list first, so SetAllDPI and RetranslateAll no longer reach it.
    // If the root is already gone, the QPointer is null and the delete does nothing.
    LiveManagers().removeAll(this);
    m_notifiers.clear();
    // The tree must not outlive the manager its controls point to.
    delete m_pRoot.data();
}

void CPaintManagerUI::Init(QWidget* hWnd, const QString& name) {
    m_hWnd = hWnd;
    m_name = name;
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    if (!root || !m_hWnd)
        return false;
    // The root becomes a child of the window and takes the window's current rect. It is shown only
    // if its own visible flag is set.
    m_pRoot = root;
    root->setParent(m_hWnd);
    root->SetManager(this, nullptr, true);
    root->setGeometry(m_hWnd->rect());
    if (root->IsVisible())
        root->show();
    return true;
}

void CPaintManagerUI::NeedUpdate() {
    if (m_pRoot)
        m_pRoot->NeedUpdate();
}

CControlUI* CPaintManagerUI::FindControl(const QString& name) const {
    if (!m_pRoot || name.isEmpty())
        return nullptr;
    // The root is checked by name separately because findChild searches only descendants. An empty
    // name never matches.
    if (m_pRoot->GetName() == name)
        return m_pRoot;
    return FindSubControlByName(m_pRoot, name);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const QString& name) const {
    if (!parent || name.isEmpty())
        return nullptr;
    // QObject::findChild matches objectName recursively. With duplicate names, only one of them is
    // reachable this way.
    return parent->findChild<CControlUI*>(name);
}

QList<CControlUI*> CPaintManagerUI::FindSubControlsByClass(CControlUI* parent,
                                                           const QString& className) const {
    QList<CControlUI*> found;
    if (!parent)
        return found;
    const auto all = parent->findChildren<CControlUI*>();
    for (CControlUI* c : all) {
        // Class names compare case-insensitively, so "option" matches Option. The parent itself is
        // never included.
        if (c->GetClass().compare(className, Qt::CaseInsensitive) == 0)
            found.append(c);
    }
    return found;
}

QList<COptionUI*> CPaintManagerUI::GetOptionGroup(const QString& group) const {
    QList<COptionUI*> found;
    if (!m_pRoot || group.isEmpty())
        return found;
    // Only descendants of the root are searched. An empty group name gives an empty list.
    const auto all = m_pRoot->findChildren<COptionUI*>();
    for (COptionUI* o : all) {
        if (o->GetGroup() == group)
            found.append(o);
    }
    return found;
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapse) {
    if (!control)
        return false;
    ControlTimer* timer = FindTimer(control, id);
    // Setting an existing id restarts that timer with the new interval instead of adding another
    // one. The timeout is connected only once, when the timer is made.
    if (!timer) {
        timer = new ControlTimer(control, id);
        // The control is the connection's context, so Qt drops the connection when the control is
        // destroyed.
        QObject::connect(timer, &QTimer::timeout, control, [control, id] { control->DoTimer(id); });
    }
    timer->start(static_cast<int>(elapse));
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
    if (!control)
        return false;
    ControlTimer* timer = FindTimer(control, id);
    if (!timer)
        return false;
    // This returns true only if the timer was running. The stopped timer is kept so SetTimer can
    // reuse it.
    const bool wasRunning = timer->isActive();
    timer->stop();
    return wasRunning;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
    if (!control)
        return;
    // Only direct children are searched, matching where SetTimer creates its timers.
    const auto timers = control->findChildren<ControlTimer*>(Qt::FindDirectChildrenOnly);
    for (ControlTimer* t : timers)
        KillTimer(control, t->Id());
}

bool CPaintManagerUI::HasTimer(CControlUI* control, UINT id) const {
    if (!control)
        return false;
    const ControlTimer* timer = FindTimer(control, id);
    // A killed timer still exists but is inactive, so HasTimer is false for it.
    return timer && timer->isActive();
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
    // A timestamp the caller set is kept. For async sends, the stamp is the time of queuing, not
    // of delivery.
    if (msg.dwTimestamp == 0)
        msg.dwTimestamp = NowMs();
    if (async) {
        // The message is delivered later from the event loop, with the manager as context. A
        // QPointer watches the sender: if the message had a sender that is destroyed by then, the
        // message is dropped. A message with no sender is still delivered.
        QPointer<CControlUI> sender = msg.pSender;
        QMetaObject::invokeMethod(
            this,
            [this, msg, sender]() mutable {
                if (!sender && msg.pSender)
                    return;
                SendNotify(msg, false);
            },
            Qt::QueuedConnection);
        return;
    }
    // A copy: a notifier may add or remove notifiers while handling.
    const QList<INotifyUI*> notifiers = m_notifiers;
    for (INotifyUI* n : notifiers) {
        // This check skips a notifier that an earlier one removed during this same dispatch. A
        // notifier added during the dispatch is not called for this message.
        if (m_notifiers.contains(n))
            n->Notify(msg);
    }
}

void CPaintManagerUI::SendNotify(CControlUI* control, const QString& type, WPARAM wParam,
                                 LPARAM lParam, bool async) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    if (m_hWnd) {
        // The mouse position is the cursor at send time, mapped into the window's coordinates. For
        // async sends, it is taken when the message is queued.
        const QPoint cursor = m_hWnd->mapFromGlobal(QCursor::pos());
        msg.ptMouseX = cursor.x();
        msg.ptMouseY = cursor.y();
    }
    SendNotify(msg, async);
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    // Null and duplicate notifiers are refused; notifiers are called in the order they were added.
    if (!notifier || m_notifiers.contains(notifier))
        return false;
    m_notifiers.append(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    return m_notifiers.removeAll(notifier) > 0;
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    if (!filter || m_filters.contains(filter))
        return false;
    m_filters.append(filter);
    return true;
}

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    return m_filters.removeAll(filter) > 0;
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Filters run in the order added, on a copy of the list. The first one that sets handled stops
    // the rest, and its return value becomes result. If none handles the message, result is left
    // untouched.
    const QList<IMessageFilterUI*> filters = m_filters;
    for (IMessageFilterUI* f : filters) {
        bool handled = false;
        const LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    return false;
}

bool CPaintManagerUI::SetDPI(int dpi) {
    // The old DPI is read before SetScale changes it. A refused DPI leaves everything as it was,
    // and an unchanged DPI returns true without any work.
    const int old = m_dpi.GetDPI();
    if (!m_dpi.SetScale(dpi))
        return false;
    if (old == dpi)
        return true;
    if (m_hWnd && m_hWnd->isWindow() && !m_hWnd->size().isEmpty())
        m_hWnd->resize(m_hWnd->size() * dpi / old);
    ResetDPIAssets();
    return true;
}

void CPaintManagerUI::SetAllDPI(int dpi) {
    // Managers that refuse the value keep their old scale.
    for (CPaintManagerUI* pm : LiveManagers())
        pm->SetDPI(dpi);
}

void CPaintManagerUI::ResetDPIAssets() {
    if (!m_pRoot)
        return;
    // The root is updated first, then every descendant, and a relayout follows.
    m_pRoot->OnDPIChanged();
    const auto all = m_pRoot->findChildren<CControlUI*>();
    for (CControlUI* c : all)
        c->OnDPIChanged();
    NeedUpdate();
}

void CPaintManagerUI::AddFont(int id, const QString& family, int size, bool bold, bool underline,
                              bool italic, bool shared) {
    // If an id is in both tables, GetFont uses the manager's own entry. Either kind of change
    // bumps the global generation, which empties every manager's font cache.
    const FontInfo info{family, size, bold, underline, italic};
    if (shared)
        SharedFonts().insert(id, info);
    else
        m_fonts.insert(id, info);
    ++g_fontGeneration;
}

void CPaintManagerUI::SetDefaultFont(const QString& family, int size, bool bold, bool underline,
                                     bool italic) {
    m_defaultFont = FontInfo{family, size, bold, underline, italic};
    m_hasDefaultFont = true;
    ++g_fontGeneration;
}

QFont CPaintManagerUI::MakeFont(const FontInfo& info) const {
    QFont font = QApplication::font();
    if (!info.family.isEmpty())
        font.setFamilies({info.family, QApplication::font().family()});
    // The size is scaled by this manager's DPI object and clamped to at least 1 px.
    font.setPixelSize(qMax(1, m_dpi.Scale(info.size)));
    font.setBold(info.bold);
    font.setUnderline(info.underline);
    font.setItalic(info.italic);
    return font;
}

QFont CPaintManagerUI::GetFont(int id) const {
    // Every control asks on every paint; a font is made once per table and scale.
    if (m_madeFontsGeneration != g_fontGeneration || m_madeFontsDpi != m_dpi.GetDPI()) {
        m_madeFonts.clear();
        m_madeFontsGeneration = g_fontGeneration;
        m_madeFontsDpi = m_dpi.GetDPI();
    }
    if (auto made = m_madeFonts.constFind(id); made != m_madeFonts.constEnd())
        return *made;
    QFont font;
    // The lookup order is own table, then shared table, then the default. The default is also
    // cached under an unknown id, so later SetDefaultFont calls reach it only through the
    // generation bump.
    if (auto it = m_fonts.constFind(id); it != m_fonts.constEnd())
        font = MakeFont(*it);
    else if (auto shared = SharedFonts().constFind(id); shared != SharedFonts().constEnd())
        font = MakeFont(*shared);
    else
        font = GetDefaultFont();
    m_madeFonts.insert(id, font);
    return font;
}

QFont CPaintManagerUI::GetDefaultFont() const {
    if (m_hasDefaultFont)
        return MakeFont(m_defaultFont);
    // Without SetDefaultFont, the default is the application font's family at 14 px for 96 DPI,
    // with no style.
    return MakeFont(FontInfo{});
}

void CPaintManagerUI::RemoveAllFonts() {
    m_fonts.clear();
    ++g_fontGeneration;
}

void CPaintManagerUI::RemoveAllSharedFonts() {
    SharedFonts().clear();
    ++g_fontGeneration;
}

QPixmap CPaintManagerUI::GetImage(const QString& name) {
    // The cache key is the resolved path, so names that resolve to one file share one pixmap. A
    // failed load is not cached: it returns a null pixmap and is tried again on the next call.
    const QString path = CResourceManager::GetInstance()->GetImagePath(name);
    if (path.isEmpty())
        return {};
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    if (pixmap.load(path))
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}

void CPaintManagerUI::ForgetImage(const QString& name) {
    // The same path key as GetImage is used, so the next GetImage loads the file again.
    const QString path = CResourceManager::GetInstance()->GetImagePath(name);
    if (!path.isEmpty())
        QPixmapCache::remove(path);
}

QString CPaintManagerUI::GetInstancePath() {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void CPaintManagerUI::SetResourcePath(const QString& path) {
    s_resourcePath = path;
    // A trailing slash is added so file names can be appended directly; an empty path stays empty.
    if (!s_resourcePath.isEmpty() && !s_resourcePath.endsWith(QLatin1Char('/')))
        s_resourcePath += QLatin1Char('/');
}

QString CPaintManagerUI::GetResourcePath() {
    return s_resourcePath;
}

int CPaintManagerUI::MessageLoop() {
    return QApplication::exec();
}

QList<CPaintManagerUI*> CPaintManagerUI::GetPaintManagers() {
    return LiveManagers();
}

void CPaintManagerUI::RetranslateAll() {
    for (CPaintManagerUI* pm : LiveManagers())
        pm->Retranslate();
}

void CPaintManagerUI::Retranslate() {
    if (!m_pRoot)
        return;
    // The root is retranslated first, then every descendant in findChildren order.
    m_pRoot->RetranslateText();
    const auto all = m_pRoot->findChildren<CControlUI*>();
    for (CControlUI* c : all)
        c->RetranslateText();
}
