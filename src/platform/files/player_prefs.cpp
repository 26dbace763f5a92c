/*
 * Keeps typed values in memory and stores them as one JSON object with a section per type. Load
 * fills the map, setters and deletions mark it dirty, and Save writes the file only when it is
 * dirty. The static PlayerPrefs calls forward to a single store that is created on first use, each
 * holding one mutex for the whole call. Changes reach the disk only through Save or Reload, not
 * through the setters.
 */
#include "platform/files/player_prefs.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/files/atomic_file.h"
#include "platform/files/bounded_json.h"
#include "platform/files/data_file.h"
#include "platform/objects/application.h"
#include "platform/system/console_log.h"
#include "platform/system/thread_annotations.h"

namespace platform {

// File format: {"i":{"key":1},"f":{"key":0.5},"s":{"key":"text"}}.
bool KeyValueStore::Load() {
  // Loading discards whatever was in memory, unsaved changes included.
  values_.clear();
  dirty_ = false;
  const std::optional<std::string> read = ReadDataFile(path_);
  if (!read) return true;
  const std::string& text = *read;
  rapidjson::Document doc;
  const auto refusal = ParseJson(text, DocumentKind::KeyValueStore, &doc);
  bool ok = !refusal && doc.IsObject();
  // Values gather here first, so a file found corrupt halfway leaves nothing behind in the store.
  std::map<std::string, Value> loaded;
  if (ok) {
    for (const char* section : {"i", "f", "s"}) {
      auto it = doc.FindMember(section);
      // A section may be absent; one that is present but not an object makes the file corrupt.
      if (it == doc.MemberEnd()) continue;
      if (!it->value.IsObject()) {
        ok = false;
        break;
      }
      for (auto& member : it->value.GetObject()) {
        // The explicit length keeps keys with embedded zero bytes whole. A key found in several
        // sections ends with the last one read: "s" over "f" over "i".
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        const auto& v = member.value;
        // Integers must fit an int: 1.5 or 3000000000 under "i" counts as corruption. Floats
        // accept any JSON number, so 1 under "f" loads as 1.0.
        if (section[0] == 'i' && v.IsInt()) {
          loaded[key] = v.GetInt();
        } else if (section[0] == 'f' && v.IsNumber()) {
          loaded[key] = static_cast<float>(v.GetDouble());
        } else if (section[0] == 's' && v.IsString()) {
          loaded[key] = std::string(v.GetString(), v.GetStringLength());
        } else {
          // One value of the wrong type condemns the whole file, not just its key.
          ok = false;
        }
      }
    }
  }
  if (!ok) {
    Debug::LogError("Key-value store " + path_ + " is corrupt" + (refusal ? " (" + *refusal + ")" : std::string()) +
                    "; starting with an empty store.");
    std::error_code ec;
    // The error_code overload does not throw, so a failed rename still lets the player go on with
    // an empty store.
    std::filesystem::rename(path_, path_ + ".corrupt", ec);
    // Makes the next Save write a fresh file even if no key is set before then.
    dirty_ = true;
    return false;
  }
  values_ = std::move(loaded);
  return true;
}

bool KeyValueStore::Save() {
  if (!dirty_) return true;
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  // The order must match the alternatives of Value, since the loop compares the position here with
  // the variant's index: int 0, float 1, string 2. Load relies on the same letters.
  const char* sections[] = {"i", "f", "s"};
  for (std::size_t kind = 0; kind < 3; ++kind) {
    writer.Key(sections[kind]);
    writer.StartObject();
    for (const auto& [key, value] : values_) {
      // One pass over the map per section; a float has index 1, so it is skipped for "i" and "s".
      if (value.index() != kind) continue;
      writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
      if (kind == 0) writer.Int(std::get<int>(value));
      if (kind == 1) writer.Double(static_cast<double>(std::get<float>(value)));
      if (kind == 2) {
        const auto& s = std::get<std::string>(value);
        writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
      }
    }
    writer.EndObject();
  }
  writer.EndObject();
  std::string error;
  if (!AtomicWriteFile(path_, std::string_view(buffer.GetString(), buffer.GetSize()), &error)) {
    Debug::LogError("Key-value store not saved: " + error);
    // The store stays dirty, so a later Save tries again.
    return false;
  }
  dirty_ = false;
  return true;
}

// A key stored under another type counts as absent, with no conversion: after SetFloat("a", 1),
// GetInt("a", 5) returns 5. The other getters do the same.
int KeyValueStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : defaultValue;
}

float KeyValueStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : defaultValue;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second)
                                                                                : defaultValue;
}

// Replaces a value of any type under the key, so a key has one type at a time. Setting an equal
// value still marks the store dirty.
void KeyValueStore::SetInt(const std::string& key, int value) {
  values_[key] = value;
  dirty_ = true;
}

void KeyValueStore::SetFloat(const std::string& key, float value) {
  values_[key] = value;
  dirty_ = true;
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  dirty_ = true;
}

bool KeyValueStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void KeyValueStore::DeleteKey(const std::string& key) {
  // Deleting an absent key changes nothing and causes no write.
  if (values_.erase(key)) dirty_ = true;
}

void KeyValueStore::DeleteAll() {
  // Must be tested before the clear, which would hide that there was something to delete.
  if (!values_.empty()) dirty_ = true;
  values_.clear();
}

namespace {

// Guards both the pointer and the contents of the store, as KeyValueStore has no lock of its own.
Mutex prefsMutex;
std::unique_ptr<KeyValueStore> prefs GUARDED_BY(prefsMutex);

// The reference is good only while the caller holds the mutex, because Reload destroys the store.
// Load's result can be ignored: both outcomes leave a usable store.
KeyValueStore& Prefs() EXCLUSIVE_LOCKS_REQUIRED(prefsMutex) {
  if (!prefs) {
    prefs = std::make_unique<KeyValueStore>(Application::persistentDataPath() + "/playerprefs.json");
    prefs->Load();
  }
  return *prefs;
}

}  // namespace

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  MutexLock lock(prefsMutex);
  return Prefs().GetInt(key, defaultValue);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  MutexLock lock(prefsMutex);
  return Prefs().GetFloat(key, defaultValue);
}
// Returns a copy, made under the lock, so the caller's string does not depend on the store
// afterwards.
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  MutexLock lock(prefsMutex);
  return Prefs().GetString(key, defaultValue);
}
void PlayerPrefs::SetInt(const std::string& key, int value) {
  MutexLock lock(prefsMutex);
  Prefs().SetInt(key, value);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
  MutexLock lock(prefsMutex);
  Prefs().SetFloat(key, value);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  MutexLock lock(prefsMutex);
  Prefs().SetString(key, value);
}
bool PlayerPrefs::HasKey(const std::string& key) {
  MutexLock lock(prefsMutex);
  return Prefs().HasKey(key);
}
void PlayerPrefs::DeleteKey(const std::string& key) {
  MutexLock lock(prefsMutex);
  Prefs().DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
  MutexLock lock(prefsMutex);
  Prefs().DeleteAll();
}
void PlayerPrefs::Save() {
  MutexLock lock(prefsMutex);
  // With no store loaded there is nothing unsaved, so the file is not read just to be saved.
  if (prefs) prefs->Save();
}
void PlayerPrefs::Reload() {
  MutexLock lock(prefsMutex);
  // The store keeps the path it was built with, so pending changes go to the old folder's file;
  // the next call builds a store from the current data path.
  if (prefs) prefs->Save();
  prefs.reset();
}

}  // namespace platform
