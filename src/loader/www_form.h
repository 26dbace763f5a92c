// WWWForm: the fields of a URL-encoded form POST, in the order added.
//
//   auto form = std::make_shared<WWWForm>();
//   form->AddField("uid", "42");
//
// Thread-safety: none; a value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API WWWForm {
 public:
  void AddField(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace VardelEngine
