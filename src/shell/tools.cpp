// The tool folders the program is made of. A new folder adds its line here.
#include "shell/tools.h"

#include "content/content_registry.h"
#include "dns/dns_registry.h"
#include "domains/domains_registry.h"
#include "links/links_registry.h"
#include "monitor/monitor_registry.h"
#include "research/research_registry.h"
#include "shell/services.h"

namespace tessaly {

void register_all_tools(Services& services) {
  ToolRegistry& tools = services.tools;
  register_dns_tools(tools, services.dnspod, services.dns51);
  register_research_tools(tools, services.store());
  register_domains_tools(tools, services.store());
  register_content_tools(tools);
  register_links_tools(tools, services.link_totals);
  // The tools above keep their inputs between sessions; the monitoring keeps its settings in
  // the results store.
  tools.keep_inputs_of_all();
  register_monitor_tools(tools, services.store());
}

}  // namespace tessaly
