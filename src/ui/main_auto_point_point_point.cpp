#include "ui/main_auto_point_point_point.h"

#include "platform/objects/time.h"
#include "platform/ui/text.h"

namespace VardelEngine {
namespace {

void RemoveAll(std::string& text, const std::string& what) {
  // The search resumes where the last match was cut out, so it ends once the rest of the text
  // holds no more matches.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

}  // namespace

void MainAutoPointPointPoint::Show(const std::string& text) {
  if (label) label->set_text(text);
}

void MainAutoPointPointPoint::SetText(const std::string& text) {
  Show("");
  // The old status and its dots stay: the next dot step shows it again.
  if (text.empty()) return;
  std::string result = text;
  RemoveAll(result, "[b]");
  RemoveAll(result, "[i]");
  if (result.find('.') == std::string::npos || result.find("MB") != std::string::npos) {
    isAutoPoint = false;
    cacheText = result;
  } else {
    isAutoPoint = true;
    RemoveAll(result, ".");
    cacheText = result;
  }
  Show(cacheText);
}

void MainAutoPointPointPoint::BuildText() {
  ++nowPointNumber;
  // With pointNumber 3 the count runs 1, 2, 3, 1. SetText does not reset it, so a new text carries
  // on from the last count.
  if (nowPointNumber > pointNumber) nowPointNumber = 1;
  Show(cacheText + std::string(static_cast<std::size_t>(nowPointNumber > 0 ? nowPointNumber : 0), '.'));
}

void MainAutoPointPointPoint::Update() {
  if (!isAutoPoint) return;
  nowTime += platform::Time::deltaTime();
  if (nowTime > changeTime) {
    nowTime = 0;
    BuildText();
  }
}

void MainAutoPointPointPoint::OnDisable() {
  isAutoPoint = false;
  Show("");
  // The cache is dropped too, so enabling the component again shows nothing until the next
  // SetText.
  cacheText.clear();
}

void MainAutoPointPointPoint::ApplyTemplateFields(const platform::TemplateFields& fields) {
  label = fields.GetComponent<platform::Text>("label");
  pointNumber = fields.GetInt("pointNumber", pointNumber);
  changeTime = static_cast<float>(fields.GetNumber("changeTime", changeTime));
}

}  // namespace VardelEngine
