// A cached copy that does not load (damaged on disk) is not a dead end: its
// record and file go, and the same request goes once to the content server.
#include <utility>

#include "core/logger_helper.h"
#include "loader/asset_path_resolver.h"
#include "loader/loader.h"
#include "loader/net_load_param_access.h"
#include "util/main_check_func_helper.h"

namespace InterSource {

std::any SubmitWrapped(const std::shared_ptr<VardelEngine::LoadInfo>& info) {
  if (const auto np = NetParam(info->Param); np && np->fromCache) {
    // Without its Param: the copy must not hold the parameter that holds it.
    auto kept = std::make_shared<VardelEngine::LoadInfo>(*info);
    kept->Param.reset();
    np->refetch = std::move(kept);
  }
  return VardelEngine::Loader::Instance().Load(info);
}

bool RefetchFromServer(const std::any& param) {
  const auto np = NetParam(param);
  VardelEngine::AssetPathResolver* resolver = VardelEngine::AssetPathResolver::Current();
  if (!np || !np->refetch || !np->unpackAssetsData || !resolver) return false;
  const std::string path = np->unpackAssetsData->p;
  const std::shared_ptr<const VardelEngine::LoadInfo> original = std::exchange(np->refetch, nullptr);
  VardelEngine::LoggerHelper::Warning("!!! NetLoadData the cached copy of " + path +
                                      " did not load; it is removed and fetched again");
  resolver->DropCachedCopy(path);
  const VardelEngine::AssetPathResolver::Resolution resolution = resolver->CheckAssetUrl(path);
  if (!resolution.finalPath || !resolution.isSave) return false;
  auto again = std::make_shared<NetloadParam>(*np);
  again->unpackAssetsData = resolution.record;
  again->isSave = true;
  again->fromCache = false;
  auto info = std::make_shared<VardelEngine::LoadInfo>(*original);
  info->Url = *resolution.finalPath;
  info->IsSaveFile = true;
  info->Param = again;
  const std::any managed = VardelEngine::Loader::Instance().Load(info);
  if (managed.has_value() && info->Callback) info->Callback(managed, info->Param);
  return true;
}

void AnswerNull(const std::shared_ptr<NetloadParam>& np, const std::string& prefix) {
  if (!np || !np->loadcb) return;
  if (!VardelEngine::MainCheckFuncHelper::ShouldCallbackBeCalled(np->loadcb) ||
      !VardelEngine::MainCheckFuncHelper::ShouldParamNotBeDestroyed(np->param)) {
    return;
  }
  try {
    np->loadcb(std::any(), np->param);
  } catch (const std::exception& e) {
    VardelEngine::LoggerHelper::Error(prefix + e.what() + "    StackTrace:" + StackOf(e));
  }
}

}  // namespace InterSource
