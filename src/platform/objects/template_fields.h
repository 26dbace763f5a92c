// The fields a template gives one component, and the hook through which the
// component receives them.
//
//   class TipView : public platform::Component, public platform::TemplateFieldReceiver {
//     void ApplyTemplateFields(const platform::TemplateFields& fields) override {
//       title = fields.GetComponent<Label>("title_lbl");
//       width = fields.GetNumber("width", 640);
//     }
//   };
//
// In the template a field is a JSON value; {"$ref": "Panel/Title"} is a
// reference to the object at that path below the instance's root ("" is the
// root itself), {"$ref": "...", "component": "Label"} to a component on it,
// an array of such objects a list of references, and {"$asset": "bg"} an
// asset of the template's bundle (or of a bundle it depends on).
// ApplyTemplateFields runs after the whole instance exists and before any of
// its Awake steps.
//
// Thread-safety: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/game_object.h"
#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API TemplateFields {
 public:
  struct Field {
    std::string json;  // the value as written in the template
    enum class Kind { Null, Bool, Number, String, Other, Reference, ReferenceList, Asset } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Ref<Object>> references;  // game objects or components
    std::shared_ptr<Object> asset;
  };

  bool Has(std::string_view key) const { return fields_.find(key) != fields_.end(); }
  std::vector<std::string> Keys() const;
  const Field* Find(std::string_view key) const;

  std::string GetString(std::string_view key, const std::string& fallback = {}) const;
  double GetNumber(std::string_view key, double fallback = 0) const;
  int GetInt(std::string_view key, int fallback = 0) const;
  bool GetBool(std::string_view key, bool fallback = false) const;
  // The JSON text of the field; empty when absent.
  std::string GetJson(std::string_view key) const;

  // A referenced object: the object itself, or the object of a referenced component.
  GameObject* GetGameObject(std::string_view key) const;
  std::vector<GameObject*> GetGameObjects(std::string_view key) const;
  // A referenced component, or the first component of type T on a referenced object.
  template <class T>
  T* GetComponent(std::string_view key) const {
    const Field* field = Find(key);
    if (!field || field->references.empty()) return nullptr;
    return ComponentOf<T>(field->references.front().get());
  }
  template <class T>
  std::vector<T*> GetComponents(std::string_view key) const {
    std::vector<T*> out;
    if (const Field* field = Find(key)) {
      for (const auto& ref : field->references) out.push_back(ComponentOf<T>(ref.get()));
    }
    return out;
  }
  template <class T>
  std::shared_ptr<T> GetAsset(std::string_view key) const {
    const Field* field = Find(key);
    return field ? std::dynamic_pointer_cast<T>(field->asset) : nullptr;
  }

  void Set(std::string key, Field field) { fields_[std::move(key)] = std::move(field); }

 private:
  template <class T>
  static T* ComponentOf(Object* object) {
    if (auto* typed = dynamic_cast<T*>(object)) return typed;
    if (auto* component = dynamic_cast<Component*>(object)) return component->gameObject()->GetComponent<T>();
    if (auto* gameObject = dynamic_cast<GameObject*>(object)) return gameObject->GetComponent<T>();
    return nullptr;
  }
  std::map<std::string, Field, std::less<>> fields_;
};

// Components that take fields from a template implement this as well.
class VARDEL_API TemplateFieldReceiver {
 public:
  virtual ~TemplateFieldReceiver() = default;
  virtual void ApplyTemplateFields(const TemplateFields& fields) = 0;
};

}  // namespace platform
