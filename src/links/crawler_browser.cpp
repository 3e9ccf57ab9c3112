#include "links/crawler_browser.h"

#include "core/http/endpoints.h"

namespace tessaly {

std::string crawler_start_page_url() { return endpoint_base("BAIDU_HOME") + "/"; }

std::string product_home_url() { return endpoint_base("PRODUCT_HOME") + "/"; }

std::string company_site_url() { return endpoint_base("PRODUCT_HOME_ALT") + "/"; }

}  // namespace tessaly
