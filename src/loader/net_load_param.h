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
#include "loader/load_info.h"
#include "loader/unpack_assets_data.h"
#include "platform/system/export.h"

namespace InterSource {

struct VARDEL_API NetloadParam {
  VardelEngine::LoadCallback loadcb;                                 // the caller's callback (may be empty)
  std::shared_ptr<VardelEngine::UnpackAssetsData> unpackAssetsData;  // the resolver's record, or null
  std::any param;                                                    // handed back to loadcb
  bool isSave = false;                                               // the content server was chosen
  std::optional<std::string> manageTag;                              // texture loads
  VardelEngine::LoadCallback loadFailed;  // hears (null, param) when the load gives nothing (LoadDllBytes)
  bool fromCache = false;                 // the resolver chose the cache's copy
  // The request as submitted, kept while it reads the cache's copy: a copy
  // that gives nothing is fetched once more from the content server.
  std::shared_ptr<const VardelEngine::LoadInfo> refetch;
  bool answerFailure = false;  // a failure reaches loadcb as null
};

}  // namespace InterSource
