#include "platform/objects/component_registry.h"

#include <map>
#include <unordered_map>

#include "platform/system/thread_annotations.h"

namespace platform {
namespace {

struct Registry {
  Mutex mutex;
  std::map<std::string, ComponentRegistry::Factory, std::less<>> factories GUARDED_BY(mutex);
  std::unordered_map<std::type_index, std::string> names GUARDED_BY(mutex);
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void ComponentRegistry::Register(std::string name, std::type_index type, Factory factory) {
  Registry& registry = TheRegistry();
  MutexLock lock(registry.mutex);
  registry.names[type] = name;
  registry.factories[std::move(name)] = std::move(factory);
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view name) {
  Registry& registry = TheRegistry();
  Factory factory;
  {
    MutexLock lock(registry.mutex);
    auto it = registry.factories.find(name);
    if (it == registry.factories.end()) return nullptr;
    factory = it->second;
  }
  return factory();
}

bool ComponentRegistry::Contains(std::string_view name) {
  Registry& registry = TheRegistry();
  MutexLock lock(registry.mutex);
  return registry.factories.find(name) != registry.factories.end();
}

std::string ComponentRegistry::NameOf(std::type_index type) {
  Registry& registry = TheRegistry();
  MutexLock lock(registry.mutex);
  auto it = registry.names.find(type);
  return it == registry.names.end() ? std::string() : it->second;
}

}  // namespace platform
