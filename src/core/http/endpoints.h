#pragma once
// The table of remote services. Each key has a scheme and a default host (build-time
// configuration); paths, queries and form fields belong to the tools. Any key can be pointed
// elsewhere without a rebuild: a file named by TESSALY_ENDPOINTS, or "endpoints.conf" in the
// program folder, holds lines "KEY = scheme://host[:port]" ('#' starts a comment; the scheme is
// http or https; a path after the host becomes a prefix of every path of that key).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/text.h"

namespace tessaly {

struct RemoteEndpoint {
  Text key;
  Text scheme;  // "http" or "https"
  Text host;    // host[:port]
};

// The endpoint of a key: the override of the network in force (network.h) when it has one, else
// the built-in default. Unknown keys give an empty host.
RemoteEndpoint endpoint(std::string_view key);
// scheme + "://" + host, without a trailing slash: endpoint_base("BAIDU_WEB_SEARCH") + "/s?wd=..."
Text endpoint_base(std::string_view key);
// Every key of the table with its built-in default.
const std::vector<RemoteEndpoint>& default_endpoints();

// The overrides an override file's text sets, by key (lines that name no http or https host are
// ignored).
using EndpointOverrides = std::map<Text, RemoteEndpoint, std::less<>>;
EndpointOverrides parse_endpoint_overrides(std::string_view lines);

}  // namespace tessaly
