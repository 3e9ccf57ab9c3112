#pragma once
namespace tessaly {
// Declares the monitoring window in the tool registry.
void register_monitor_tools();
}  // namespace tessaly
