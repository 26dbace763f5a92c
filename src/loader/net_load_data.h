// NetLoadData: the typed loading facade over the loader.
//
// Direct loads (LoadUrl, LoadWWWForm, LoadText, LoadNetworkData, LoadMP3Data)
// use the URL as given and put the caller's callback into the request: it
// hears null on failure. Wrapped loads resolve a logical path through the
// registered AssetPathResolver, carry a NetloadParam and answer the caller
// only with a value (never on failure; LoadDllBytes may name a callback for
// that; LoadPanelAssetOrNull answers a failure with null), then record the asset as cached when the
// server was chosen. A cached copy that gives nothing (damaged on disk) loses
// its record and file and is fetched once more from the content server before
// the load counts as failed. A managed value returned by the loader is handed to
// the caller at once where the operation says so. Values are those of
// loaded_value.h.
//
//   NetLoadData::_instance().LoadGameAsset("hero", cb, param, "battle", false, true, 5);
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "loader/load_callback.h"
#include "loader/load_info.h"
#include "loader/net_load_param.h"
#include "loader/www_form.h"
#include "platform/objects/player_service.h"
#include "platform/system/export.h"

namespace platform {
class Player;
}

namespace InterSource {

class VARDEL_API NetLoadData : public platform::PlayerService {
 public:
  using LoadCallback = VardelEngine::LoadCallback;
  using Tag = std::optional<std::string>;
  // The one-argument notification of bundle-dependency loads.
  using LoadDoneAction = std::function<void(bool)>;

  static inline const std::string ab_dir = "ab/";
  static inline const std::string data_vdm = "data/vdm/";
  static inline const std::string data_GoodIconPath = "data/i/";
  static inline const std::string data_CommonTexPath = "data/CommonTex/";

  // The running player's facade; throws std::logic_error without a player.
  static NetLoadData& _instance();
  // Test switch of icon loads: fetch icons from the content server directly.
  static inline bool dynamicTest = false;

  // Direct loads.
  // `maxBytes` > 0: a longer answer fails (the callback hears null).
  void LoadUrl(const std::string& url, LoadCallback loadCompleted, std::any param, std::size_t maxBytes = 0);
  void LoadWWWForm(const std::string& url, std::shared_ptr<const VardelEngine::WWWForm> wwwForm,
                   LoadCallback loadCompleted, std::any param);
  std::any LoadText(const std::string& url, LoadCallback loadCompleted, std::any param, bool IsSaveFile);
  std::any LoadNetworkData(const std::string& url, LoadCallback loadCompleted, std::any param, bool isSaveFile,
                           bool DownloadNow);
  std::any LoadMP3Data(const std::string& url, LoadCallback loadCompleted, std::any param, bool isSaveFile,
                       bool DownloadNow);

  // Wrapped loads by logical path.
  void LoadPanelAssetPre(const std::string& url);
  std::any LoadPanelAsset(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag,
                          bool needDecode);
  void LoadABDependencyPre(const std::string& url, LoadDoneAction loadDoneAction, bool DontDestroy);
  std::any LoadOtherGameAsset(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag,
                              bool DontDestroy, bool needDecode);
  std::any LoadGameAsset(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag,
                         bool DontDestroy, bool needDecode, std::int32_t sourceLoderType);
  void LoadMapItem(const std::string& mapFile, LoadCallback setMapItem, std::any param);
  void LoadMapVdm(const std::string& url, LoadCallback loadCompleted, std::any param);
  // `loadFailed`, when given, hears (null, param) where loadCompleted would
  // hear nothing: the path has no address (at once) or the load failed.
  void LoadDllBytes(const std::string& url, LoadCallback loadCompleted, std::any param, LoadCallback loadFailed = {});
  // LoadPanelAsset for a caller that must hear of a failure: null then, and a
  // managed value is handed over at once.
  void LoadPanelAssetOrNull(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag,
                            bool needDecode);

