#include "gui/window_services.h"

#include "gui/browser.h"

namespace tessaly {

WindowServices::WindowServices(std::string program_folder) : CoreServices(std::move(program_folder)) {
  // The embedded browsers' cookies follow the store of the network in force.
  network().set_cookie_listener(browser_cookies_may_have_changed);
}

WindowServices::~WindowServices() = default;

WindowServices* window_services() { return dynamic_cast<WindowServices*>(&services_in_force()); }

}  // namespace tessaly
