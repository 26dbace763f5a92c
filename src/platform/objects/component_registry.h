// Component types registered by name, so templates and game modules can create
// components from a type name.
//
//   VARDEL_REGISTER_COMPONENT(LoadingPanel);   // at namespace scope, in a .cpp
//   go->AddComponentByName("LoadingPanel");
//
// Thread-safety: registration happens during static initialisation or on the
// main thread; lookups on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/system/export.h"

namespace platform {

class Component;

class VARDEL_API ComponentRegistry {
 public:
  using Factory = std::function<std::shared_ptr<Component>()>;

  // Registers (or replaces) the type under `name`.
  static void Register(std::string name, std::type_index type, Factory factory);
  template <class T>
  static bool Register(std::string name) {
    Register(std::move(name), typeid(T), [] { return std::make_shared<T>(); });
    return true;
  }
  // A new component of the named type, or null when the name is unknown.
  static std::shared_ptr<Component> Create(std::string_view name);
  static bool Contains(std::string_view name);
  // The name a type was registered under; empty when it was not.
  static std::string NameOf(std::type_index type);
};

}  // namespace platform

#define VARDEL_REGISTER_COMPONENT(Type) \
  [[maybe_unused]] static const bool vardel_registered_##Type = ::platform::ComponentRegistry::Register<Type>(#Type)
