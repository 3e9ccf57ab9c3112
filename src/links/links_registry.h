#pragma once
namespace tessaly {
class ToolRegistry;
// Declares the link-promotion windows in the tool registry.
void register_links_tools(ToolRegistry& tools);
}  // namespace tessaly
