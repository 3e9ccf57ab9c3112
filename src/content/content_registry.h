#pragma once
namespace tessaly {
class ToolRegistry;
// Declares the content and text tools in the tool registry.
void register_content_tools(ToolRegistry& tools);
}  // namespace tessaly
