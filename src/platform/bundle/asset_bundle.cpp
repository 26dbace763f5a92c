#include "platform/bundle/asset_bundle.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_set>

#include "platform/bundle/data_asset.h"
#include "platform/bundle/text_asset.h"
#include "platform/files/bounded_json.h"
#include "platform/media/audio_clip.h"
#include "platform/media/texture2d.h"
#include "platform/objects/template.h"
#include "platform/system/console_log.h"

namespace platform {
namespace {

// Every open bundle by name, oldest first: two copies of one bundle may be
// open at once, and unloading one must not hide the other.
Mutex registryMutex;
// Weak pointers, so being listed keeps no bundle alive. std::less<> lets FindLoaded search with a
// string_view without building a string.
std::map<std::string, std::vector<std::weak_ptr<AssetBundle>>, std::less<>> registry GUARDED_BY(registryMutex);

void Register(const std::shared_ptr<AssetBundle>& bundle) {
  if (bundle->name().empty()) return;
  MutexLock lock(registryMutex);
  auto& copies = registry[bundle->name()];
  std::erase_if(copies, [](const auto& copy) { return copy.expired(); });
  copies.push_back(bundle);
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>* out, std::string* error) {
  // Opened at the end so that tellg gives the size. An empty file succeeds here, and ParseBundle
  // then rejects it for its missing signature.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    *error = "cannot open " + path;
    return false;
  }
  const auto size = file.tellg();
  if (size < 0) {
    *error = "cannot read " + path;
    return false;
  }
  out->resize(static_cast<std::size_t>(size));
  file.seekg(0);
  if (size > 0 && !file.read(reinterpret_cast<char*>(out->data()), size)) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

// Which assets this thread is decoding, so a template naming itself as an
// asset fails instead of recursing forever.
thread_local std::unordered_set<const void*> decoding;

}  // namespace

AssetBundle::AssetBundle(bundle_format::Layout layout, std::vector<std::uint8_t> bytes)
    : Object(std::move(layout.name)),
      dependencies_(std::move(layout.dependencies)),
      entries_(std::move(layout.entries)),
      dataOffset_(layout.dataOffset),
      bytes_(std::move(bytes)) {
  // By name, so loading every asset of a large bundle stays linear.
  entryIndex_.reserve(entries_.size());
  // The keys are views into the names in entries_, so that vector must not change afterwards.
  // ParseBundle has refused duplicate names, so each entry gets its index.
  for (std::size_t i = 0; i < entries_.size(); ++i) entryIndex_.emplace(entries_[i].name, i);
}

AssetBundle::~AssetBundle() {
  MutexLock lock(registryMutex);
  auto it = registry.find(name());
  if (it == registry.end()) return;
  // Once the last shared_ptr is gone, this bundle's own weak pointer has expired too, so the sweep
  // removes it and leaves other living copies of the name.
  std::erase_if(it->second, [](const auto& copy) { return copy.expired(); });
  if (it->second.empty()) registry.erase(it);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes, std::string* error) {
  bundle_format::Layout layout;
  std::string reason;
  if (!bundle_format::ParseBundle(bytes.data(), bytes.size(), &layout, &reason)) {
    Debug::LogError("AssetBundle: " + reason);
    if (error) *error = reason;
    return nullptr;
  }
  auto bundle = std::make_shared<AssetBundle>(std::move(layout), std::move(bytes));
  Register(bundle);
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!ReadFile(path, &bytes, &reason)) {
    Debug::LogError("AssetBundle: " + reason);
    if (error) *error = reason;
    return nullptr;
  }
  auto bundle = LoadFromMemory(std::move(bytes), &reason);
  if (!bundle && error) *error = path + ": " + reason;
  return bundle;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes) {
  // The lambda is mutable so that it can move its buffer on instead of copying it. A future from
  // std::async waits in its destructor, so dropping the request early blocks until the work ends.
  return std::make_shared<AssetBundleCreateRequest>(std::async(
      std::launch::async, [bytes = std::move(bytes)]() mutable { return LoadFromMemory(std::move(bytes)); }));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string path) {
  return std::make_shared<AssetBundleCreateRequest>(
      std::async(std::launch::async, [path = std::move(path)] { return LoadFromFile(path); }));
}

std::shared_ptr<AssetBundle> AssetBundle::FindLoaded(std::string_view bundleName) {
  // Must outlive the lock below: one of these pointers may become the last owner, and ~AssetBundle
  // takes registryMutex, so releasing it under the lock would deadlock.
  std::vector<std::shared_ptr<AssetBundle>> copies;
  {
    MutexLock lock(registryMutex);
    auto it = registry.find(bundleName);
    if (it == registry.end()) return nullptr;
    for (const auto& copy : it->second) {
      if (auto open = copy.lock()) copies.push_back(std::move(open));
    }
  }
  // The newest copy still open.
  for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
    // An unloaded bundle stays registered while someone holds it. With copies 1, 2 and 3 opened in
    // that order and 3 unloaded, copy 2 is returned.
    if (!(*it)->isUnloaded()) return *it;
  }
  return nullptr;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  MutexLock lock(mutex_);
  std::vector<std::string> names;
  if (unloaded_) return names;
  for (const auto& entry : entries_) names.push_back(entry.name);
  return names;
}

