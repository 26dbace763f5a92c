/*
 * Turns JSON text into a constant tree of nodes and builds live objects from that tree. Parse
 * bounds the nesting, lets RapidJSON read the text, then copies everything out of the document and
 * resolves assets on the way. Instantiate first builds all objects and notes their components, and
 * only then resolves references and delivers fields, so a field can point anywhere in the tree.
 * Sketch walks the same text without resolving, giving a caller the figures ChainRefusal tests.
 * Thread-local counters, raised and lowered by guards, bound the recursion when a parse or a build
 * starts another on the same thread.
 */
#include "platform/objects/template.h"

// RapidJSON's member iterators trip clang's C++20 reversed-operator check.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wambiguous-reversed-operator"
#endif

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "platform/objects/component_registry.h"
#include "platform/objects/game_object.h"
#include "platform/objects/math.h"
#include "platform/objects/template_fields.h"
#include "platform/objects/transform.h"
#include "platform/system/console_log.h"

namespace platform {

// One field as parsed. References stay as paths because their targets differ in each instance;
// paths and componentTypes are filled in step, so index i in both describes the same reference.
struct TemplateFieldSpec {
  std::string key;
  TemplateFields::Field value;     // everything but the wired references
  std::vector<std::string> paths;  // reference paths, for Reference(List)
  std::vector<std::string> componentTypes;
};

struct TemplateComponentSpec {
  std::string type;
  bool enabled = true;
  std::vector<TemplateFieldSpec> fields;
};

// Holds copies, with no pointers into the JSON document, so it outlives the parse. Instances read
// it through a pointer to const and must not change it.
struct Template::Node {
  std::string name;
  bool active = true;
  Vector3 position{};
  Quaternion rotation{};
  Vector3 scale{1, 1, 1};
  std::vector<TemplateComponentSpec> components;
  std::vector<Node> children;
};

namespace {

constexpr int kMaxDepth = 64;
// Nodes open at once on one thread across a chain of templates parsed inside
// one another: each level of both costs stack, so a chain of deep templates
// is bounded as a whole, well within a worker thread's stack.
constexpr int kMaxChainNodeDepth = 4 * kMaxDepth;
// JSON nesting allowed in a template's text: room for kMaxDepth nodes (two
// levels each) and their components' fields.
constexpr int kMaxJsonNesting = 512;

// RapidJSON's reader and writer recurse once per nesting level, so a text
// nested deeper than any template is refused before either sees it.
bool NestingWithin(std::string_view json, int limit) {
  // Counts only brackets outside strings: {"a":"[["} has depth 1. Balance and syntax are not
  // checked here, which is left to the parser.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : json) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Relaxed order is enough for this setting and the counter below: each stands alone and no other
// data is published through them.
std::atomic<int> maxReferenceDepthSetting{Template::kDefaultMaxReferenceDepth};
std::atomic<std::uint64_t> textsRead{0};

// Templates being parsed, and instances being built, on this thread: an
// {"$asset": ...} field parses the template it names inside its own parse, a
// component may instantiate one from its Awake, so a chain of them recurses.
thread_local int parseDepth = 0;
thread_local int instantiateDepth = 0;
// Counts the ReadNode calls open on this thread across nested parses. If a node at level 3 names a
// template five levels deep and that is parsed on the spot, the count reaches 8.
thread_local int chainNodeDepth = 0;

// Lowers the counter on every way out of a scope, including a thrown ParseError, so a failed parse
// does not use up depth for later ones. Copying is barred because a copy would lower the counter a
// second time.
class DepthGuard {
 public:
  explicit DepthGuard(int* depth) : depth_(depth) { ++*depth_; }
  ~DepthGuard() { --*depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int* depth_;
};

// Thrown by the reading helpers at any depth and turned into the error text by Parse. Exceptions
// of other types, such as one from the asset resolver, are not caught there.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the value anew in compact form, so [1, 2] comes back as [1,2]; spacing in the template's
// text is lost.
std::string ToJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The fallback covers only an absent member. A member of the wrong type, null included, is an
// error rather than a silent default.
std::string StringMember(const rapidjson::Value& object, const char* key, std::string fallback = {}) {
  auto it = object.FindMember(key);
  if (it == object.MemberEnd()) return fallback;
  if (!it->value.IsString()) throw ParseError(std::string("\"") + key + "\" must be a string");
  // The explicit length keeps a string with an escaped NUL character from being cut short.
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

bool BoolMember(const rapidjson::Value& object, const char* key, bool fallback) {
  auto it = object.FindMember(key);
  if (it == object.MemberEnd()) return fallback;
  if (!it->value.IsBool()) throw ParseError(std::string("\"") + key + "\" must be true or false");
  return it->value.GetBool();
}

// An empty result means the member is absent, and callers then keep the node's default. Any other
// result has exactly count elements, so callers may index it without checking.
std::vector<float> Floats(const rapidjson::Value& object, const char* key, std::size_t count) {
  auto it = object.FindMember(key);
  if (it == object.MemberEnd()) return {};
  if (!it->value.IsArray() || it->value.Size() != count) {
    throw ParseError(std::string("\"") + key + "\" must be an array of " + std::to_string(count) + " numbers");
  }
  std::vector<float> out;
  for (const auto& number : it->value.GetArray()) {
    if (!number.IsNumber()) throw ParseError(std::string("\"") + key + "\" must hold numbers");
    out.push_back(static_cast<float>(number.GetDouble()));
  }
  return out;
}

bool IsReference(const rapidjson::Value& value) { return value.IsObject() && value.HasMember("$ref"); }

// The field values ReadField resolves as assets.
const rapidjson::Value* AssetName(const rapidjson::Value& value) {
  // A value with both "$ref" and "$asset" counts as a reference, in the same order of tests as
  // ReadField. A "$asset" that is not a string is passed over here, whereas ReadField makes it an
  // error.
  if (!value.IsObject() || IsReference(value)) return nullptr;
  const auto it = value.FindMember("$asset");
  return it != value.MemberEnd() && it->value.IsString() ? &it->value : nullptr;
}

void ReadReference(const rapidjson::Value& value, TemplateFieldSpec* fieldSpec) {
  // Both lists grow together even when "component" is absent; the empty type then stands for the
  // game object itself.
  fieldSpec->paths.push_back(StringMember(value, "$ref"));
  fieldSpec->componentTypes.push_back(StringMember(value, "component"));
}

// The order of tests decides the kind: "$ref" wins over "$asset", and an object with neither is
// Other. The JSON text is kept for every kind, so a receiver can still read values that have no
// typed form.
TemplateFieldSpec ReadField(const std::string& key, const rapidjson::Value& value,
                            const Template::AssetResolver& assets) {
  using Kind = TemplateFields::Field::Kind;
  TemplateFieldSpec fieldSpec;
  fieldSpec.key = key;
  fieldSpec.value.json = ToJson(value);
  if (value.IsNull()) {
    fieldSpec.value.kind = Kind::Null;
  } else if (value.IsBool()) {
    fieldSpec.value.kind = Kind::Bool;
    fieldSpec.value.boolean = value.GetBool();
  } else if (value.IsNumber()) {
    fieldSpec.value.kind = Kind::Number;
    fieldSpec.value.number = value.GetDouble();
  } else if (value.IsString()) {
    fieldSpec.value.kind = Kind::String;
    fieldSpec.value.text.assign(value.GetString(), value.GetStringLength());
  } else if (IsReference(value)) {
    fieldSpec.value.kind = Kind::Reference;
    ReadReference(value, &fieldSpec);
  } else if (value.IsObject() && value.HasMember("$asset")) {
    // Sketch's AssetName finds these same fields.
    fieldSpec.value.kind = Kind::Asset;
    fieldSpec.value.text = StringMember(value, "$asset");
    // The resolver runs in the middle of this parse and may parse another template on the same
    // thread, which is why the depth counters are still raised here. Without a resolver, every
    // asset field fails the parse.
    fieldSpec.value.asset = assets ? assets(fieldSpec.value.text) : nullptr;
    if (!fieldSpec.value.asset)
      throw ParseError("field \"" + key + "\" names the missing asset " + fieldSpec.value.text);
  } else if (value.IsArray() && !value.Empty() && IsReference(value[0])) {
    // The first element decides: [{"$ref":"A"}, 1] is an error, while [1, {"$ref":"A"}] and an
    // empty array fall through to Other.
    fieldSpec.value.kind = Kind::ReferenceList;
    for (const auto& element : value.GetArray()) {
      if (!IsReference(element)) throw ParseError("field \"" + key + "\" mixes references and values");
      ReadReference(element, &fieldSpec);
    }
  } else {
    fieldSpec.value.kind = Kind::Other;
  }
  return fieldSpec;
}

// Reads one node and, by recursion, its children. The depth argument starts at 0 for each
// template's root, while chainNodeDepth carries on from the templates that are still being parsed
// around it.
Template::Node ReadNode(const rapidjson::Value& value, const Template::AssetResolver& assets, int depth) {
  if (depth > kMaxDepth) throw ParseError("template nests deeper than " + std::to_string(kMaxDepth) + " levels");
  // Tested before the guard raises the count: with 255 nodes open one more is accepted, with 256
  // it is refused.
  if (chainNodeDepth >= kMaxChainNodeDepth) {
    throw ParseError("templates naming one another nest deeper than " + std::to_string(kMaxChainNodeDepth) + " levels");
  }
  const DepthGuard chainDepth(&chainNodeDepth);
  if (!value.IsObject()) throw ParseError("a template node must be a JSON object");
  Template::Node node;
  node.name = StringMember(value, "name", "GameObject");
  node.active = BoolMember(value, "active", true);
  if (auto it = value.FindMember("transform"); it != value.MemberEnd()) {
    if (!it->value.IsObject()) throw ParseError("\"transform\" must be an object");
    if (auto p = Floats(it->value, "position", 3); !p.empty()) node.position = {p[0], p[1], p[2]};
    if (auto r = Floats(it->value, "rotation", 4); !r.empty()) node.rotation = {r[0], r[1], r[2], r[3]};
    if (auto s = Floats(it->value, "scale", 3); !s.empty()) node.scale = {s[0], s[1], s[2]};
  }
  if (auto it = value.FindMember("components"); it != value.MemberEnd()) {
    if (!it->value.IsArray()) throw ParseError("\"components\" must be an array");
    for (const auto& entry : it->value.GetArray()) {
      if (!entry.IsObject()) throw ParseError("a component must be a JSON object");
      TemplateComponentSpec component;
      component.type = StringMember(entry, "type");
      // An absent type and an empty one both end here, since the fallback is the empty string.
      if (component.type.empty()) throw ParseError("a component of " + node.name + " has no \"type\"");
      component.enabled = BoolMember(entry, "enabled", true);
      if (auto fields = entry.FindMember("fields"); fields != entry.MemberEnd()) {
        if (!fields->value.IsObject()) throw ParseError("\"fields\" must be an object");
        for (const auto& field : fields->value.GetObject()) {
          const std::string key(field.name.GetString(), field.name.GetStringLength());
          component.fields.push_back(ReadField(key, field.value, assets));
        }
      }
      node.components.push_back(std::move(component));
    }
  }
  if (auto it = value.FindMember("children"); it != value.MemberEnd()) {
    if (!it->value.IsArray()) throw ParseError("\"children\" must be an array");
    for (const auto& child : it->value.GetArray()) node.children.push_back(ReadNode(child, assets, depth + 1));
  }
  return node;
}

// The spec pointer leads into the template's node tree, so an entry must not outlive that tree.
struct PendingFields {
  Component* component;
  const TemplateComponentSpec* fieldSpec;
};

// Creates a node's object and components before its children, so pending lists components parent
// first and, within an object, in template order. Fields are later delivered in that order.
GameObject* Build(const Template::Node& node, Transform* parent, std::vector<PendingFields>* pending) {
  GameObject* object = GameObject::New(node.name);
  if (!parent) object->SetActive(false);  // the root stays off until the tree is complete
  object->transform()->SetParent(parent);
  // Nodes below the root take their own flag at once; the inactive root above them still keeps
  // them from running. The root's flag is applied at the end of Instantiate.
  if (parent) object->SetActive(node.active);
  // Written after SetParent, so the placement relative to the parent ends up exactly as the
  // template gives it.
  object->transform()->localPosition = node.position;
  object->transform()->localRotation = node.rotation;
  object->transform()->localScale = node.scale;
  for (const TemplateComponentSpec& fieldSpec : node.components) {
    Component* component = object->AddComponentByName(fieldSpec.type);
    if (!component) {
      Debug::LogError("Template object " + node.name + " names the unknown component type " + fieldSpec.type);
      // Only this component is dropped. It gets no pending entry, and the object's other
      // components and children are still built.
      continue;
    }
    component->set_enabled(fieldSpec.enabled);
    pending->push_back({component, &fieldSpec});
  }
  for (const Template::Node& child : node.children) Build(child, object->transform(), pending);
  return object;
}

// Resolves a path within one instance, where "" and "." both mean the root. Returns null if the
// path or the component is not found; the caller reports it.
Object* ResolveReference(GameObject* root, const std::string& path, const std::string& componentType) {
  Transform* target = path.empty() || path == "." ? root->transform() : root->transform()->Find(path);
  if (!target) return nullptr;
  if (componentType.empty()) return target->gameObject();
  for (const auto& component : target->gameObject()->components()) {
    // The type name must match exactly, so naming a base type does not find a derived component.
    // The first live match wins.
    if (!component->IsDestroyed() && component->TypeName() == componentType) return component.get();
  }
  return nullptr;
}

}  // namespace

Template::Template(std::string name, std::shared_ptr<const Node> root)
    : Object(std::move(name)), root_(std::move(root)) {}

// Tolerates what Parse rejects: parts of the wrong shape are skipped, and a text that cannot be
// read returns the default outline. A root with a child and a grandchild gives levels 3.
Template::Outline Template::Sketch(std::string_view json) {
  textsRead.fetch_add(1, std::memory_order_relaxed);
  Outline outline;
  if (!NestingWithin(json, kMaxJsonNesting)) return outline;
  rapidjson::Document document;
  // Reading stops after the first complete value and ignores what follows. Parse uses the same
  // flag, so both see the same tree. The size is passed because a string_view need not end in a
  // NUL.
  document.Parse<rapidjson::kParseStopWhenDoneFlag>(json.data(), json.size());
  if (document.HasParseError()) return outline;
  // An explicit stack replaces recursion. Its pointers stay valid because the document is not
  // changed during the walk.
  std::vector<std::pair<const rapidjson::Value*, int>> open{{&document, 1}};
  while (!open.empty()) {
    // Copied rather than bound by reference, since pop_back destroys the entry and emplace_back
    // may move the storage.
    const auto [node, level] = open.back();
    open.pop_back();
    if (!node->IsObject()) continue;
    outline.levels = std::max(outline.levels, level);
    if (auto it = node->FindMember("components"); it != node->MemberEnd() && it->value.IsArray()) {
      for (const auto& component : it->value.GetArray()) {
        if (!component.IsObject()) continue;
        const auto fields = component.FindMember("fields");
        if (fields == component.MemberEnd() || !fields->value.IsObject()) continue;
        for (const auto& field : fields->value.GetObject()) {
          if (const rapidjson::Value* name = AssetName(field.value))
            outline.assets.emplace_back(level, std::string(name->GetString(), name->GetStringLength()));
        }
      }
    }
    if (auto it = node->FindMember("children"); it != node->MemberEnd() && it->value.IsArray()) {
      for (const auto& child : it->value.GetArray()) open.emplace_back(&child, level + 1);
    }
  }
  return outline;
}

// Adds the chain's needs to what this thread already has open, so it must be called on the thread
// that will parse. At a limit of 64 with 2 templates open, a chain of 62 passes and one of 63 is
// refused.
std::string Template::ChainRefusal(const std::string& name, int templates, int nodes) {
  if (parseDepth + templates > maxReferenceDepth()) {
    return "template " + name + " is referenced deeper than " + std::to_string(maxReferenceDepth()) +
           " templates (a chain of " + std::to_string(templates) + ")";
  }
  // With 200 nodes open, a chain of 56 levels reaches 256 and passes; 57 is refused.
  if (chainNodeDepth + nodes > kMaxChainNodeDepth) {
    return "template " + name + ": templates naming one another nest deeper than " +
           std::to_string(kMaxChainNodeDepth) + " levels";
  }
  return {};
}

std::uint64_t Template::TextsRead() { return textsRead.load(std::memory_order_relaxed); }

int Template::maxReferenceDepth() { return maxReferenceDepthSetting.load(std::memory_order_relaxed); }

void Template::SetMaxReferenceDepth(int depth) { maxReferenceDepthSetting.store(depth, std::memory_order_relaxed); }

std::shared_ptr<Template> Template::Parse(std::string name, std::string_view json, const AssetResolver& assets,
                                          std::string* error) {
  // Checked before the guard counts this template, so at a limit of 64 the 64th nested parse is
  // the last accepted.
  if (parseDepth >= maxReferenceDepth()) {
    if (error)
      *error = "template " + name + " is referenced deeper than " + std::to_string(maxReferenceDepth()) + " templates";
    return nullptr;
  }
  const DepthGuard depth(&parseDepth);
  // Counts each text that gets past the depth check, valid or not. A text that is both sketched
  // and parsed counts twice.
  textsRead.fetch_add(1, std::memory_order_relaxed);
  // Must come before the document is parsed, because the parser itself recurses with the nesting.
  if (!NestingWithin(json, kMaxJsonNesting)) {
    if (error) *error = "template " + name + " nests deeper than " + std::to_string(kMaxJsonNesting) + " JSON levels";
    return nullptr;
  }
  rapidjson::Document document;
  document.Parse<rapidjson::kParseStopWhenDoneFlag>(json.data(), json.size());
  if (document.HasParseError()) {
    if (error)
      *error = "template " + name + " is not valid JSON (offset " + std::to_string(document.GetErrorOffset()) + ")";
    return nullptr;
  }
  try {
    auto root = std::make_shared<Node>(ReadNode(document, assets, 0));
    // The constructor is private, so make_shared could not call it; a plain new inside this member
    // can.
    return std::shared_ptr<Template>(new Template(std::move(name), std::move(root)));
  } catch (const ParseError& e) {
    if (error) *error = "template " + name + ": " + e.what();
    return nullptr;
  }
}

GameObject* Template::Instantiate(Transform* parent) const {
  // Uses the same limit as parsing but its own counter, so open parses do not reduce how deep
  // instances may nest.
  if (instantiateDepth >= maxReferenceDepth()) {
    Debug::LogError("Template " + name() + ": instances nest deeper than " + std::to_string(maxReferenceDepth()) +
                    " templates; not instantiated");
    return nullptr;
  }
  const DepthGuard depth(&instantiateDepth);
  std::vector<PendingFields> pending;
  // Built without the caller's parent, so the tree stays detached and inactive while its fields
  // are filled.
  GameObject* root = Build(*root_, nullptr, &pending);
  root->set_name(root_->name + "(Clone)");
  using Kind = TemplateFields::Field::Kind;
  for (const PendingFields& entry : pending) {
    // A component that does not implement the receiver interface is left as built, and its fields
    // are dropped without a message.
    auto* receiver = dynamic_cast<TemplateFieldReceiver*>(entry.component);
    if (!receiver) continue;
    TemplateFields fields;
    for (const TemplateFieldSpec& fieldSpec : entry.fieldSpec->fields) {
      // A copy, because the template's own field is shared by all instances while the references
      // added below belong to this one.
      TemplateFields::Field field = fieldSpec.value;
      if (field.kind == Kind::Reference || field.kind == Kind::ReferenceList) {
        for (std::size_t i = 0; i < fieldSpec.paths.size(); ++i) {
          Object* target = ResolveReference(root, fieldSpec.paths[i], fieldSpec.componentTypes[i]);
          if (!target) {
            Debug::LogError("Template " + name() + ": field " + fieldSpec.key + " of " + entry.fieldSpec->type +
                            " refers to the missing " +
                            (fieldSpec.componentTypes[i].empty() ? "object " : fieldSpec.componentTypes[i] + " on ") +
                            fieldSpec.paths[i]);
          }
          // A missing target is added as null so positions hold: paths A, Missing, B give A, null,
          // B.
          field.references.emplace_back(target);
        }
      }
      // If a key occurs twice in the template, the later one replaces the earlier.
      fields.Set(fieldSpec.key, std::move(field));
    }
    // A receiver that throws is logged and the remaining components still get their fields.
    try {
      receiver->ApplyTemplateFields(fields);
    } catch (const std::exception& e) {
      Debug::LogException(e.what(), entry.fieldSpec->type + ".ApplyTemplateFields");
    }
  }
  // The parent is set while the root is still inactive, so components first run in their final
  // place in the hierarchy. A root marked inactive in the template simply stays off.
  root->transform()->SetParent(parent);
  root->SetActive(root_->active);
  return root;
}

GameObject* Instantiate(const std::shared_ptr<Template>& original, Transform* parent) {
  return original ? original->Instantiate(parent) : nullptr;
}

}  // namespace platform
