#pragma once
namespace tessaly {
class ToolRegistry;
class DnspodClient;
class Dns51Client;
// Declares the DNS pages and windows in the tool registry; each console's page and domain
// manager share the program's session with it.
void register_dns_tools(ToolRegistry& tools, DnspodClient& dnspod, Dns51Client& dns51);
}  // namespace tessaly
