// The loader's one-time initialisation with the download cache folder, as the
// settings call it at start-up (GameConfigManager::InitLoader).
//
// The loader engine registers its Init here (SetLoaderInit); InitLoaderCache
// forwards to it. Without a registered loader it logs an error and returns
// false, so a start-up without a loader is visible in the log.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <string>

namespace VardelEngine {

using LoaderInitFunction = std::function<bool(const std::string& savePath, bool isWebGL)>;

void SetLoaderInit(LoaderInitFunction init);
bool InitLoaderCache(const std::string& savePath, bool isWebGL);

}  // namespace VardelEngine
