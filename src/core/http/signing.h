#pragma once
// What signed requests need: HMAC-SHA256, and its bytes as Base64 or lower-case hex.
#include <string_view>

#include "core/text/text.h"

namespace tessaly {

// The 32 bytes of HMAC-SHA256 of `data` under `key`.
Bytes hmac_sha256(std::string_view key, std::string_view data);
// Standard Base64 with "=" padding.
Utf8 base64(std::string_view bytes);
// Two lower-case hex digits a byte.
Utf8 hex(std::string_view bytes);

}  // namespace tessaly
