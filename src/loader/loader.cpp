#include "loader/loader.h"

#include <stdexcept>
#include <utility>

#include "core/engine.h"
#include "core/logger_helper.h"
#include "loader/asset_path_resolver.h"
#include "loader/load_fetch.h"
#include "loader/loaded_value.h"
#include "platform/bundle/asset_bundle.h"
#include "platform/media/texture2d.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"
#include "util/main_check_func_helper.h"

namespace VardelEngine {

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

bool IsBundleKind(WWWEnum type) { return type == WWWEnum::ASSETBUNDLE || type == WWWEnum::MAIN_ASSET; }

// Collapses doubled slashes after the scheme's own "//" in one pass.
void CollapseSlashes(std::string& url) {
  if (!StartsWith(url, "http")) return;
  const std::size_t first = url.find("//");
  if (first == std::string::npos || first < 1) return;
  std::string out = url.substr(0, first + 2);
  out.reserve(url.size());
  for (std::size_t i = first + 2; i < url.size();) {
    // Each pair becomes one slash and the output is not scanned again: "a//b" becomes "a/b", while
    // "a////b" becomes "a//b".
    if (url.compare(i, 2, "//") == 0) {
      out.push_back('/');
      i += 2;
    } else {
      out.push_back(url[i++]);
    }
  }
  url.swap(out);
}

// Converts a specific request to its AsyncOperation base, so that the routines yield one common
// type.
std::shared_ptr<platform::AsyncOperation> Wait(std::shared_ptr<platform::AsyncOperation> operation) {
  return operation;
}

}  // namespace

// The state of one load, shared by the nested routines that finish it. Null bytes mean that
// nothing was fetched, as for a bundle opened from its file, and an empty result means that the
// load failed.
struct Loader::Work {
  explicit Work(Request request) : info(std::move(request)) {}
  Request info;
  LoadedBytes bytes;
  std::any result;
  // A descrambled or local-file bundle whose asset was taken: its container
  // is released once the callbacks have run.
  std::shared_ptr<platform::AssetBundle> releaseAfterCallbacks;
};

Loader& Loader::Instance() {
  VARDEL_MAIN_THREAD_ONLY();
  platform::Player* player = platform::Player::Current();
  auto* the_instance = player ? &player->Service<platform::ComponentSlot<Loader>>() : nullptr;
  if (the_instance && the_instance->component) return *the_instance->component.get();
  Engine& engine = Engine::Instance();
  if (!engine.IsInitialed()) engine.Init();
  platform::GameObject* host = engine.GetHostObject();
  if (!host || !the_instance) throw std::logic_error("Loader: the framework host object is gone");
  Loader* loader = host->AddComponent<Loader>();
  the_instance->component = loader;
  return *loader;
}

bool Loader::Init(std::string savePath, bool isWebGL) {
  if (mInitialed) {
    LoggerHelper::Error("!!! Loader Init can Only be called once");
    return false;
  }
  mCache.SetSavePath(std::move(savePath));
  // Needs the save path set above, and runs before mInitialed lets Load accept requests, so the
  // sweep cannot remove a temporary file that a load of this loader is still writing.
  mCache.SweepTemporaryFiles();
  mIsWebGL = isWebGL;
  mInitialed = true;
  return true;
}

std::string Loader::FileUrlPrefix() const {
  if (mIsWebGL) return {};
  return platform::Application::platform() == platform::RuntimePlatform::IPhonePlayer ? "file://" : "file:///";
}

LoadInfoQueue* Loader::GetQueue(std::int32_t key) const {
  const auto it = mLoadQueues.find(key);
  return it == mLoadQueues.end() ? nullptr : it->second.get();
}

bool Loader::IsUrlHandled(const UrlKey& key, std::int32_t c, Pending& found) const {
  if (key.url.empty()) return true;
  LoadInfoQueue* queue = GetQueue(c);
  if (!queue || !queue->Contains(key, found.waiting)) return false;
  found.queue = queue;
  return true;
}

bool Loader::ProcessLocalExist(LoadInfo& info, Pending& found) {
  const std::int32_t c = info.Category;
  const UrlKey key(info.Url);
  if (IsUrlHandled(key, c, found)) return false;
  if (IsUrlHandled(key, ~c, found)) {
    info.Category = ~c;
    return false;
  }
  if (!StartsWith(info.Url, "http")) return true;
  if (mCache.IsCached(info.Url)) {
    info.Url = FileUrlPrefix() + mCache.UrlToCachePath(info.Url);
    info.IsSaveFile = false;
    return false;
  }
  if (info.IsChangeCategory) info.Category = ~c;
  return true;
}

