// The persistent key-value store: ints, floats and strings by key.
//
// `KeyValueStore` is one store file; `PlayerPrefs` is the application's store,
// the file "playerprefs.json" in the persistent data folder, loaded on first
// use and saved by Save() and when the player quits. Saving replaces the file
// atomically. A corrupt store file is reported on the console, set aside as
// "<name>.corrupt" and replaced by an empty store; it never stops the player.
//
// Thread-safety: KeyValueStore is not thread-safe; PlayerPrefs serialises its
// calls with a lock, so it may be used from any thread.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "platform/system/export.h"

namespace platform {

class VARDEL_API KeyValueStore {
 public:
  using Value = std::variant<int, float, std::string>;

  explicit KeyValueStore(std::string path) : path_(std::move(path)) {}
  // Reads the file; a missing file is an empty store. Returns false when the
  // file was corrupt (the store is then empty and the bad file set aside).
  bool Load();
  // Writes the file if anything changed; false (and a console error) on failure.
  bool Save();

  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::map<std::string, Value> values_;
  bool dirty_ = false;
};

class VARDEL_API PlayerPrefs {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0);
  static std::string GetString(const std::string& key, const std::string& defaultValue = {});
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();
  // Drops the loaded store so the next call reads the file of the current
  // data folder again (after Application::Configure).
  static void Reload();
};

}  // namespace platform
