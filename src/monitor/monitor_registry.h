#pragma once
namespace tessaly {
class ToolRegistry;
// Declares the monitoring window in the tool registry.
void register_monitor_tools(ToolRegistry& tools);
}  // namespace tessaly
