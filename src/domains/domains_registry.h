#pragma once
namespace tessaly {
class ToolRegistry;
namespace store {
class StoreService;
}
// Declares the domain and site tool windows in the tool registry.
// `store_service`: where the tools record their runs.
void register_domains_tools(ToolRegistry& tools, store::StoreService& store_service);
}  // namespace tessaly
