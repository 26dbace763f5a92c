// A content bundle: our container of named assets (templates, textures,
// texts, raw bytes, audio clips, data assets; layout in bundle_format.h).
//
//   std::string error;
//   auto bundle = platform::AssetBundle::LoadFromFile(path, &error);
//   auto panel = bundle->LoadAsset<platform::Template>("tippanel");
//   bundle->Unload(false);      // the container goes, `panel` stays valid
//
// Opening checks the whole container (signature, version, checksum, table
// bounds); a truncated or corrupt bundle gives null and the reason, and an
// error line on the console. Loading an asset decodes it once and returns the
// same object to later calls. Loaded assets are shared values: they live as
// long as someone holds them, whatever happens to the bundle.
//
// A bundle names the bundles it depends on (assets of a template may live in
// them); open bundles are found by name with FindLoaded(), and
// LoadDependencies() opens the missing ones from a folder.
//
// Templates naming templates of the same bundle form chains. Each template's
// chain height is worked out once, from an outline of each text, so a chain
// too deep to parse is refused before parsing any of it, whichever of its
// templates is asked for and however long it is.
//
// Thread-safety: the async operations run the work on a worker thread; the
// bundle's own state is guarded by a lock, so LoadAsset may be called from
// any thread. The by-name registry is guarded as well.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/bundle/bundle_format.h"
#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/system/export.h"
#include "platform/system/thread_annotations.h"

namespace platform {

class AssetBundleCreateRequest;
class AssetBundleRequest;

class VARDEL_API AssetBundle : public Object {
 public:
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<std::uint8_t> bytes, std::string* error = nullptr);
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string path);
  // An open (not unloaded) bundle by its bundle name; null when none is.
  static std::shared_ptr<AssetBundle> FindLoaded(std::string_view bundleName);

  // The bundle's own name (also its object name) and the bundles it needs.
  const std::vector<std::string>& dependencies() const { return dependencies_; }
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(std::string_view assetName) const;

  // Null when the name is unknown, the asset does not decode (an error line
  // says why), or the bundle was unloaded.
  std::shared_ptr<Object> LoadAsset(std::string_view assetName);
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view assetName) {
    return std::dynamic_pointer_cast<T>(LoadAsset(assetName));
  }
  // Every asset that decodes, in table order.
  std::vector<std::shared_ptr<Object>> LoadAllAssets();
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string assetName);
  std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync();

  // Opens each dependency not open yet from folder + "/" + name; returns the
  // dependency bundles in order, null entries where one could not be opened.
  std::vector<std::shared_ptr<AssetBundle>> LoadDependencies(const std::string& folder);

  // Releases the container's bytes. `unloadAllLoadedObjects` also forgets the
  // decoded assets; objects that callers hold stay valid either way.
  void Unload(bool unloadAllLoadedObjects);
  bool isUnloaded() const;

  // Use the factories above; public for std::make_shared.
  AssetBundle(bundle_format::Layout layout, std::vector<std::uint8_t> bytes);
  ~AssetBundle() override;

 private:
  // How far the templates a template names lead, itself included.
  struct ChainHeight {
    int templates = 1;
    int nodes = 1;
    bool cyclic = false;
  };

  std::shared_ptr<Object> Decode(const bundle_format::Entry& entry);
  const bundle_format::Entry* FindEntry(std::string_view assetName) const;
  ChainHeight HeightOf(std::size_t index) EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  // Fixed when the bundle is opened.
  std::vector<std::string> dependencies_;
  std::vector<bundle_format::Entry> entries_;
  std::unordered_map<std::string_view, std::size_t> entryIndex_;  // views into entries_' names
  std::size_t dataOffset_;
  mutable Mutex mutex_;
  std::vector<std::uint8_t> bytes_ GUARDED_BY(mutex_);
  bool unloaded_ GUARDED_BY(mutex_) = false;
  std::unordered_map<std::string, std::shared_ptr<Object>> loaded_ GUARDED_BY(mutex_);
  std::unordered_map<std::size_t, ChainHeight> heights_ GUARDED_BY(mutex_);  // by entry index
};

// Opening a bundle asynchronously; yield it from a routine.
class VARDEL_API AssetBundleCreateRequest : public AsyncOperation {
 public:
  explicit AssetBundleCreateRequest(std::future<std::shared_ptr<AssetBundle>> work);
  bool isDone() const override;
  // Null until done, and when the bundle could not be opened.
  std::shared_ptr<AssetBundle> assetBundle() const;

 private:
  void Collect() const;
  mutable std::future<std::shared_ptr<AssetBundle>> work_;
  mutable std::shared_ptr<AssetBundle> bundle_;
  mutable bool done_ = false;
};

// Loading one or all assets asynchronously; yield it from a routine.
class VARDEL_API AssetBundleRequest : public AsyncOperation {
 public:
  explicit AssetBundleRequest(std::future<std::vector<std::shared_ptr<Object>>> work);
  bool isDone() const override;
  // The asset (the first one, for a load of all); null until done or on failure.
  std::shared_ptr<Object> asset() const;
  const std::vector<std::shared_ptr<Object>>& allAssets() const;

 private:
  void Collect() const;
  mutable std::future<std::vector<std::shared_ptr<Object>>> work_;
  mutable std::vector<std::shared_ptr<Object>> assets_;
  mutable bool done_ = false;
};

}  // namespace platform
