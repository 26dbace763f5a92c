// Loader: the client's one asset loader, a component on the framework host
// object "VardelEngine".
//
//   auto& loader = Loader::Instance();
//   loader.Init(cacheFolder, false);                   // once, at start-up
//   auto info = std::make_shared<LoadInfo>(url, WWWEnum::TEXT, 7);
//   info->Callback = LoadCallback(panel, &Panel::OnText);
//   loader.Load(info);                                 // answer arrives later
//
// Requests for one URL are merged: while a URL waits or downloads in any
// queue, later queued requests for it become followers and receive the same
// result object. Results with a ManageTag are kept in the managed table and
// answer later requests from memory. Each category c has a local queue (key c:
// local files, cached files) and a network queue (key ~c: remote URLs not
// cached yet), each served one download at a time by its own frame-stepped
// routine; immediate requests (DownloadNow) bypass the queues. Results per
// kind are described in loaded_value.h; a failed load calls back with the
// empty value. Downloaded bytes may go to the download cache
// (download_cache.h); bundle payloads are checked and descrambled
// (payload_checks.h).
//
// Thread-safety: main thread only; callbacks run on the main thread inside
// the routines' steps (or inside Load for managed answers to immediate
// requests), so a callback may submit requests or clear queues.
#pragma once

#include <tsl/ordered_map.h>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "loader/download_cache.h"
#include "loader/load_info.h"
#include "loader/load_info_queue.h"
#include "loader/payload_checks.h"
#include "platform/objects/component.h"
#include "platform/objects/player_service.h"
#include "platform/objects/routine.h"
#include "platform/system/export.h"
#include "platform/system/reachability.h"

namespace platform {
class AssetBundle;
}

namespace VardelEngine {

class VARDEL_API Loader : public platform::Component {
 public:
  using Request = std::shared_ptr<LoadInfo>;

  struct ManageInfo {
    std::string manageTag;
    std::any data;
    WWWEnum type = WWWEnum::BYTES;
    bool dontDestroy = false;
  };

  // The running player's loader; on first use initialises the framework host
  // object when needed and adds the loader to it. Throws std::logic_error
  // when there is no player or its host object is gone.
  static Loader& Instance();

  // Whether the device reaches the internet through a carrier's data network,
  // from the engine's reachability; one per running player, tests may replace it.
  struct CarrierProbe : platform::PlayerService {
    std::function<bool()> isCarrierDataNetwork = [] {
      return platform::Reachability::internetReachability() ==
             platform::NetworkReachability::ReachableViaCarrierDataNetwork;
    };
  };
  // The running player's probe, made on first use; null without a player.
  static CarrierProbe* Probe();

  // Once only: stores the cache folder (a '/' appended when missing) and the
  // web-build flag. A second call logs and returns false.
  bool Init(std::string savePath, bool isWebGL);
  bool IsInitialed() const { return mInitialed; }
  const std::string& SavePath() const { return mCache.SavePath(); }
  bool IsWebGL() const { return mIsWebGL; }

  // Submits a request. Returns the managed value when the URL is managed
  // (queued requests only; no callback follows), otherwise empty. A null
  // request, a call before Init and a negative category are logged and
  // dropped without touching the queues.
  std::any Load(const Request& info);

  void ClearQueue(std::int32_t category);
  void ClearAllQueues();
  // Removes the queue's followers without ClearStillCallback; the lists stay.
  static void ClearRestLoadInfo(LoadInfoQueue& queue);
  void ClearManagedByTag(const std::string& tag, bool isCleanDontDestroy);
  void ClearAllManaged(bool isCleanDontDestroy);
  void SetQueuePauseState(std::int32_t category, bool isPause);

  // Download cache (download_cache.h).
  std::string UrlToCachePath(const std::string& url) const { return mCache.UrlToCachePath(url); }
  std::string GetLocalPathFromUrl(const std::string& url) const { return mCache.UrlToCachePath(url); }
  void SetServerPath(std::string gp, std::string gp2) { mCache.SetServerPath(std::move(gp), std::move(gp2)); }
  bool SaveFile(const std::string& url, std::span<const std::uint8_t> bytes) const {
    return mCache.SaveFile(url, bytes);
  }
  const DownloadCache& Cache() const { return mCache; }

