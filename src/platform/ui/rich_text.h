// The markup a text label understands: <color=#RRGGBB> or <color=#RRGGBBAA>
// ... </color>, <b>...</b>, <i>...</i>, and the entities &lt; &gt; &amp; for
// a literal '<', '>' and '&'. Anything else that looks like a tag is shown as
// it stands.
//
//   auto spans = platform::RichText::Parse("<color=#381414>hi</color>", white);
//   std::string safe = platform::RichText::Escape(serverText);  // shown literally
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace platform {

class RichText {
 public:
  struct Span {
    std::string text;
    Color color;
    bool bold = false;
    bool italic = false;
  };

  // Spans of the text in order; `base` is the colour outside any colour tag.
  static std::vector<Span> Parse(std::string_view text, const Color& base);
  // The text as the reader sees it: tags removed, entities decoded.
  static std::string Plain(std::string_view text);
  // Makes `text` show literally inside markup: '&', '<' and '>' become entities.
  static std::string Escape(std::string_view text);
  // "#RRGGBB" or "#RRGGBBAA"; false for anything else.
  static bool ParseColor(std::string_view hex, Color* out);
};

}  // namespace platform
