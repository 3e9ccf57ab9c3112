#pragma once
namespace tessaly {
class ToolRegistry;
struct LinkTotals;
// Declares the link-promotion windows in the tool registry.
// `link_totals`: the program's totals of the external link tool.
void register_links_tools(ToolRegistry& tools, LinkTotals& link_totals);
}  // namespace tessaly
