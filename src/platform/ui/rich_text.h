// The markup a text label understands: <color=#RRGGBB> or <color=#RRGGBBAA>
// ... </color>, <b>...</b>, <i>...</i>, <size=N>...</size> (N pixels, 1 to
// kMaxSize), and the entities &lt; &gt; &amp; for a literal '<', '>' and '&'.
// Tags nest kMaxDepth deep at most; anything else that looks like a tag, a
// tag nested deeper and a closing tag that closes nothing open are shown as
// they stand.
//
//   auto spans = platform::RichText::Parse("<color=#381414>hi</color>", white);
//   std::string part = platform::RichText::Contain(serverText, 4096);  // safe to wrap in a tag
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objects/math.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API RichText {
 public:
  static constexpr int kMaxDepth = 8;
  static constexpr int kMaxSize = 200;

  struct Span {
    std::string text;
    Color color;
    bool bold = false;
    bool italic = false;
    int size = 0;  // pixels from a size tag; 0: the label's own size
  };

  // Spans of the text in order; `base` is the colour outside any colour tag.
  static std::vector<Span> Parse(std::string_view text, const Color& base);
  // The text as the reader sees it: tags removed, entities decoded.
  static std::string Plain(std::string_view text);
  // Makes `text` show literally inside markup: '&', '<' and '>' become entities.
  static std::string Escape(std::string_view text);
  // Outside markup made self-contained: at most `maxBytes` bytes of it (cut
  // at a character, never inside a tag or an entity), what would show as a
  // literal tag escaped, tags nested kMaxDepth - 1 deep at most, and every
  // tag it leaves open closed. Wrapped in one tag of ours it can neither
  // close that tag nor leak its style past it.
  static std::string Contain(std::string_view text, std::size_t maxBytes);
  // "#RRGGBB" or "#RRGGBBAA"; false for anything else.
  static bool ParseColor(std::string_view hex, Color* out);
};

}  // namespace platform
