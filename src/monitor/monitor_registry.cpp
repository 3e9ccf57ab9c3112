// The site-cluster monitoring: the results the network tools recorded, their history and alerts.
#include "monitor/monitor_registry.h"

#include "gui/tool_registry.h"
#include "monitor/monitor_window.h"

namespace tessaly {

void register_monitor_tools(ToolRegistry& tools, store::StoreService& store_service) {
  tools.add({.window = MonitorWindow::kWindow,
             .title = "站群监控",
             .width = 1180,
             .height = 700,
             .buttons = {{"分组框31", 10, "按钮站群监控", "站群监控"}},
             .menu_name = "菜单站群监控",
             .menu_caption = "站群监控",
             .create = make_tool<MonitorWindow>(store_service)});
}

}  // namespace tessaly
