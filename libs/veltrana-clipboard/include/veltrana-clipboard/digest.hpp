#pragma once
// The identity of a content across devices: the same text, or the same
// image bytes, give the same sync id on every device.

#include <optional>
#include <string>
#include <string_view>

#include "veltrana-clipboard/content.hpp"

namespace veltrana::clipboard::store {

enum class DigestKind { Text, Image };

// 32 lower-case hexadecimal digits: the first 16 bytes of the SHA-256 of a
// five-byte kind prefix ("text" or "imag", then a zero byte) and the bytes.
std::string content_digest(DigestKind kind, std::string_view bytes);

// Text, rich and code: the text digest of the text. Image: the image digest
// of its first "png" format, none without one. Files: none.
std::optional<std::string> sync_id_of(const ClipContent& content);

}  // namespace veltrana::clipboard::store
