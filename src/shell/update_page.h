#pragma once
// The address of the maker's update page, which the main window's "在线升级" page shows. Plain
// C++: the window only turns it into a URL.
#include <string>

namespace tessaly {

std::string update_page_url();

}  // namespace tessaly
