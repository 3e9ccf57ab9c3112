#pragma once
namespace tessaly {
class ToolRegistry;
// Declares the search-engine research pages and windows in the tool registry.
void register_research_tools(ToolRegistry& tools);
}  // namespace tessaly
