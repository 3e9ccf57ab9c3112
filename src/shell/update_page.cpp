/*
 * Appends the page name to the PRODUCT_HOME endpoint base.
 */
#include "shell/update_page.h"

#include "core/http/endpoints.h"

namespace tessaly {

std::string update_page_url() { return endpoint_base("PRODUCT_HOME") + "/update.html"; }

}  // namespace tessaly
