#pragma once
namespace tessaly {
class Services;
// Declares every tool folder's windows and pages in the services' table of tools, each folder
// given the services its tools need (the services call it when they are made).
void register_all_tools(Services& services);
}  // namespace tessaly
