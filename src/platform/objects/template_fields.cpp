/*
 * Gives a component typed access to the fields its template set. Each getter looks the key up
 * through Find and checks the stored kind; a missing key or another kind gives the fallback, null
 * or an empty result, without conversion or error.
 */
#include "platform/objects/template_fields.h"

#include <cmath>
#include <limits>

namespace platform {

// The map keeps its keys sorted, so they come in string order and not in template order.
std::vector<std::string> TemplateFields::Keys() const {
  std::vector<std::string> keys;
  for (const auto& entry : fields_) keys.push_back(entry.first);
  return keys;
}

// The pointer leads into the map, so it must not outlive this object.
const TemplateFields::Field* TemplateFields::Find(std::string_view key) const {
  auto it = fields_.find(key);
  return it == fields_.end() ? nullptr : &it->second;
}

std::string TemplateFields::GetString(std::string_view key, const std::string& fallback) const {
  const Field* field = Find(key);
  return field && field->kind == Field::Kind::String ? field->text : fallback;
}

double TemplateFields::GetNumber(std::string_view key, double fallback) const {
  const Field* field = Find(key);
  return field && field->kind == Field::Kind::Number ? field->number : fallback;
}

int TemplateFields::GetInt(std::string_view key, int fallback) const {
  const Field* field = Find(key);
  if (!field || field->kind != Field::Kind::Number || !std::isfinite(field->number)) return fallback;
  // Tested before the cast, because converting a double outside int's range is undefined.
  // 2147483648 gives the fallback, while 3.9 becomes 3 and -3.9 becomes -3.
  if (field->number < std::numeric_limits<int>::min() || field->number > std::numeric_limits<int>::max())
    return fallback;
  return static_cast<int>(field->number);
}

bool TemplateFields::GetBool(std::string_view key, bool fallback) const {
  const Field* field = Find(key);
  return field && field->kind == Field::Kind::Bool ? field->boolean : fallback;
}

std::string TemplateFields::GetJson(std::string_view key) const {
  const Field* field = Find(key);
  return field ? field->json : std::string();
}

// For a list of references, only the first counts.
GameObject* TemplateFields::GetGameObject(std::string_view key) const {
  const Field* field = Find(key);
  if (!field || field->references.empty()) return nullptr;
  Object* object = field->references.front().get();
  if (auto* gameObject = dynamic_cast<GameObject*>(object)) return gameObject;
  if (auto* component = dynamic_cast<Component*>(object)) return component->gameObject();
  return nullptr;
}

std::vector<GameObject*> TemplateFields::GetGameObjects(std::string_view key) const {
  std::vector<GameObject*> out;
  const Field* field = Find(key);
  if (!field) return out;
  for (const auto& ref : field->references) {
    Object* object = ref.get();
    if (auto* gameObject = dynamic_cast<GameObject*>(object)) {
      out.push_back(gameObject);
    } else if (auto* component = dynamic_cast<Component*>(object)) {
      out.push_back(component->gameObject());
    } else {
      // An unresolved reference keeps its slot as null, so results line up with the template's
      // list.
      out.push_back(nullptr);
    }
  }
  return out;
}

}  // namespace platform