bool AssetBundle::Contains(std::string_view assetName) const {
  MutexLock lock(mutex_);
  return !unloaded_ && FindEntry(assetName) != nullptr;
}

// Needs no lock, as the table is fixed after construction. The pointer stays valid for the
// bundle's lifetime, even after Unload.
const bundle_format::Entry* AssetBundle::FindEntry(std::string_view assetName) const {
  const auto it = entryIndex_.find(assetName);
  return it == entryIndex_.end() ? nullptr : &entries_[it->second];
}

AssetBundle::ChainHeight AssetBundle::HeightOf(std::size_t index) {
  if (auto known = heights_.find(index); known != heights_.end()) return known->second;
  // Depth first without recursion: a chain may be as long as the bundle.
  struct Frame {
    std::size_t index = 0;
    Template::Outline outline;
    std::size_t next = 0;
    int pendingLevel = 0;  // level of the node naming the template being worked out
    ChainHeight height;
  };
  const char* data = reinterpret_cast<const char*>(bytes_.data() + dataOffset_);
  const auto open = [this, data](std::size_t at) {
    const bundle_format::Entry& entry = entries_[at];
    Frame frame;
    frame.index = at;
    frame.outline = Template::Sketch(std::string_view(data + entry.offset, entry.size));
    frame.height.nodes = frame.outline.levels;
    return frame;
  };
  const auto add = [](ChainHeight& to, int level, const ChainHeight& named) {
    to.templates = std::max(to.templates, 1 + named.templates);
    to.nodes = std::max(to.nodes, level + named.nodes);
    to.cyclic = to.cyclic || named.cyclic;
  };
  std::vector<Frame> stack;
  std::unordered_set<std::size_t> onStack{index};
  stack.push_back(open(index));
  ChainHeight finished;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.outline.assets.size()) {
      finished = top.height;
      heights_.emplace(top.index, finished);
      onStack.erase(top.index);
      stack.pop_back();
      if (!stack.empty()) add(stack.back().height, stack.back().pendingLevel, finished);
      continue;
    }
    const auto& [level, assetName] = top.outline.assets[top.next++];
    const auto named = entryIndex_.find(assetName);
    if (named == entryIndex_.end() || entries_[named->second].kind != AssetKind::Template) continue;
    if (auto known = heights_.find(named->second); known != heights_.end()) {
      add(top.height, level, known->second);
    } else if (onStack.contains(named->second)) {
      top.height.cyclic = true;
    } else {
      top.pendingLevel = level;
      onStack.insert(named->second);
      stack.push_back(open(named->second));
    }
  }
  return finished;
}

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view assetName) {
  MutexLock lock(mutex_);
  if (unloaded_) return nullptr;
  const bundle_format::Entry* entry = FindEntry(assetName);
  if (!entry) return nullptr;
  if (auto it = loaded_.find(entry->name); it != loaded_.end()) return it->second;
  if (entry->kind == AssetKind::Template) {
    const ChainHeight height = HeightOf(static_cast<std::size_t>(entry - entries_.data()));
    if (height.cyclic) {
      Debug::LogError("AssetBundle " + name() + ": asset " + entry->name + " refers to itself");
      return nullptr;
    }
    if (const std::string why = Template::ChainRefusal(entry->name, height.templates, height.nodes); !why.empty()) {
      Debug::LogError("AssetBundle " + name() + ": " + why);
      return nullptr;
    }
  }
  if (!decoding.insert(entry).second) {
    Debug::LogError("AssetBundle " + name() + ": asset " + entry->name + " refers to itself");
    return nullptr;
  }
  // Decoding may load further assets of this bundle (a template's textures).
  lock.Unlock();
  auto asset = Decode(*entry);
  decoding.erase(entry);
  lock.Lock();
  if (!asset || unloaded_) return asset;
  return loaded_.emplace(entry->name, asset).first->second;
}