Loader::Pending Loader::FindPending(const UrlKey& key, std::int32_t k,
                                    std::optional<std::int32_t> askedCategory) const {
  const auto asked = [&](std::int32_t key) {
    return askedCategory && (key == *askedCategory || key == ~*askedCategory);
  };
  Pending found;
  if (!asked(k) && IsUrlHandled(key, k, found) && found.queue) return found;
  for (const auto& [category, queue] : mLoadQueues) {
    if (category == k || asked(category)) continue;
    if (queue->Contains(key, found.waiting)) {
      found.queue = queue.get();
      return found;
    }
  }
  return {};
}

std::any Loader::Load(const Request& info) {
  if (!info) {
    LoggerHelper::Error("!!! Loader Load: the request is null");
    return {};
  }
  if (!mInitialed) {
    LoggerHelper::Error("!!! Loader Init is Not be called");
    return {};
  }
  if (info->Category < 0) {
    LoggerHelper::Error("!!! Category must >= 0");
    return {};
  }
  CollapseSlashes(info->Url);
  const std::int32_t submitted = info->Category;
  Pending pending;
  bool asked = false;
  if (!info->ForceLoadOriginURL) asked = ProcessLocalExist(*info, pending);
  if (info->DownloadNow) {
    ProcessImmediateWWW(info);
    return {};
  }
  const std::int32_t k = info->Category;
  if (!GetQueue(k) && !SpawnRoutine(k)) return {};
  if (const auto managed = mManageDict.find(info->Url); managed != mManageDict.end()) return managed->second.data;

  // Hashed once for the lookups below (the cache shortcut may have changed the URL).
  const UrlKey url(info->Url);
  if (!pending.queue) pending = FindPending(url, k, asked ? std::optional(submitted) : std::nullopt);
  if (!pending.queue) {
    LoadInfoQueue& queue = *GetQueue(k);
    if (info->InsertQueue) {
      queue.Insert(info);
    } else {
      queue.Enqueue(info);
    }
    return {};
  }
  LoadInfoQueue& holder = *pending.queue;
  if (info->InsertQueue && pending.waiting) {
    if (info->DontDestroy) pending.waiting->DontDestroy = true;
    if (info->ManageTag && !info->ManageTag->empty()) pending.waiting->ManageTag = info->ManageTag;
    holder.Remove(pending.waiting);
    holder.Insert(pending.waiting);
  }
  const bool handsTag = info->ManageTag && !info->ManageTag->empty();
  if (const auto* followers = holder.Followers(url); followers && (info->DontDestroy || handsTag)) {
    for (const Request& follower : *followers) {
      if (info->DontDestroy) follower->DontDestroy = true;
      if (handsTag) follower->ManageTag = info->ManageTag;
    }
  }
  holder.AddFollower(url, info);
  return {};
}

bool Loader::SpawnRoutine(std::int32_t k) {
  try {
    // Registered before the routine starts, because RoutineUpdate looks its queue up by key and
    // ends at once if there is none.
    mLoadQueues.emplace(k, std::make_shared<LoadInfoQueue>(k));
    StartRoutine(RoutineUpdate(k));
    return true;
  } catch (const std::exception& e) {
    LoggerHelper::Error(std::string("!!! SpawnRoutine ") + e.what());
    return false;
  }
}

void Loader::ClearRestLoadInfo(LoadInfoQueue& queue) {
  VARDEL_MAIN_THREAD_ONLY();
  queue.PruneFollowers();
}

void Loader::ClearQueue(std::int32_t category) {
  // Both the category's own queue and its network queue are cleared. Clear leaves followers alone,
  // so they are pruned separately.
  for (const std::int32_t key : {category, ~category}) {
    if (LoadInfoQueue* queue = GetQueue(key)) {
      queue->Clear();
      ClearRestLoadInfo(*queue);
    }
  }
}

void Loader::ClearAllQueues() {
  for (const auto& [key, queue] : mLoadQueues) {
    queue->Clear();
    ClearRestLoadInfo(*queue);
  }
}

void Loader::ClearManagedByTag(const std::string& tag, bool isCleanDontDestroy) {
  for (auto it = mManageDict.begin(); it != mManageDict.end();) {
    if (it->second.manageTag == tag && (isCleanDontDestroy || !it->second.dontDestroy)) {
      it = mManageDict.erase(it);
    } else {
      ++it;
    }
  }
}

void Loader::ClearAllManaged(bool isCleanDontDestroy) {
  if (isCleanDontDestroy) {
    mManageDict.clear();
    return;
  }
  for (auto it = mManageDict.begin(); it != mManageDict.end();) {
    it = it->second.dontDestroy ? std::next(it) : mManageDict.erase(it);
  }
}

