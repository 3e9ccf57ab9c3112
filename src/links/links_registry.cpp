// Link promotion: the external link tool and the crawler-identity browser.
#include "links/links_registry.h"

#include "gui/tool_registry.h"
#include "gui/tool_window.h"
#include "links/crawler_browser_window.h"
#include "links/external_links_window.h"

namespace tessaly {

// Both tools sit in button group "分组框32", at places 0 and 1. Only the link tool's factory gets the
// program's totals, so every window it makes counts into one LinkTotals.
void register_links_tools(ToolRegistry& tools, LinkTotals& link_totals) {
  tools.add({.window = ExternalLinksWindow::kWindow,
             .title = "超级外链工具",
             .width = 710,
             .height = 482,
             .buttons = {{"分组框32", 0, "按钮超级外链工具", "超级外链工具-蜘蛛池"}},
             .create = make_tool<ExternalLinksWindow>(link_totals)});
  // An empty title: the window takes its titles from its pages.
  tools.add({.window = CrawlerBrowserWindow::kWindow,
             .title = "",
             .width = 1347,
             .height = 867,
             .buttons = {{"分组框32", 1, "按钮10", "模拟蜘蛛浏览器"}},
             .create = make_tool<CrawlerBrowserWindow>()});
}

}  // namespace tessaly
