/*
 * Reads a comma-separated rule list into an ordered vector and hands out answers from it. Parse
 * peels each item from its ends, the match text at the first '=' and then the count at the last
 * '*', so what remains is the action. Take walks the rules in list order and uses up their counts,
 * so asking changes the rule set.
 */
#include "platform/frontend/answer_rules.h"

#include <charconv>

namespace platform {
namespace {

bool ParseCount(std::string_view text, int* out) {
  // The number must fill the whole text: "3x" stops early and fails, as do an empty text and a
  // value too large for int.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && ptr == text.data() + text.size() && *out >= 0;
}

}  // namespace

bool AnswerRules::Parse(std::string_view text, AnswerRules* out, std::string* error) {
  // Rules gather in a local, so a malformed list leaves *out as it was.
  AnswerRules rules;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    Rule rule;
    if (const std::size_t eq = item.find('='); eq != std::string_view::npos) {
      rule.match = std::string(item.substr(0, eq));
      item.remove_prefix(eq + 1);
    }
    if (const std::size_t star = item.rfind('*'); star != std::string_view::npos) {
      if (!ParseCount(item.substr(star + 1), &rule.left)) {
        *error = "answer rule \"" + std::string(item) + "\": the count after '*' is not a number";
        return false;
      }
      item = item.substr(0, star);
    }
    if (item.empty()) {
      *error = "answer rule without an action";
      return false;
    }
    int number = 0;
    if (item == "quit") {
      rule.answer.quit = true;
    } else if (item == "leave") {
      rule.answer.leave = true;
    } else if (ParseCount(item, &number) && number > 0) {
      rule.answer.button = number;
    } else {
      // "0" ends up here as a caption, since buttons count from 1.
      rule.answer.caption = std::string(item);
    }
    rules.rules_.push_back(std::move(rule));
  }
  *out = std::move(rules);
  return true;
}

std::optional<AnswerRules::Answer> AnswerRules::Take(std::string_view text) {
  for (Rule& rule : rules_) {
    if (rule.left <= 0) continue;
    if (!rule.match.empty() && text.find(rule.match) == std::string_view::npos) continue;
    --rule.left;
    return rule.answer;
  }
  return std::nullopt;
}

}  // namespace platform
