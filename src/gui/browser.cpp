#include "gui/browser.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <atomic>
#include <memory>

#include "core/http/cookie_mirror.h"
#include "core/http/cookie_store.h"
#include "gui/controls.h"

namespace tessaly {
namespace {

StoredCookie from_browser(const QNetworkCookie& c) {
  StoredCookie s;
  QString domain = c.domain().toLower();
  s.include_subdomains = domain.startsWith(u'.');
  while (domain.startsWith(u'.')) domain.remove(0, 1);
  s.domain = domain.toStdString();
  s.path = c.path().isEmpty() ? std::string("/") : c.path().toStdString();
  s.secure = c.isSecure();
  s.http_only = c.isHttpOnly();
  s.expires = c.isSessionCookie() ? 0 : c.expirationDate().toSecsSinceEpoch();
  s.name = c.name().toStdString();
  s.value = c.value().toStdString();
  return s;
}

QNetworkCookie to_browser(const StoredCookie& s) {
  QNetworkCookie c(QByteArray::fromStdString(s.name), QByteArray::fromStdString(s.value));
  // No domain makes a host-only cookie of the origin's host; a dotted one covers sub-domains.
  if (s.include_subdomains) c.setDomain(QStringLiteral(".") + QString::fromUtf8(s.domain));
  c.setPath(QString::fromUtf8(s.path.empty() ? std::string("/") : s.path));
  c.setSecure(s.secure);
  c.setHttpOnly(s.http_only);
  if (s.expires > 0) c.setExpirationDate(QDateTime::fromSecsSinceEpoch(s.expires, Qt::UTC));
  return c;
}

// The address the browser takes the cookie as set from (a secure cookie needs a secure one).
QUrl origin_of(const StoredCookie& s) {
  return QUrl(QString::fromUtf8((s.secure ? "https://" : "http://") + s.domain +
                                (s.path.empty() ? std::string("/") : s.path)));
}

// Copies every change of either store into the other. The request layer's store (that of the
// network in force) reports changes from any thread without saying what changed; its reports are
// gathered into one comparison on the window thread. The mirror keeps a change applied from one
// side from bouncing back.
class CookieBridge : public QObject {
 public:
  CookieBridge(QWebEngineCookieStore* browser, QObject* parent) : QObject(parent), browser_(browser) {
    instance_.store(this);
    connect(browser_, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) {
      StoredCookie s = from_browser(c);
      if (mirror_.browser_added(s)) cookie_store_put(s);
    });
    connect(browser_, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) {
      StoredCookie s = from_browser(c);
      if (!mirror_.browser_removed(s)) return;
      s.expires = 1;  // an expiry in the past deletes it
      cookie_store_put(s);
    });
    sync_from_store();
  }

  ~CookieBridge() override { instance_.store(nullptr); }

  // The store in force may have changed (any thread): one comparison is queued for the window
  // thread. Nothing before the bridge exists.
  static void schedule_sync() {
    if (!instance_.load() || sync_pending_.exchange(true)) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
      sync_pending_ = false;
      return;
    }
    QMetaObject::invokeMethod(
        app,
        [] {
          sync_pending_ = false;
          if (CookieBridge* bridge = instance_.load()) bridge->sync_from_store();
        },
        Qt::QueuedConnection);
  }

  void sync_from_store() {
    CookieMirror::BrowserChanges changes = mirror_.store_changed(cookie_store_list());
    for (const StoredCookie& c : changes.remove) browser_->deleteCookie(to_browser(c), origin_of(c));
    for (const StoredCookie& c : changes.set) browser_->setCookie(to_browser(c), origin_of(c));
  }

 private:
  QWebEngineCookieStore* browser_;
  CookieMirror mirror_;
  static inline std::atomic<CookieBridge*> instance_{nullptr};  // set and cleared on the window thread
  static inline std::atomic<bool> sync_pending_{false};
};

}  // namespace

void browser_cookies_may_have_changed() { CookieBridge::schedule_sync(); }

QWebEngineProfile* browser_profile() {
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    // Off the record: cookies and everything else live in memory for as long as the program runs.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    new CookieBridge(profile->cookieStore(), profile);
  }
  return profile;
}

namespace {

// After the window's first paint, the program gets this long to settle (its first events, a
// click the user may already make) before the engine starts.
constexpr int kEngineStartDelayMs = 300;

class FirstPaintWatcher : public QObject {
 public:
  explicit FirstPaintWatcher(QWidget* window) : QObject(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QTimer::singleShot(kEngineStartDelayMs, parent(), [] { browser_profile(); });
      deleteLater();
    }
    return false;
  }
};

}  // namespace

void start_browser_engine_after_first_paint(QWidget* window) { new FirstPaintWatcher(window); }

QWebEngineView* make_browser(QWidget* parent, const char* name, QWebEnginePage* page) {
  // The first browser a window shows turns it into a GL window, which is made anew for it; a
  // window the program never placed would then be placed again by the window manager, as a new
  // window is (back to the middle of the screen). A window on screen keeps its place: it is
  // pinned where it stands, and the new window opens where the old one was.
  if (parent && parent->window()->isVisible()) parent->window()->move(parent->window()->pos());
  auto* view = new QWebEngineView(parent);
  view->setObjectName(QString::fromUtf8(name));
  if (!page) page = new QWebEnginePage(browser_profile(), view);
  page->setParent(view);
  view->setPage(page);
  return view;
}

void run_page_script(QWebEnginePage* page, const QString& script, int timeout_ms, QObject* context,
                     std::function<void(const QVariant&)> done) {
  // The first of the result and the time limit answers; the other finds the call answered.
  struct Call {
    std::function<void(const QVariant&)> done;
    QPointer<QObject> context;
    bool answered = false;
    void answer(const QVariant& value) {
      if (answered || !context) return;
      answered = true;
      done(value);
    }
  };
  auto call = std::make_shared<Call>(Call{std::move(done), context});
  QTimer::singleShot(page ? timeout_ms : 0, context, [call] { call->answer(QVariant()); });
  if (page)
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [call](const QVariant& value) { call->answer(value); });
}

}  // namespace tessaly
