// NetloadParam: what the typed loader's wrapped loads carry as the request's
// Param, so their completion handlers can answer the caller and mark the
// asset as cached.
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "loader/load_callback.h"
#include "loader/unpack_assets_data.h"

namespace InterSource {

struct NetloadParam {
  VardelEngine::LoadCallback loadcb;                                 // the caller's callback (may be empty)
  std::shared_ptr<VardelEngine::UnpackAssetsData> unpackAssetsData;  // the resolver's record, or null
  std::any param;                                                    // handed back to loadcb
  bool isSave = false;                                               // the content server was chosen
  std::optional<std::string> manageTag;                              // texture loads
  VardelEngine::LoadCallback loadFailed;  // hears (null, param) when the load gives nothing (LoadDllBytes)
};

}  // namespace InterSource
