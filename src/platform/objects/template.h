// A template: a tree of objects with components named by registered type and
// their fields, stored as JSON in a content bundle (or built-in resources) and
// instantiated into the scene.
//
//   {"name": "tippanel", "active": true,
//    "transform": {"position": [0, 0, 0], "rotation": [0, 0, 0, 1], "scale": [1, 1, 1]},
//    "components": [{"type": "MainCommTipData", "enabled": true,
//                    "fields": {"title_lbl": {"$ref": "Title", "component": "Text"}}}],
//    "children": [{"name": "Title", "components": [{"type": "Text"}]}]}
//
//   auto panel = bundle->LoadAsset<platform::Template>("tippanel");
//   platform::GameObject* dialog = panel->Instantiate(canvas->transform());
//
// Instantiate builds the whole tree inactive, adds the components, wires
// references and hands each component its fields (TemplateFieldReceiver),
// then places the root under `parent` (null: the scene root) and activates it,
// which runs Awake and OnEnable as for any new object. The instance's root is
// named after the template's root plus "(Clone)". A component type that is not
// registered is reported on the console and left out; an unresolvable
// reference stays null and is reported.
//
// Templates may name other templates as assets, which are parsed inside the
// naming one, and a component may instantiate a template while its own
// instance is built. Both nest at most maxReferenceDepth() templates deep
// (default 64), and the nodes of such a chain of templates nest at most 256
// levels together: a deeper chain is refused with an error, not a stack
// overflow, even on a worker thread's small stack.
//
// A bundle tells before parsing whether a template's chain fits (Outline,
// ChainRefusal), so a long chain is refused once rather than explored to the
// limit from each of its templates.
//
// Thread-safety: parsing may run on any thread; Instantiate on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace platform {

class GameObject;
class Transform;

class VARDEL_API Template : public Object {
 public:
  // Finds an asset named by {"$asset": name}; null when there is none.
  using AssetResolver = std::function<std::shared_ptr<Object>(std::string_view name)>;

  static constexpr int kDefaultMaxReferenceDepth = 64;
  static int maxReferenceDepth();
  static void SetMaxReferenceDepth(int depth);

  // Null with `error` set when the text is not a template, or when it is
  // parsed deeper than maxReferenceDepth() templates.
  static std::shared_ptr<Template> Parse(std::string name, std::string_view json, const AssetResolver& assets,
                                         std::string* error);

  // What a template's text names as assets and how deep its nodes nest,
  // without resolving anything. A text that is not a template outlines as
  // one level naming nothing (its parse reports it).
  struct Outline {
    int levels = 1;
    std::vector<std::pair<int, std::string>> assets;  // level of the naming node (root 1), asset name
  };
  static Outline Sketch(std::string_view json);
  // Why template `name`, whose chain of named templates is `templates` long
  // (itself included) with nodes nesting `nodes` levels through it, cannot
  // be parsed at this point of this thread; empty when it can.
  static std::string ChainRefusal(const std::string& name, int templates, int nodes);
  // Template texts parsed or sketched so far in this process.
  static std::uint64_t TextsRead();

  // Null, with an error line, when instances already nest maxReferenceDepth()
  // deep on this thread.
  GameObject* Instantiate(Transform* parent = nullptr) const;

  struct Node;

 private:
  Template(std::string name, std::shared_ptr<const Node> root);
  std::shared_ptr<const Node> root_;
};

// Instantiates `original` under `parent`; null for a null template.
VARDEL_API GameObject* Instantiate(const std::shared_ptr<Template>& original, Transform* parent = nullptr);

}  // namespace platform
