#pragma once
// Settings of the request transport that only tests change: the program always runs with the
// defaults. Each network (network.h) has its own; a change applies to requests started after it.
#include <string>

#include "core/text/text.h"

namespace tessaly {

struct TransportSettings {
  // A PEM file of CA certificates trusted in addition to the system store ("" = none).
  Utf8 extra_ca_file;
  // session_request: resolve, connect, send and receive time-outs.
  int session_timeout_ms = 15'000;
  // http_request and http_request_bytes: time allowed to resolve and connect, and the longest
  // stretch without a byte moving once connected, after which the request fails.
  int http_connect_timeout_ms = 60'000;
  int http_stall_timeout_ms = 60'000;
  // Largest body read; a longer body fails the request (what was read is kept).
  long long max_body_bytes = 64LL * 1024 * 1024;
};

// The settings of the network in force (network.h, which also changes them).
TransportSettings transport_settings();

}  // namespace tessaly
