#pragma once
// Base64 (RFC 4648, with padding), for binary data in JSON text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zen::models {

std::string encodeBase64(std::span<const std::uint8_t> bytes);

// Nothing for text that is not padded base64.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace zen::models
