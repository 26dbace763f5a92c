#include "loader/net_load_data.h"

#include <stdexcept>
#include <utility>

#include "core/logger_helper.h"
#include "loader/asset_path_resolver.h"
#include "loader/loaded_value.h"
#include "loader/loader.h"
#include "loader/net_load_param_access.h"
#include "loader/static_data.h"
#include "platform/objects/player.h"
#include "platform/system/main_thread.h"
#include "util/main_check_func_helper.h"

namespace InterSource {

using VardelEngine::Loader;
using VardelEngine::LoadInfo;
using VardelEngine::LoggerHelper;
using VardelEngine::WWWEnum;

namespace {

// Each category c owns two loader queues, keyed c and ~c, so 7 uses the keys 7 and -8.
constexpr std::int32_t Category(StaticData::SourceLoderType type) { return static_cast<std::int32_t>(type); }

// The common completion: a value reaches the caller (safely) and the record
// is marked as cached. A failure first gives a damaged cached copy its second
// chance, then reaches the caller only when the load asked for that.
// `withPath` adds the record's p.
void Complete(const std::any& retValue, const std::any& param, const std::string& prefix, bool withPath = false) {
  const auto np = NetParam(param);
  if (!retValue.has_value()) {
    if (RefetchFromServer(param)) return;
    if (np && np->answerFailure) AnswerNull(np, prefix);
    return;
  }
  try {
    if (!np) return;
    VardelEngine::MainCheckFuncHelper::SafeCallBack(np->loadcb, retValue, np->param);
    NetLoadData::SetLocalCache(np);
  } catch (const std::exception& e) {
    std::string where;
    if (withPath && np && np->unpackAssetsData) where = "  " + np->unpackAssetsData->p;
    LoggerHelper::Error(prefix + e.what() + where + "    StackTrace:" + StackOf(e));
  }
}

// The failure answer of a load that asked for one, under the loader's callback rules.
void Failed(const NetLoadData::LoadCallback& loadFailed, const std::any& param, const std::string& prefix) {
  if (!loadFailed || !Loader::ShouldCallbackBeCalled(loadFailed) || !Loader::ShouldParamNotBeDestroyed(param)) return;
  try {
    loadFailed({}, param);
  } catch (const std::exception& e) {
    LoggerHelper::Error(prefix + e.what() + "    StackTrace:" + StackOf(e));
  }
}

// For URLs used as they stand: the path is not resolved and there is no NetloadParam, so the
// loader hands cb and param straight back and no asset record is marked.
std::shared_ptr<LoadInfo> Direct(const std::string& url, WWWEnum type, std::int32_t category,
                                 NetLoadData::LoadCallback cb, std::any param) {
  auto info = std::make_shared<LoadInfo>(url, type, category);
  info->Callback = std::move(cb);
  info->Param = std::move(param);
  return info;
}

}  // namespace

NetLoadData& NetLoadData::_instance() {
  VARDEL_MAIN_THREAD_ONLY();
  platform::Player* player = platform::Player::Current();
  if (!player) throw std::logic_error("NetLoadData: no running player");
  return player->Service<NetLoadData>();
}

void NetLoadData::LoadUrl(const std::string& url, LoadCallback loadCompleted, std::any param, std::size_t maxBytes) {
  auto info = Direct(url, WWWEnum::TEXT, Category(StaticData::SourceLoderType::TEXT), std::move(loadCompleted),
                     std::move(param));
  info->MaxBytes = maxBytes;
  Loader::Instance().Load(info);
}

void NetLoadData::LoadWWWForm(const std::string& url, std::shared_ptr<const VardelEngine::WWWForm> wwwForm,
                              LoadCallback loadCompleted, std::any param) {
  auto info = Direct(url, WWWEnum::TEXT, Category(StaticData::SourceLoderType::TEXT), std::move(loadCompleted),
                     std::move(param));
  info->Form = std::move(wwwForm);
  // Queued requests are merged by URL, so a second form sent to the same URL while the first waits
  // would receive the first form's answer. An immediate request bypasses the queues and gets its
  // own.
  info->DownloadNow = true;
  Loader::Instance().Load(info);
}

std::any NetLoadData::LoadText(const std::string& url, LoadCallback loadCompleted, std::any param, bool IsSaveFile) {
  auto info = Direct(url, WWWEnum::TEXT, Category(StaticData::SourceLoderType::TEXT), std::move(loadCompleted),
                     std::move(param));
  info->IsSaveFile = IsSaveFile;
  // A value returned here is the whole answer, and loadCompleted will not be called for it. On an
  // empty return the answer, if one comes, arrives through the callback.
  return Loader::Instance().Load(info);
}

std::any NetLoadData::LoadNetworkData(const std::string& url, LoadCallback loadCompleted, std::any param,
                                      bool isSaveFile, bool DownloadNow) {
  auto info = Direct(url, WWWEnum::BYTES, Category(StaticData::SourceLoderType::NETSOURCE), std::move(loadCompleted),
                     std::move(param));
  info->IsSaveFile = isSaveFile;
  // With DownloadNow set, a managed value is delivered through the callback, possibly before Load
  // returns, so whatever the callback uses must be ready before this call.
  info->DownloadNow = DownloadNow;
  return Loader::Instance().Load(info);
}

std::any NetLoadData::LoadMP3Data(const std::string& url, LoadCallback loadCompleted, std::any param, bool isSaveFile,
                                  bool DownloadNow) {
  // Same request as LoadNetworkData under another category. A queue serves one download at a time,
  // so these downloads do not line up behind NETSOURCE ones.
  auto info = Direct(url, WWWEnum::BYTES, Category(StaticData::SourceLoderType::MP3), std::move(loadCompleted),
                     std::move(param));
  info->IsSaveFile = isSaveFile;
  info->DownloadNow = DownloadNow;
  return Loader::Instance().Load(info);
}

NetLoadData::Prepared NetLoadData::Prepare(const std::string& path, WWWEnum type, std::int32_t category,
                                           LoadCallback loadcb, std::any param, CompletionHandler done) {
  auto resolution = VardelEngine::AssetPathResolver::Check(path);
  auto np = std::make_shared<NetloadParam>();
  np->param = std::move(param);
  // Without an address only the caller's parameter comes back.
  if (!resolution.finalPath || resolution.finalPath->empty()) return {nullptr, std::move(np)};
  np->loadcb = std::move(loadcb);
  np->unpackAssetsData = std::move(resolution.record);
  np->isSave = resolution.isSave;
  np->fromCache = resolution.fromCache;
  auto info = std::make_shared<LoadInfo>(*resolution.finalPath, type, category);
  info->IsSaveFile = resolution.isSave;
  info->Param = np;
  info->Callback = LoadCallback(done);
  return {std::move(info), std::move(np)};
}

void NetLoadData::LoadPanelAssetPre(const std::string& url) {
  auto prepared = Prepare(url, WWWEnum::MAIN_ASSET, Category(StaticData::SourceLoderType::ASSET), nullptr, {},
                          &LoadPanelAssetPreDone);
  if (!prepared.info) {
    LoggerHelper::Error("LoadPanelAssetPre-----url is null!");
    return;
  }
  prepared.info->NeedDecode = false;
  prepared.info->DontDestroy = true;
  prepared.info->ManageTag = "Panelcache";
  SubmitWrapped(prepared.info);
}

std::any NetLoadData::LoadPanelAsset(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag,
                                     bool needDecode) {
  return LoadPanel(url, std::move(loadCompleted), std::move(param), std::move(manageTag), needDecode, false);
}

void NetLoadData::LoadPanelAssetOrNull(const std::string& url, LoadCallback loadCompleted, std::any param,
                                       Tag manageTag, bool needDecode) {
  const LoadCallback answer = loadCompleted;
  const std::any kept = param;
  const std::any managed =
      LoadPanel(url, std::move(loadCompleted), std::move(param), std::move(manageTag), needDecode, true);
  if (managed.has_value()) AnswerManaged("LoadPanelAsset", managed, answer, kept);
}

std::any NetLoadData::LoadPanel(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag,
                                bool needDecode, bool answerFailure) {
  auto prepared = Prepare(url, WWWEnum::MAIN_ASSET, Category(StaticData::SourceLoderType::ASSET), loadCompleted, param,
                          &LoadPanelAssetDone);
  if (!prepared.info) {
    if (answerFailure) {
      auto np = std::make_shared<NetloadParam>();
      np->loadcb = std::move(loadCompleted);
      np->param = std::move(param);
      AnswerNull(np, "!!! LoadPanelAssetDone e.Message: ");
    }
    return {};
  }
  prepared.param->answerFailure = answerFailure;
  prepared.info->ManageTag = std::move(manageTag);
  prepared.info->NeedDecode = needDecode;
  prepared.info->InsertQueue = true;
  LoggerHelper::Debug("LoadPanelAsset-------------finalPath>>" + prepared.info->Url);
  return SubmitWrapped(prepared.info);
}

void NetLoadData::LoadABDependencyPre(const std::string& url, LoadDoneAction loadDoneAction, bool /*DontDestroy*/) {
  LoggerHelper::Debug("LoadOtherGameAsset-------------------->>>>>" + url);
  auto prepared = Prepare(url, WWWEnum::ASSETBUNDLE, Category(StaticData::SourceLoderType::VOKLOCALASSET), nullptr,
                          loadDoneAction, &LoadABDependencyPreDone);
  if (!prepared.info) {
    LoggerHelper::Error("LoadABDependencyPre-----url is null!");
    return;
  }
  LoggerHelper::Debug("LoadABDependencyPre-->>" + prepared.info->Url);
  prepared.info->NeedDecode = true;
  prepared.info->DontDestroy = true;
  prepared.info->ManageTag = "dependency";
  const std::any managed = SubmitWrapped(prepared.info);
  if (managed.has_value() && loadDoneAction) loadDoneAction(true);
}

std::any NetLoadData::LoadMainAsset(const char* operation, const std::string& path, std::int32_t category,
                                    CompletionHandler done, const LoadCallback& loadCompleted, const std::any& param,
                                    Tag manageTag, bool DontDestroy, bool needDecode) {
  auto prepared = Prepare(path, WWWEnum::MAIN_ASSET, category, loadCompleted, param, done);
  if (!prepared.info) return {};
  prepared.info->ManageTag = std::move(manageTag);
  prepared.info->DontDestroy = DontDestroy;
  prepared.info->NeedDecode = needDecode;
  std::any managed = SubmitWrapped(prepared.info);
  AnswerManaged(operation, managed, loadCompleted, param, "  path:" + prepared.info->Url);
  return managed;
}

std::any NetLoadData::LoadOtherGameAsset(const std::string& url, LoadCallback loadCompleted, std::any param,
                                         Tag manageTag, bool DontDestroy, bool needDecode) {
  if (url.empty()) return {};
  return LoadMainAsset("LoadOtherGameAsset", url, Category(StaticData::SourceLoderType::VOKASSET),
                       &LoadOtherGameAssetDone, loadCompleted, param, std::move(manageTag), DontDestroy, needDecode);
}

std::any NetLoadData::LoadGameAsset(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag,
                                    bool DontDestroy, bool needDecode, std::int32_t sourceLoderType) {
  // Must come before the path is built: an empty url would turn into ab_dir plus ".assetbundle",
  // which is no longer empty. With "ui/shop" the path ends in "ui/shop.assetbundle".
  if (url.empty()) return {};
  // The category is the caller's own number here; the loader logs and drops a negative one,
  // because negative keys belong to the network queues.
  return LoadMainAsset("LoadGameAsset", ab_dir + url + ".assetbundle", sourceLoderType, &LoadGameAssetDone,
                       loadCompleted, param, std::move(manageTag), DontDestroy, needDecode);
}

void NetLoadData::LoadMapItem(const std::string& mapFile, LoadCallback setMapItem, std::any param) {
  auto prepared = Prepare(mapFile, WWWEnum::MAIN_ASSET, Category(StaticData::SourceLoderType::MAP),
                          std::move(setMapItem), std::move(param), &LoadMapItemDone);
  if (!prepared.info) return;
  prepared.info->NeedDecode = true;
  SubmitWrapped(prepared.info);
}

void NetLoadData::LoadBytesNow(const char* missingLine, const std::string& path, std::int32_t category,
                               CompletionHandler done, LoadCallback loadCompleted, std::any param,
                               LoadCallback loadFailed) {
  auto prepared = Prepare(path, WWWEnum::BYTES, category, std::move(loadCompleted), std::move(param), done);
  if (!prepared.info) {
    LoggerHelper::Error(missingLine);
    Failed(loadFailed, prepared.param->param, std::string(missingLine) + " ");
    return;
  }
  prepared.param->loadFailed = std::move(loadFailed);
  prepared.info->DownloadNow = true;
  SubmitWrapped(prepared.info);
}

void NetLoadData::LoadMapVdm(const std::string& url, LoadCallback loadCompleted, std::any param) {
  LoadBytesNow("LoadMapVdm--->null!", data_vdm + url, Category(StaticData::SourceLoderType::NEW), &LoadVdmDone,
               std::move(loadCompleted), std::move(param));
}

void NetLoadData::LoadDllBytes(const std::string& url, LoadCallback loadCompleted, std::any param,
                               LoadCallback loadFailed) {
  LoadBytesNow("LoadDllBytes--->null!", ab_dir + url, Category(StaticData::SourceLoderType::TEXT), &LoadDllBytesDone,
               std::move(loadCompleted), std::move(param), std::move(loadFailed));
}

void NetLoadData::LoadABDependencyPreCallback(const std::any& abobj, const std::any& param) {
  VARDEL_MAIN_THREAD_ONLY();
  try {
    if (const auto* action = std::any_cast<LoadDoneAction>(&param); action && *action) {
      (*action)(VardelEngine::LoadedValue::Bundle(abobj) != nullptr);
    }
  } catch (const std::exception& e) {
    LoggerHelper::Error(std::string("!!! LoadABDependencyPreCallback e.Message: ") + e.what() +
                        "    StackTrace:" + StackOf(e));
  }
}

std::string NetLoadData::ReplaceSuffix(std::string url) {
  for (const std::string suffix : {".png", ".jpg"}) {
    // Both suffixes are four characters long, which the erase count relies on. Matches are removed
    // anywhere in the string, not just at its end: "a.png_b.jpg" becomes "a_b". The search resumes
    // at the same index because the rest has moved up; the match is case-sensitive, so ".PNG"
    // stays.
    for (std::size_t at = url.find(suffix); at != std::string::npos; at = url.find(suffix, at)) url.erase(at, 4);
  }
  return url;
}

void NetLoadData::SetLocalCache(const std::shared_ptr<NetloadParam>& netparam) {
  VARDEL_MAIN_THREAD_ONLY();
  if (!netparam || !netparam->isSave || !netparam->unpackAssetsData) return;
  if (auto* resolver = VardelEngine::AssetPathResolver::Current()) {
    resolver->SetLocalUnpackAssetsData(netparam->unpackAssetsData);
  }
}

void NetLoadData::LoadPanelAssetPreDone(const std::any& retValue, const std::any& param) {
  if (!retValue.has_value()) {
    RefetchFromServer(param);
    return;
  }
  try {
    SetLocalCache(NetParam(param));
  } catch (const std::exception& e) {
    LoggerHelper::Error(std::string(e.what()) + "    StackTrace:" + StackOf(e));
  }
}

void NetLoadData::LoadPanelAssetDone(const std::any& retValue, const std::any& param) {
  Complete(retValue, param, "!!! LoadPanelAssetDone e.Message: ");
}

void NetLoadData::LoadABDependencyPreDone(const std::any& retValue, const std::any& param) {
  if (!retValue.has_value() && RefetchFromServer(param)) return;
  const auto np = NetParam(param);
  try {
    if (np) {
      if (const auto* action = std::any_cast<LoadDoneAction>(&np->param); action && *action) {
        (*action)(retValue.has_value());
      }
    }
    // A failed download left nothing in the cache to record.
    if (retValue.has_value()) SetLocalCache(np);
  } catch (const std::exception& e) {
    LoggerHelper::Error(std::string("!!! LoadABDependencyPreDone e.Message: ") + e.what() +
                        "    StackTrace:" + StackOf(e));
  }
}

void NetLoadData::LoadOtherGameAssetDone(const std::any& retValue, const std::any& param) {
  // With an empty prefix the log line starts with the exception's own message.
  Complete(retValue, param, "");
}

void NetLoadData::LoadGameAssetDone(const std::any& retValue, const std::any& param) {
  // The final argument adds the record's p to the error line, showing which asset the failing
  // callback was handling.
  Complete(retValue, param, "!!! LoadGameAssetDone e.Message: ", true);
}

void NetLoadData::LoadMapItemDone(const std::any& retValue, const std::any& param) {
  Complete(retValue, param, "!!! LoadMapItemDone e.Message: ");
}

void NetLoadData::LoadVdmDone(const std::any& retValue, const std::any& param) {
  Complete(retValue, param, "!!! LoadVdmDone e.Message: ");
}

void NetLoadData::LoadDllBytesDone(const std::any& retValue, const std::any& param) {
  if (!retValue.has_value()) {
    if (RefetchFromServer(param)) return;
    if (const auto np = NetParam(param)) Failed(np->loadFailed, np->param, "!!! LoadDllBytesDone e.Message: ");
    return;
  }
  Complete(retValue, param, "!!! LoadDllBytesDone e.Message: ");
}

}  // namespace InterSource
