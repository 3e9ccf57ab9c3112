/*
 * Computes HMAC-SHA256 through OpenSSL's one-shot HMAC call and renders byte strings as padded
 * Base64 or lower-case hex; the three functions share no state and can be called in any order.
 */
#include "core/http/signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace tessaly {

Bytes hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // An empty key or message still has a valid address to point at.
  static const char kNothing[1] = {0};
  const char* key_bytes = key.empty() ? kNothing : key.data();
  const char* data_bytes = data.empty() ? kNothing : data.data();
  HMAC(EVP_sha256(), key_bytes, static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data_bytes), data.size(), digest, &length);
  // length is what HMAC wrote, 32 for SHA-256, so the result holds just the digest and not the
  // rest of the buffer.
  return Bytes(reinterpret_cast<const char*>(digest), length);
}

Utf8 base64(std::string_view bytes) {
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Utf8 out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    unsigned v = 0;
    // Each group of up to three bytes is packed into 24 bits, zero-filled; n+1 characters are
    // emitted, then '=' up to four: the single byte 0x4D gives v 0x4D0000, "TQ", then "==".
    for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

Utf8 hex(std::string_view bytes) {
  static const char* const kDigits = "0123456789abcdef";
  Utf8 out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // High nibble first: 0xAF gives "af".
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace tessaly
