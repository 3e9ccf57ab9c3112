#pragma once
namespace tessaly {
class ToolRegistry;
// Declares the DNS pages and windows in the tool registry.
void register_dns_tools(ToolRegistry& tools);
}  // namespace tessaly