void Loader::SetQueuePauseState(std::int32_t category, bool isPause) {
  for (const std::int32_t key : {category, ~category}) {
    if (LoadInfoQueue* queue = GetQueue(key)) queue->SetPausing(isPause);
  }
}

bool Loader::CheckIsDecrypt(LoadInfo& info, std::span<const std::uint8_t> bytes) {
  if (!IsBundleKind(info.Type)) return false;
  // For bundle kinds the payload itself decides, and whatever the caller set in NeedDecode is
  // overwritten. For other kinds the caller's flag stands.
  info.NeedDecode = !PayloadChecks::HasPlainSignature(bytes);
  return info.NeedDecode;
}

Loader::CarrierProbe* Loader::Probe() {
  platform::Player* player = platform::Player::Current();
  return player ? &player->Service<CarrierProbe>() : nullptr;
}

bool Loader::Is3GLoadFail(const LoadInfo& info, std::span<const std::uint8_t> theBytes) {
  if (!IsBundleKind(info.Type)) return false;
  const CarrierProbe* probe = Probe();
  if (!probe || !probe->isCarrierDataNetwork || !probe->isCarrierDataNetwork()) return false;
  return !PayloadChecks::IsBytesValid(theBytes);
}

bool Loader::ShouldCallbackBeCalled(const LoadCallback& callback) {
  VARDEL_MAIN_THREAD_ONLY();
  return MainCheckFuncHelper::ShouldCallbackBeCalled(callback);
}

bool Loader::ShouldParamNotBeDestroyed(const std::any& param) {
  VARDEL_MAIN_THREAD_ONLY();
  return MainCheckFuncHelper::ShouldParamNotBeDestroyed(param);
}

void Loader::InvokeCallback(const LoadCallback& callback, const std::any& obj, const std::any& param) {
  VARDEL_MAIN_THREAD_ONLY();
  if (!callback) return;
  if (!ShouldCallbackBeCalled(callback) || !ShouldParamNotBeDestroyed(param)) return;
  try {
    callback(obj, param);
  } catch (const std::exception& e) {
    LoggerHelper::Error(std::string("!!! InvokeCallback ") + e.what());
  } catch (...) {
    LoggerHelper::Error("!!! InvokeCallback unknown exception");
  }
}

void Loader::InvokeAll(LoadInfoQueue& queue, const LoadInfo& info, const std::any& result) {
  InvokeCallback(info.Callback, result, info.Param);
  // Taken out before the calls, so a follower that a callback registers for
  // this URL waits for the next download instead of being dropped.
  const std::vector<Request> followers = queue.TakeFollowers(info.Url);
  for (const Request& follower : followers) InvokeCallback(follower->Callback, result, follower->Param);
}

void Loader::ProcessManagerTag(const LoadInfo& info, const std::any& result) {
  if (!result.has_value() || !info.ManageTag || info.ManageTag->empty()) return;
  std::string key = info.Url;
  if (info.IsSaveFile && StartsWith(info.Url, "http")) {
    // A saved download is recorded under its cache file's URL, the form ProcessLocalExist gives a
    // request once that file exists. When the name has no cache path, the original URL stays the
    // key.
    if (const std::string path = mCache.UrlToCachePath(info.Url); !path.empty()) key = FileUrlPrefix() + path;
  }
  if (const std::size_t query = key.rfind('?'); query != std::string::npos) key.resize(query);
  mManageDict.insert_or_assign(key, ManageInfo{*info.ManageTag, result, info.Type, info.DontDestroy});
}

bool Loader::AcceptPayload(Work& work, std::vector<std::uint8_t> bytes) const {
  LoadInfo& info = *work.info;
  work.bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  if (Is3GLoadFail(info, *work.bytes)) {
    LoggerHelper::Error("!!! Loader payload is not a bundle: " + info.Url);
    return false;
  }
  // Has to run before the length test, which reads the NeedDecode value set here. TEXT is exempt
  // from that test because ProduceResult never descrambles it.
  CheckIsDecrypt(info, *work.bytes);
  const bool examined = IsBundleKind(info.Type) || (info.NeedDecode && info.Type != WWWEnum::TEXT);
  if (examined && work.bytes->size() < PayloadChecks::kSignatureLength) {
    LoggerHelper::Error("!!! Loader payload shorter than the bundle signature: " + info.Url);
    return false;
  }
  return true;
}

