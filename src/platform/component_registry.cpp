#include "platform/component_registry.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, ComponentRegistry::Factory, std::less<>> factories;
  std::unordered_map<std::type_index, std::string> names;
};

Registry& TheRegistry() {
  // A function-local static is built on first use, so registration from another file's static
  // initialiser finds it ready.
  static Registry registry;
  return registry;
}

}  // namespace

void ComponentRegistry::Register(std::string name, std::type_index type, Factory factory) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.names[type] = name;
  registry.factories[std::move(name)] = std::move(factory);
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view name) {
  Registry& registry = TheRegistry();
  Factory factory;
  {
    std::lock_guard lock(registry.mutex);
    auto it = registry.factories.find(name);
    if (it == registry.factories.end()) return nullptr;
    factory = it->second;
  }
  return factory();
}

bool ComponentRegistry::Contains(std::string_view name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.factories.find(name) != registry.factories.end();
}

std::string ComponentRegistry::NameOf(std::type_index type) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.names.find(type);
  return it == registry.names.end() ? std::string() : it->second;
}

}  // namespace platform
