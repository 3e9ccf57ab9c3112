#pragma once
// The embedded browsers. Every browser control shows its pages through one shared profile:
// - its cookies are the request layer's cookie store (that of the network in force), bridged
//   both ways through the two stores' change notifications, so a login made in a browser is sent
//   by later requests made without a cookie jar, a cookie such a request received is seen by the
//   pages, and a site's cookies cleared on one side (a DNS console logout) are gone from the other;
// - its User-Agent is the engine's own (the crawler-identity browser poses as a crawler in a
//   profile of its own, so no other browser ever carries that identity);
// - it keeps nothing on disk and caches no responses, so every load asks the site again, as the
//   identity in force at that moment.
#include <QString>
#include <QVariant>

#include <functional>

class QWebEnginePage;
class QWebEngineProfile;
class QObject;
class QWebEngineView;
class QWidget;

namespace tessaly {

// The shared profile, made (and bridged to the cookie store) on first use. Making it
// starts the browser engine, which holds the window thread for a tenth to a quarter of a second.
QWebEngineProfile* browser_profile();

// Tells the shared profile that the cookie store in force may have changed (from any thread; the
// window services make it their network's cookie listener). Nothing happens before the profile
// exists.
void browser_cookies_may_have_changed();

// Makes the shared profile shortly after `window` has been painted for the first time, while
// the user is still looking at it, so that the first browser page or window shown later does not
// wait for the engine. Only the engine starts: no page, so no page process. The program calls it
// for its main window.
void start_browser_engine_after_first_paint(QWidget* window);

// A browser control named `name` showing `page` (made on browser_profile(); the view adopts it),
// or a plain page of the shared profile.
QWebEngineView* make_browser(QWidget* parent, const char* name, QWebEnginePage* page = nullptr);

// Runs the script in the page's current document, in a world of its own (the page's scripts
// neither see nor disturb it), and hands its result to `done`, exactly once and always later,
// from the event loop: an invalid QVariant when no result came within timeout_ms or there is no
// page. Once `context` is gone, `done` is not called.
void run_page_script(QWebEnginePage* page, const QString& script, int timeout_ms, QObject* context,
                     std::function<void(const QVariant&)> done);

}  // namespace tessaly
