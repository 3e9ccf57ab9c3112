/*
 * Builds the crawler browser's three fixed addresses, each an endpoint base followed by a trailing
 * slash.
 */
#include "links/crawler_browser.h"

#include "core/http/endpoints.h"

namespace tessaly {

Utf8 crawler_start_page_url() { return endpoint_base("BAIDU_HOME") + "/"; }

Utf8 product_home_url() { return endpoint_base("PRODUCT_HOME") + "/"; }

Utf8 company_site_url() { return endpoint_base("PRODUCT_HOME_ALT") + "/"; }

}  // namespace tessaly
