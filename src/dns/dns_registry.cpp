// The DNS consoles: the two batch pages and their domain managers.
#include "dns/dns_registry.h"

#include "dns/dns51_manager_window.h"
#include "dns/dns51_page.h"
#include "dns/dnspod_manager_window.h"
#include "dns/dnspod_page.h"
#include "gui/tool_registry.h"

namespace tessaly {

// Registers the two batch pages by page number and the two managers by window ID, each with a
// fixed title and size. Every factory is bound to the client passed in, so a console's page and
// its manager share one session.
void register_dns_tools(ToolRegistry& tools, DnspodClient& dnspod, Dns51Client& dns51) {
  tools.add({.page = 1, .create = make_tool<DnspodPage>(dnspod)});
  tools.add({.page = 5, .create = make_tool<Dns51Page>(dns51)});
  tools.add({.window = Dns51ManagerWindow::kWindow,
             .title = "51dns获取域名记录|批量删除域名记录",
             .width = 565,
             .height = 477,
             .create = make_tool<Dns51ManagerWindow>(dns51)});
  tools.add({.window = DnspodManagerWindow::kWindow,
             .title = "dnspod域名管理",
             .width = 755,
             .height = 492,
             .create = make_tool<DnspodManagerWindow>(dnspod)});
}

}  // namespace tessaly