// Takes one asset out of an open bundle and settles what becomes of the container. With loadAll it
// loads everything and keeps the first asset; otherwise it loads just the first name listed. A
// bundle without assets leaves the result empty.
platform::Routine Loader::OpenBundleForAsset(std::shared_ptr<Work> work, std::shared_ptr<platform::AssetBundle> bundle,
                                             bool loadAll) {
  LoadInfo& info = *work->info;
  std::shared_ptr<platform::Object> asset;
  if (loadAll) {
    auto request = bundle->LoadAllAssetsAsync();
    co_yield Wait(request);
    if (!request->allAssets().empty()) asset = request->allAssets().front();
    if (!asset) platform::Debug::LogError("assetBundle " + info.Url + " has NO asset");
  } else {
    const std::vector<std::string> names = bundle->GetAllAssetNames();
    if (!names.empty()) {
      auto request = bundle->LoadAssetAsync(names.front());
      co_yield Wait(request);
      asset = request->asset();
    }
  }
  // There are three outcomes: the container is released after the callbacks, released now that the
  // asset has been taken, or kept in mOpenBundles when the request asked for it to stay open.
  if (info.BundleUnloadFalse && loadAll) {
    work->releaseAfterCallbacks = std::move(bundle);
  } else if (info.BundleUnloadFalse) {
    bundle->Unload(false);
  } else {
    KeepOpen(std::move(bundle));
  }
  if (asset) work->result = asset;
}

void Loader::ReleaseAfterCallbacks(Work& work) {
  if (work.releaseAfterCallbacks) work.releaseAfterCallbacks->Unload(false);
  work.releaseAfterCallbacks.reset();
}

void Loader::KeepOpen(std::shared_ptr<platform::AssetBundle> bundle) {
  // Bundles unloaded in the meantime are dropped on each addition, so the list does not collect
  // dead entries.
  std::erase_if(mOpenBundles, [](const auto& open) { return open->isUnloaded(); });
  mOpenBundles.push_back(std::move(bundle));
}

bool Loader::AtOnce(const Work& work) {
  const LoadInfo& info = *work.info;
  if (info.Type == WWWEnum::TEXT || info.Type == WWWEnum::BYTES) return true;
  return info.Type == WWWEnum::TEXTURE && work.bytes && !info.NeedDecode;
}

void Loader::ProduceAtOnce(Work& work) {
  LoadInfo& info = *work.info;
  if (info.Type == WWWEnum::TEXT) {
    if (work.bytes)
      work.result = LoadedText(std::make_shared<const std::string>(work.bytes->begin(), work.bytes->end()));
    work.bytes.reset();  // saved already; a large text is not held twice until the callbacks
    return;
  }
  if (info.Type == WWWEnum::BYTES) {
    if (!work.bytes) return;
    if (info.NeedDecode) DecryptDataNoAlloc(*work.bytes);
    work.result = work.bytes;
    return;
  }
  const auto& bytes = *work.bytes;
  if (info.TextureFormat == 0) {
    if (auto texture = platform::Texture2D::Decode(bytes.data(), bytes.size())) {
      work.result = std::shared_ptr<platform::Object>(texture);
    }
  } else {
    auto texture = std::make_shared<platform::Texture2D>(4, 4, info.TextureFormat, false);
    if (texture->LoadImage(bytes.data(), bytes.size())) work.result = std::shared_ptr<platform::Object>(texture);
  }
  if (!work.result.has_value()) LoggerHelper::Error("!!! Loader texture cannot be decoded: " + info.Url);
}

platform::Routine Loader::ProduceResult(std::shared_ptr<Work> work) {
  LoadInfo& info = *work->info;
  // Only the queues open a bundle from its file; an immediate request has
  // fetched the bytes, and those decide.
  const bool fromFile = info.BundleFromLocalFile && !work->bytes;
  const bool plain = !info.NeedDecode && !fromFile;
  std::shared_ptr<platform::AssetBundle> bundle;
  if (plain) {
    bundle = platform::AssetBundle::LoadFromMemory(std::move(*work->bytes));
  } else {
    std::shared_ptr<platform::AssetBundleCreateRequest> open;
    if (fromFile) {
      open = platform::AssetBundle::LoadFromFileAsync(LoadFetch::LocalPath(info.Url));
    } else {
      DecryptDataNoAlloc(*work->bytes);
      open = platform::AssetBundle::LoadFromMemoryAsync(std::move(*work->bytes));
    }
    co_yield Wait(open);
    bundle = open->assetBundle();
  }
  work->bytes.reset();
  if (!bundle) {
    LoggerHelper::Error("!!! assetBundle error: " + info.Url);
    co_return;
  }
  if (info.Type == WWWEnum::ASSETBUNDLE) {
    work->result = bundle;
    co_return;
  }
  co_yield OpenBundleForAsset(work, bundle, !plain);
}

