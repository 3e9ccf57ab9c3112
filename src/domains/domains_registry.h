#pragma once
namespace tessaly {
class ToolRegistry;
// Declares the domain and site tool windows in the tool registry.
void register_domains_tools(ToolRegistry& tools);
}  // namespace tessaly