std::shared_ptr<Object> AssetBundle::Decode(const bundle_format::Entry& entry) {
  std::vector<std::uint8_t> data;
  {
    MutexLock lock(mutex_);
    if (unloaded_) return nullptr;
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(dataOffset_ + entry.offset);
    data.assign(begin, begin + static_cast<std::ptrdiff_t>(entry.size));
  }
  const std::string where = "AssetBundle " + name() + ": " + AssetKindName(entry.kind) + " " + entry.name;
  switch (entry.kind) {
    case AssetKind::Texture: {
      std::string reason;
      auto texture = Texture2D::Decode(data.data(), data.size(), TextureFormat::RGBA32, &reason);
      if (!texture) {
        Debug::LogError(where + " is not a usable PNG/JPEG image: " + reason);
        return nullptr;
      }
      texture->set_name(entry.name);
      return texture;
    }
    case AssetKind::Text:
    case AssetKind::Bytes:
      return std::make_shared<TextAsset>(entry.name, std::move(data));
    case AssetKind::AudioClip:
      return std::make_shared<AudioClip>(entry.name, entry.info, std::move(data));
    case AssetKind::Data: {
      std::string json(data.begin(), data.end());
      rapidjson::Document document;
      if (const auto refusal = ParseJson(json, DocumentKind::Record, &document)) {
        Debug::LogError(where + " is not a JSON document: " + *refusal);
        return nullptr;
      }
      return std::make_shared<DataAsset>(entry.name, entry.info, std::move(json));
    }
    case AssetKind::Template: {
      auto self = std::static_pointer_cast<AssetBundle>(shared_from_this());
      auto resolve = [self](std::string_view assetName) -> std::shared_ptr<Object> {
        if (auto own = self->LoadAsset(assetName)) return own;
        for (const auto& dependency : self->dependencies_) {
          if (auto bundle = FindLoaded(dependency)) {
            if (auto asset = bundle->LoadAsset(assetName)) return asset;
          }
        }
        return nullptr;
      };
      std::string error;
      auto parsed = Template::Parse(
          entry.name, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), resolve, &error);
      if (!parsed) Debug::LogError("AssetBundle " + name() + ": " + error);
      return parsed;
    }
  }
  return nullptr;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets() {
  std::vector<std::shared_ptr<Object>> assets;
  // Walks a copy of the names, so no lock is held between loads. Assets that fail are left out,
  // and an Unload midway makes the remaining loads return null.
  for (const std::string& assetName : GetAllAssetNames()) {
    if (auto asset = LoadAsset(assetName)) assets.push_back(std::move(asset));
  }
  return assets;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string assetName) {
  auto self = std::static_pointer_cast<AssetBundle>(shared_from_this());
  return std::make_shared<AssetBundleRequest>(std::async(std::launch::async, [self, assetName = std::move(assetName)] {
    std::vector<std::shared_ptr<Object>> out;
    // A failed load leaves the vector empty, which asset() reports as null.
    if (auto asset = self->LoadAsset(assetName)) out.push_back(std::move(asset));
    return out;
  }));
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync() {
  auto self = std::static_pointer_cast<AssetBundle>(shared_from_this());
  return std::make_shared<AssetBundleRequest>(std::async(std::launch::async, [self] { return self->LoadAllAssets(); }));
}

// The registry owns nothing, so the caller must hold the returned pointers or a newly opened
// dependency is destroyed again. Only direct dependencies are opened. Nulls are kept so that
// result i belongs to dependency i.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::LoadDependencies(const std::string& folder) {
  std::vector<std::shared_ptr<AssetBundle>> out;
  for (const auto& dependency : dependencies_) {
    auto bundle = FindLoaded(dependency);
    // The name comes from the bundle: it must not lead out of the folder.
    const bool safe = !dependency.empty() && dependency.find('/') == std::string::npos &&
                      dependency.find('\\') == std::string::npos && dependency != "." && dependency != "..";
    if (!bundle && safe) bundle = LoadFromFile(folder + "/" + dependency);
    if (!bundle && !safe) Debug::LogError("AssetBundle " + name() + ": refusing the dependency name " + dependency);
    out.push_back(std::move(bundle));
  }
  return out;
}

// The table stays, so a LoadAsset under way keeps a valid entry. Later LoadAsset calls return null
// even for cached assets, although without unloadAllLoadedObjects the cache holds them until the
// bundle is destroyed.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  MutexLock lock(mutex_);
  unloaded_ = true;
  bytes_.clear();
  bytes_.shrink_to_fit();
  if (unloadAllLoadedObjects) loaded_.clear();
}

bool AssetBundle::isUnloaded() const {
  MutexLock lock(mutex_);
  return unloaded_;
}

AssetBundleCreateRequest::AssetBundleCreateRequest(std::future<std::shared_ptr<AssetBundle>> work)
    : work_(std::move(work)) {}

// A zero wait makes this a poll that does not block. get() leaves the future invalid and waiting
// on it again is undefined, so done_ is tested first. No lock guards these fields, so poll a
// request from one thread at a time.
void AssetBundleCreateRequest::Collect() const {
  if (done_ || work_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  bundle_ = work_.get();
  done_ = true;
}

bool AssetBundleCreateRequest::isDone() const {
  Collect();
  return done_;
}

std::shared_ptr<AssetBundle> AssetBundleCreateRequest::assetBundle() const {
  Collect();
  return bundle_;
}

AssetBundleRequest::AssetBundleRequest(std::future<std::vector<std::shared_ptr<Object>>> work)
    : work_(std::move(work)) {}

void AssetBundleRequest::Collect() const {
  if (done_ || work_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  assets_ = work_.get();
  done_ = true;
}

bool AssetBundleRequest::isDone() const {
  Collect();
  return done_;
}

std::shared_ptr<Object> AssetBundleRequest::asset() const {
  Collect();
  // Null can mean still running or failed; isDone() tells them apart.
  return assets_.empty() ? nullptr : assets_.front();
}

const std::vector<std::shared_ptr<Object>>& AssetBundleRequest::allAssets() const {
  Collect();
  return assets_;
}

}  // namespace platform