  // Payload checks (payload_checks.h).
  static bool IsByteStartWith(std::span<const std::uint8_t> originBytes, std::span<const std::uint8_t> compareBytes) {
    return PayloadChecks::IsByteStartWith(originBytes, compareBytes);
  }
  static bool IsBytesValid(std::span<const std::uint8_t> theBytes) { return PayloadChecks::IsBytesValid(theBytes); }
  static bool DecryptDataNoAlloc(std::span<std::uint8_t> input) { return PayloadChecks::DecryptDataNoAlloc(input); }
  // For bundle kinds the payload decides NeedDecode: set when the first five
  // bytes differ from the signature (returns true), cleared otherwise.
  static bool CheckIsDecrypt(LoadInfo& info, std::span<const std::uint8_t> bytes);
  // On a carrier data network a bundle download counts only when it starts
  // like a bundle (plain or shifted); true means a failed load.
  static bool Is3GLoadFail(const LoadInfo& info, std::span<const std::uint8_t> theBytes);

  // Callback rules: a free function is always called; a method only while
  // its target engine object lives; an engine-object parameter must live too.
  static bool ShouldCallbackBeCalled(const LoadCallback& callback);
  static bool ShouldParamNotBeDestroyed(const std::any& param);
  // Calls under the rules above; an exception is logged "!!! InvokeCallback ".
  static void InvokeCallback(const LoadCallback& callback, const std::any& obj, const std::any& param);

  // "file://" on iOS, "file:///" elsewhere, none in web-build mode.
  std::string FileUrlPrefix() const;

  // Inspection.
  const tsl::ordered_map<std::string, ManageInfo>& ManageDict() const { return mManageDict; }
  // The queue with this key, or null.
  LoadInfoQueue* GetQueue(std::int32_t key) const;

 private:
  struct Work;
  // Where a URL already waits or downloads: its queue, and the waiting
  // request (none while it is in flight).
  struct Pending {
    LoadInfoQueue* queue = nullptr;
    Request waiting;
  };

  // True for an empty URL or one pending in queue c (then `found` says where).
  bool IsUrlHandled(const UrlKey& key, std::int32_t c, Pending& found) const;
  // Picks the request's queue and may point it at its cache file. Returns
  // true when queues c and ~c were asked for the URL as it now stands.
  bool ProcessLocalExist(LoadInfo& info, Pending& found);
  // Queue k first, then every queue in map order; the two queues of
  // `askedCategory`, already asked, are skipped.
  Pending FindPending(const UrlKey& key, std::int32_t k, std::optional<std::int32_t> askedCategory) const;
  void ProcessImmediateWWW(const Request& info);
  platform::Routine DoProcessImmediateWWW(Request info);
  bool SpawnRoutine(std::int32_t k);
  platform::Routine RoutineUpdate(std::int32_t category);
  // Takes the bytes of a finished transfer and applies the payload checks;
  // false (logged) when the payload is a failed load.
  bool AcceptPayload(Work& work, std::vector<std::uint8_t> bytes) const;
  // Writes the cache file when asked, converts, and removes the cache file
  // again when the payload gave no result; for the bundle results.
  platform::Routine Finish(std::shared_ptr<Work> work);
  // Finish without a routine, for the results made at once (AtOnce): a
  // chain of local loads then runs in one frame.
  void FinishAtOnce(Work& work);
  static bool AtOnce(const Work& work);
  // Writes the download to the cache when asked; whether it is there.
  bool SaveDownload(Work& work);
  void DropUnusable(const Work& work, bool saved) const;
  // The results that need no frame: text, bytes, a plain texture.
  void ProduceAtOnce(Work& work);
  // A bundle, or an asset out of one.
  platform::Routine ProduceResult(std::shared_ptr<Work> work);
  platform::Routine OpenBundleForAsset(std::shared_ptr<Work> work, std::shared_ptr<platform::AssetBundle> bundle,
                                       bool loadAll);
  static void ReleaseAfterCallbacks(Work& work);
  void InvokeAll(LoadInfoQueue& queue, const LoadInfo& info, const std::any& result);
  void ProcessManagerTag(const LoadInfo& info, const std::any& result);

  // Containers left open by requests without BundleUnloadFalse: bundles are
  // weakly registered by the engine, so the loader holds them until someone
  // unloads them (found again with AssetBundle::FindLoaded).
  void KeepOpen(std::shared_ptr<platform::AssetBundle> bundle);

  tsl::ordered_map<std::string, ManageInfo> mManageDict;
  tsl::ordered_map<std::int32_t, std::shared_ptr<LoadInfoQueue>> mLoadQueues;
  DownloadCache mCache;
  std::vector<std::shared_ptr<platform::AssetBundle>> mOpenBundles;
  bool mIsWebGL = false;
  bool mInitialed = false;
};

}  // namespace VardelEngine
