#include "platform/system/log_text.h"

#include <algorithm>

namespace platform {

std::string ClippedDocument(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  std::string out(text.substr(0, cut));
  out += "...[cut, ";
  out += std::to_string(text.size());
  out += " bytes in all]";
  return out;
}

std::string MaskCredentials(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t scheme = text.find("://"); scheme != std::string_view::npos; scheme = text.find("://", scheme + 3)) {
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(text.find_first_of("/?#\\ \t\r\n\"'<>", start), text.size());
    const std::size_t at = text.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos || at == 0) continue;
    out.append(text.substr(copied, start - copied));
    out += "***";
    copied = start + at;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace platform
