#pragma once
// The pages the crawler-identity browser opens by itself: its start page (the Baidu home page,
// also behind "百度一下") and the maker's two sites (the home button and the "官网" menu).
#include <string>

#include "core/text/text.h"

namespace tessaly {

Utf8 crawler_start_page_url();
Utf8 product_home_url();
Utf8 company_site_url();

}  // namespace tessaly
