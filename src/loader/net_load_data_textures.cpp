// NetLoadData: textures, icons and audio.
#include <utility>

#include "core/logger_helper.h"
#include "loader/asset_path_resolver.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/loaded_value.h"
#include "loader/loader.h"
#include "loader/net_load_data.h"
#include "loader/net_load_param_access.h"
#include "loader/static_data.h"
#include "platform/media/texture2d.h"
#include "platform/objects/application.h"
#include "platform/system/trim.h"
#include "util/main_check_func_helper.h"

namespace InterSource {

using VardelEngine::Loader;
using VardelEngine::LoadInfo;
using VardelEngine::LoggerHelper;
using VardelEngine::WWWEnum;

namespace {

// Requests carry their category as a plain std::int32_t, so the enumerators are cast once here.
constexpr std::int32_t kBigTexture = static_cast<std::int32_t>(StaticData::SourceLoderType::BIGTEXTURE);
constexpr std::int32_t kSmallTexture = static_cast<std::int32_t>(StaticData::SourceLoderType::SAMLLTEXTURE);

// Goes by the logical path: "data/i/sword" contains "/i/" and counts as small,
// "data/CommonTex/wall" as big. The slash before the i is needed, so "i/sword" would count as big.
std::int32_t TextureCategory(const std::string& url) {
  return url.find("/i/") != std::string::npos ? kSmallTexture : kBigTexture;
}

// Demonstration builds name textures after their record.
void NameForDemo(const std::any& retValue, const std::shared_ptr<NetloadParam>& np) {
  if (!GameSettings::VOK_DEMO || !np || !np->unpackAssetsData) return;
  // A value that is not a platform object gives nothing here and is left unnamed.
  if (auto object = VardelEngine::LoadedValue::As<platform::Object>(retValue)) {
    object->set_name("[TEX] " + np->unpackAssetsData->n);
  }
}

// Requires a non-null np, which is dereferenced without a check. The request keeps np as its
// Param, and that is how `done` later finds the caller's callback.
std::shared_ptr<LoadInfo> TextureRequest(const std::string& url, std::int32_t category,
                                         std::shared_ptr<NetloadParam> np,
                                         void (*done)(const std::any&, const std::any&)) {
  auto info = std::make_shared<LoadInfo>(url, WWWEnum::TEXTURE, category);
  info->NeedDecode = false;
  info->IsSaveFile = np->isSave;
  info->ManageTag = np->manageTag;
  // Must come after the reads of isSave and manageTag, since the move empties np. The Param has to
  // hold exactly a shared_ptr<NetloadParam>, because NetParam casts to that type and gives null
  // for any other.
  info->Param = std::move(np);
  info->Callback = NetLoadData::LoadCallback(done);
  NetLoadData::ParseTextureFormat(*info);
  return info;
}

// What a texture load by logical path carries to its completion.
std::shared_ptr<NetloadParam> ParamFor(const VardelEngine::AssetPathResolver::Resolution& resolution,
                                       const VardelEngine::LoadCallback& loadCompleted, const std::any& param,
                                       std::optional<std::string> manageTag) {
  // Callback and parameter are copied, not moved, because the callers use them again when Load
  // returns a managed value at once.
  auto np = std::make_shared<NetloadParam>();
  np->loadcb = loadCompleted;
  np->unpackAssetsData = resolution.record;
  np->param = param;
  np->manageTag = std::move(manageTag);
  np->isSave = resolution.isSave;
  // Makes SubmitWrapped keep a copy of the request, without which RefetchFromServer has nothing to
  // send again.
  np->fromCache = resolution.fromCache;
  return np;
}

}  // namespace

void NetLoadData::ParseTextureFormat(LoadInfo& loadInfo) {
  // With the setting off, the request keeps the TextureFormat it already had.
  if (!GameSettings::UsePlatformTextureFormat) return;
  switch (platform::Application::platform()) {
    case platform::RuntimePlatform::WindowsPlayer:
      loadInfo.TextureFormat = platform::TextureFormat::DXT5;
      break;
    case platform::RuntimePlatform::IPhonePlayer:
    case platform::RuntimePlatform::Android:
      loadInfo.TextureFormat = platform::TextureFormat::ASTC_8x8;
      break;
    default:
      loadInfo.TextureFormat = platform::TextureFormat::RGBA32;
      break;
  }
}

bool NetLoadData::FilterNullTex(const std::string& url) {
  // Only a bare folder matches, with surrounding blanks ignored: " data/i/ " is filtered,
  // "data/i/sword" is not. Unfiltered, a bare folder would be looked up as "data/i/.bytes".
  const std::string_view trimmed = platform::Trim(url);
  return trimmed == data_GoodIconPath || trimmed == data_CommonTexPath;
}

void NetLoadData::CheckAudioUseUnloadFalse(LoadInfo& loadInfo) {
  // Only ever clears the flag; with the setting on, the request's own value stands.
  if (!GameSettings::AudioBundleUseUnloadFalse) loadInfo.BundleUnloadFalse = false;
}

// A texture at an already resolved path, in the big-texture queue.
void NetLoadData::LoadBigTextureAt(const char* operation, const std::string& path, const std::string& url,
                                   LoadCallback loadCompleted, std::any param) {
  LoggerHelper::Debug(std::string(operation) + "--->path:" + path);
  // An empty path ends the load here with a log line only; the callback is not called. The log
  // names url because path has nothing to show.
  if (path.empty()) {
    LoggerHelper::Error("找不到资源:" + url);
    return;
  }
  // No record and no fromCache are set, so the request goes straight to Loader instead of through
  // SubmitWrapped. If it fails, RefetchFromServer declines and LoadTextureDone answers null.
  auto np = std::make_shared<NetloadParam>();
  np->loadcb = loadCompleted;
  np->param = param;
  const std::any managed = Loader::Instance().Load(TextureRequest(path, kBigTexture, np, &LoadTextureDone));
  AnswerManaged(operation, managed, loadCompleted, param);
}

void NetLoadData::LoadTextureNoBytes(const std::string& url, LoadCallback loadCompleted, std::any param) {
  // The URL serves as the path unchanged: no resolver is asked and no ".bytes" is added.
  LoadBigTextureAt("LoadTextureNoBytes", url, url, std::move(loadCompleted), std::move(param));
}

void NetLoadData::LoadTextureNow(const std::string& url, LoadCallback loadCompleted, std::any param) {
  auto* resolver = VardelEngine::AssetPathResolver::Current();
  // Without a registered resolver the path stays empty, which LoadBigTextureAt logs as a missing
  // asset.
  const std::string path = resolver ? resolver->ForceParsePathIngoreServer(url + ".bytes") : std::string();
  LoadBigTextureAt("LoadTextureNow", path, url, std::move(loadCompleted), std::move(param));
}

void NetLoadData::LoadTexture(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag) {
  // A bare folder or a path with no address returns silently, without calling the callback;
  // LoadIconTexture answers null in both cases.
  if (FilterNullTex(url)) return;
  auto resolution = VardelEngine::AssetPathResolver::Check(url + ".bytes");
  if (!resolution.finalPath || resolution.finalPath->empty()) return;
  auto np = ParamFor(resolution, loadCompleted, param, std::move(manageTag));
  // The category comes from the logical url, not from the resolved address, whose folders could
  // differ.
  const std::any managed =
      SubmitWrapped(TextureRequest(*resolution.finalPath, TextureCategory(url), np, &LoadTextureDone));
  AnswerManaged("LoadTexture", managed, loadCompleted, param);
}

// Answers null where LoadTexture stays silent, so an icon's caller also hears of a bare folder, a
// missing address or a failed load.
void NetLoadData::LoadIconTexture(const std::string& url, LoadCallback loadCompleted, std::any param, Tag manageTag) {
  if (!FilterNullTex(url)) {
    VardelEngine::AssetPathResolver::Resolution resolution;
    if (dynamicTest) {
      resolution.finalPath = config::assetsURL + GameSettings::PLATFORM_SERVER_PATH + url + ".bytes";
      // The resolver is bypassed here, so a record is made by hand; its n gives NameForDemo a name
      // to use.
      resolution.record = std::make_shared<VardelEngine::UnpackAssetsData>();
      resolution.record->n = url;
    } else {
      resolution = VardelEngine::AssetPathResolver::Check(url + ".bytes");
    }
    if (resolution.finalPath && !resolution.finalPath->empty()) {
      auto np = ParamFor(resolution, loadCompleted, param, std::move(manageTag));
      const std::any managed =
          SubmitWrapped(TextureRequest(*resolution.finalPath, TextureCategory(url), np, &LoadIconTextureDone));
      // Written out instead of using AnswerManaged, which only logs a throw. Here a callback that
      // throws on the texture is called a second time with null, so it must tolerate two calls.
      if (managed.has_value() && loadCompleted) {
        try {
          loadCompleted(managed, param);
        } catch (const std::exception& e) {
          loadCompleted(std::any(), param);
          LoggerHelper::Error(std::string("!!! LoadTexture e.Message: ") + e.what() + "    StackTrace:" + StackOf(e));
        }
      }
      // Leaves even when no managed value came back: the load is then pending and
      // LoadIconTextureDone answers it. Falling through would send the caller a null too early.
      return;
    }
  }
  // Reached for a bare folder or a path without an address; the callback runs before this method
  // returns.
  if (loadCompleted) loadCompleted(std::any(), param);
}

std::any NetLoadData::LoadGameAudioAsset(const std::string& url, LoadCallback loadCompleted, std::any param,
                                         Tag manageTag, bool DontDestroy, bool needDecode,
                                         std::int32_t sourceLoderType) {
  if (url.empty()) return {};
  // The logical path is built from the bare name: "bgm/town" becomes "ab/bgm/town.assetbundle".
  // The caller's sourceLoderType is passed on as the request's category.
  auto prepared = Prepare(ab_dir + url + ".assetbundle", WWWEnum::MAIN_ASSET, sourceLoderType, loadCompleted, param,
                          &LoadGameAudioAssetDone);
  // No address: the caller gets an empty value back and the callback is not called.
  if (!prepared.info) return {};
  // All options must be set before SubmitWrapped, which copies the request for a possible refetch;
  // anything set later would be missing from the second attempt.
  prepared.info->ManageTag = std::move(manageTag);
  prepared.info->DontDestroy = DontDestroy;
  prepared.info->NeedDecode = needDecode;
  CheckAudioUseUnloadFalse(*prepared.info);
  std::any managed = SubmitWrapped(prepared.info);
  if (managed.has_value() && loadCompleted) {
    try {
      loadCompleted(managed, param);
    } catch (const std::exception& e) {
      LoggerHelper::Error(std::string(e.what()) + "  path:" + prepared.info->Url + "    StackTrace:" + StackOf(e));
    }
  }
  // A managed value reaches the caller twice, through the callback and as this result. An empty
  // result means that nothing was available at once.
  return managed;
}

void NetLoadData::LoadTextureDone(const std::any& retValue, const std::any& param) {
  const auto np = NetParam(param);
  if (!retValue.has_value()) {
    // The repeated request ends in this same handler. Its parameter has no kept request any more,
    // so a second failure gets past this line and is answered with null instead of looping.
    if (RefetchFromServer(param)) return;
    std::string line = "!!! LoadTextureDone e.Message: retValue is null！";
    if (np && np->unpackAssetsData) line += np->unpackAssetsData->p;
    LoggerHelper::Error(line);
    // A texture that did not download or decode is answered, so its caller
    // does not wait for ever.
    AnswerNull(np, "!!! LoadTextureDone e.Message: ");
    return;
  }
  try {
    NameForDemo(retValue, np);
    if (!np) return;
    // The caller is answered before the asset is recorded as cached; an exception that gets out of
    // this step skips the recording.
    VardelEngine::MainCheckFuncHelper::SafeCallBack(np->loadcb, retValue, np->param);
    SetLocalCache(np);
  } catch (const std::exception& e) {
    LoggerHelper::Error(std::string("!!! LoadTextureDone e.Message: ") + e.what() + "    StackTrace:" + StackOf(e));
  }
}

void NetLoadData::LoadIconTextureDone(const std::any& retValue, const std::any& param) {
  const auto np = NetParam(param);
  // Returning without an answer is right here, because the repeated request will call this handler
  // again.
  if (!retValue.has_value() && RefetchFromServer(param)) return;
  if (retValue.has_value()) {
    try {
      NameForDemo(retValue, np);
      // Called directly, not through SafeCallBack, so a throw reaches the catch below and the
      // caller then also gets null.
      if (np && np->loadcb) np->loadcb(retValue, np->param);
      SetLocalCache(np);
      return;
    } catch (const std::exception& e) {
      LoggerHelper::Error(std::string("!!! LoadTextureDone e.Message: ") + e.what() + "    StackTrace:" + StackOf(e));
    }
  } else if (np && np->unpackAssetsData) {
    LoggerHelper::Error("!!! LoadTextureDone e.Message: retValue is null！" + np->unpackAssetsData->p);
  } else {
    LoggerHelper::Error("!!! LoadTextureDone e.Message: retValue is null！???");
  }
  // Shared end of both failures: no value arrived, or handling the value threw. Success has
  // already returned above.
  if (np && np->loadcb) np->loadcb(std::any(), np->param);
}

void NetLoadData::LoadGameAudioAssetDone(const std::any& retValue, const std::any& param) {
  if (!retValue.has_value()) {
    // The result is ignored because both outcomes end here: either the repeated request calls this
    // handler again, or the load has failed and the audio caller is not told.
    RefetchFromServer(param);
    return;
  }
  const auto np = NetParam(param);
  try {
    if (!np) return;
    VardelEngine::MainCheckFuncHelper::SafeCallBack(np->loadcb, retValue, np->param);
    SetLocalCache(np);
  } catch (const std::exception& e) {
    // The record may be null, so its path is added to the log only when there is one.
    std::string where = np && np->unpackAssetsData ? "  " + np->unpackAssetsData->p : std::string();
    LoggerHelper::Error(std::string(e.what()) + where + "    StackTrace:" + StackOf(e));
  }
}

}  // namespace InterSource
