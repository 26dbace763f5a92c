/*
 * A function-local slot holds the registered initialiser, built on first use so registration works
 * even during static initialisation; registering again replaces it, and an empty function clears
 * it.
 */
#include "loader/loader_init.h"

#include <utility>

#include "core/logger_helper.h"

namespace VardelEngine {

namespace {
LoaderInitFunction& Registered() {
  static LoaderInitFunction init;
  return init;
}
}  // namespace

void SetLoaderInit(LoaderInitFunction init) { Registered() = std::move(init); }

bool InitLoaderCache(const std::string& savePath, bool isWebGL) {
  if (!Registered()) {
    LoggerHelper::Error("!!! Loader Init: no loader registered for " + savePath);
    return false;
  }
  return Registered()(savePath, isWebGL);
}

}  // namespace VardelEngine
