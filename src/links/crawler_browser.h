#pragma once
// The pages the crawler-identity browser opens by itself: its start page (the Baidu home page,
// also behind "百度一下") and the maker's two sites (the home button and the "官网" menu).
#include <string>

namespace tessaly {

std::string crawler_start_page_url();
std::string product_home_url();
std::string company_site_url();

}  // namespace tessaly