bool Loader::SaveDownload(Work& work) {
  LoadInfo& info = *work.info;
  if (!info.IsSaveFile || !work.bytes) return false;
  // A refused name is logged by SaveFile. A save that failed only at its
  // folder's sync still left the payload there.
  const auto cacheFile = mCache.CacheFilePath(info.Url, false);
  return (!cacheFile || AssetPathResolver::CacheFileReplacing(*cacheFile)) &&
         (mCache.SaveFile(info.Url, *work.bytes) || mCache.Holds(info.Url, *work.bytes));
}

void Loader::DropUnusable(const Work& work, bool saved) const {
  if (!saved || work.result.has_value()) return;
  LoggerHelper::Error("!!! Loader payload gave no result, cache file removed: " + work.info->Url);
  mCache.RemoveFile(work.info->Url);
}

platform::Routine Loader::Finish(std::shared_ptr<Work> work) {
  const bool saved = SaveDownload(*work);
  co_yield ProduceResult(work);
  DropUnusable(*work, saved);
}

void Loader::FinishAtOnce(Work& work) {
  const bool saved = SaveDownload(work);
  ProduceAtOnce(work);
  DropUnusable(work, saved);
}

platform::Routine Loader::RoutineUpdate(std::int32_t category) {
  const auto found = mLoadQueues.find(category);
  if (found == mLoadQueues.end()) {
    LoggerHelper::Error("!!! RoutineUpdate Error category = " + std::to_string(category));
    co_return;
  }
  const std::shared_ptr<LoadInfoQueue> queue = found->second;
  for (;;) {
    while (queue->Count() > 0 && !queue->IsPausing()) {
      const Request request = queue->Dequeue();
      const std::string url = request->Url;
      if (const auto managed = mManageDict.find(url); managed != mManageDict.end()) {
        if (managed->second.type == request->Type)
          InvokeCallback(request->Callback, managed->second.data, request->Param);
        continue;
      }
      auto work = std::make_shared<Work>(request);
      if (!request->BundleFromLocalFile) {
        queue->BeginDownload(url);
        auto fetch = LoadFetch::Start(url, request->Form.get(), request->MaxBytes);
        while (!fetch->isDone()) {
          if (queue->IsPausing()) {
            fetch->Abort();
            break;
          }
          co_yield nullptr;
        }
        queue->EndDownload();
        if (queue->IsPausing()) continue;
        if (queue->IsCancelled() && !request->ClearStillCallback) continue;
        if (fetch->error()) {
          LoggerHelper::Error("!!! Loader load error: " + url + " " + *fetch->error());
          InvokeAll(*queue, *request, {});
          continue;
        }
        if (!AcceptPayload(*work, fetch->TakeBytes())) {
          InvokeAll(*queue, *request, {});
          continue;
        }
      }
      if (AtOnce(*work)) {
        FinishAtOnce(*work);
      } else {
        co_yield Finish(work);
      }
      InvokeAll(*queue, *request, work->result);
      ReleaseAfterCallbacks(*work);
      ProcessManagerTag(*request, work->result);
    }
    co_yield nullptr;
  }
}

void Loader::ProcessImmediateWWW(const Request& info) {
  if (const auto managed = mManageDict.find(info->Url); managed != mManageDict.end()) {
    if (managed->second.type == info->Type) InvokeCallback(info->Callback, managed->second.data, info->Param);
    return;
  }
  StartRoutine(DoProcessImmediateWWW(info));
}

platform::Routine Loader::DoProcessImmediateWWW(Request info) {
  auto fetch = LoadFetch::Start(info->Url, info->Form.get(), info->MaxBytes);
  while (!fetch->isDone()) co_yield nullptr;
  if (fetch->error()) {
    LoggerHelper::Error("!!! Loader load error: " + info->Url + " " + *fetch->error());
    InvokeCallback(info->Callback, {}, info->Param);
    co_return;
  }
  auto work = std::make_shared<Work>(info);
  if (!AcceptPayload(*work, fetch->TakeBytes())) {
    InvokeCallback(info->Callback, {}, info->Param);
    co_return;
  }
  fetch.reset();
  if (AtOnce(*work)) {
    FinishAtOnce(*work);
  } else {
    co_yield Finish(work);
  }
  InvokeCallback(info->Callback, work->result, info->Param);
  ReleaseAfterCallbacks(*work);
  ProcessManagerTag(*info, work->result);
}

}  // namespace VardelEngine