  // Textures, icons and audio.
  void LoadTextureNoBytes(const std::string& url, LoadCallback loadCompleted, std::any param);
  void LoadTextureNow(const std::string& url, LoadCallback loadCompleted, std::any param);
  void LoadTexture(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag);
  void LoadIconTexture(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag);
  std::any LoadGameAudioAsset(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag,
                              bool DontDestroy, bool needDecode, std::int32_t sourceLoderType);
  // Format code by platform when UsePlatformTextureFormat is set: Windows 12
  // (DXT5), iOS/Android 51 (ASTC 8x8), others 4 (RGBA32).
  static void ParseTextureFormat(VardelEngine::LoadInfo& loadInfo);
  // True for a bare texture folder path ("data/i/", "data/CommonTex/").
  static bool FilterNullTex(const std::string& url);
  // Keeps the audio bundle's container open unless AudioBundleUseUnloadFalse.
  static void CheckAudioUseUnloadFalse(VardelEngine::LoadInfo& loadInfo);

  // Adapter usable as a LoadCallback: a LoadDoneAction param hears whether
  // abobj is a content bundle.
  static void LoadABDependencyPreCallback(const std::any& abobj, const std::any& param);
  static bool UseInsideUI(const std::string&, const LoadCallback&, const std::any&) { return false; }
  static bool UseInsideGameAsset(const std::string&, const LoadCallback&, const std::any&) { return false; }
  // Every ".png" and ".jpg" removed.
  static std::string ReplaceSuffix(std::string url);
  static void SetLocalCache(const std::shared_ptr<NetloadParam>& netparam);

 private:
  friend class platform::Player;
  NetLoadData() = default;

  using CompletionHandler = void (*)(const std::any&, const std::any&);
  // The resolved wrapped request; null request (and only the caller's
  // parameter) when the path has no address.
  struct Prepared {
    std::shared_ptr<VardelEngine::LoadInfo> info;
    std::shared_ptr<NetloadParam> param;
  };
  static Prepared Prepare(const std::string& path, VardelEngine::WWWEnum type, std::int32_t category,
                          LoadCallback loadcb, std::any param, CompletionHandler done);
  // The main asset at a logical path, queued; a managed value answers the
  // caller at once (a throwing callback is logged with `operation`).
  static std::any LoadMainAsset(const char* operation, const std::string& path, std::int32_t category,
                                CompletionHandler done, const LoadCallback& loadCompleted, const std::any& param,
                                Tag manageTag, bool DontDestroy, bool needDecode);
  // The bytes at a logical path, immediately; `missingLine` is logged when
  // the path has no address.
  static void LoadBytesNow(const char* missingLine, const std::string& path, std::int32_t category,
                           CompletionHandler done, LoadCallback loadCompleted, std::any param,
                           LoadCallback loadFailed = {});
  static std::any LoadPanel(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag,
                            bool needDecode, bool answerFailure);

  static void LoadPanelAssetPreDone(const std::any& retValue, const std::any& param);
  static void LoadPanelAssetDone(const std::any& retValue, const std::any& param);
  static void LoadABDependencyPreDone(const std::any& retValue, const std::any& param);
  static void LoadOtherGameAssetDone(const std::any& retValue, const std::any& param);
  static void LoadGameAssetDone(const std::any& retValue, const std::any& param);
  static void LoadMapItemDone(const std::any& retValue, const std::any& param);
  static void LoadVdmDone(const std::any& retValue, const std::any& param);
  static void LoadDllBytesDone(const std::any& retValue, const std::any& param);
  static void LoadTextureDone(const std::any& retValue, const std::any& param);
  // A texture at an already resolved path, in the big-texture queue.
  static void LoadBigTextureAt(const char* operation, const std::string& path, const std::string& url,
                               LoadCallback loadCompleted, std::any param);
  static void LoadIconTextureDone(const std::any& retValue, const std::any& param);
  static void LoadGameAudioAssetDone(const std::any& retValue, const std::any& param);
};

}  // namespace InterSource
