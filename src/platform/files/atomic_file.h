// Replaces a file so that readers see either the old bytes or the new ones,
// never a half-written file: the bytes go to a temporary file in the same
// folder, which is fsynced, renamed over the target, and the folder fsynced.
// AtomicWriteFile does it for bytes at hand; AtomicFile for bytes that
// arrive in pieces (a download streamed to disk):
//
//   std::string error;
//   auto file = platform::AtomicFile::Create(target, &error);
//   file->Write(piece, &error); ...          // or fill file->tempPath() otherwise
//   if (!file->Commit(&error)) ...           // the target keeps its old bytes
//   // an AtomicFile dropped uncommitted removes its temporary file
//
// Temporary names do not grow with the target's name (a legal 255-byte name
// still has room): ".vardel-tmp-" + a token of this process + "-" + a
// counter. A write killed half-way leaves such a file behind; sweepers find
// them with IsAtomicTempName, or remove them with RemoveStaleAtomicTemps.
//
// The folder is walked and the temporary file made through DataFolder
// (data_file.h): below the data folder no link is followed, and a folder
// where the target belongs is removed before the rename, which would fail
// on it at every attempt.
//
// Thread-safety: safe from any thread for different targets.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/data_file.h"

namespace platform {

class AtomicFile {
 public:
  // Creates missing parent folders and a fresh temporary file beside
  // `target`; null (and `error`) when either cannot be made.
  static std::unique_ptr<AtomicFile> Create(const std::string& target, std::string* error = nullptr);
  // A temporary of the caller's name `tempName` beside `target`, opened as
  // it is (created when missing) and left in place when dropped uncommitted,
  // so a later download can go on from its bytes. Null (and `error`) when
  // the folder or the file cannot be opened.
  static std::unique_ptr<AtomicFile> OpenKept(const std::string& target, const std::string& tempName,
                                              std::string* error = nullptr);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::string& target() const { return target_; }
  // The temporary file; others may append to it until Commit.
  const std::string& tempPath() const { return temp_; }

  // Appends `bytes`; on failure the file is only good for dropping.
  bool Write(std::string_view bytes, std::string* error = nullptr);
  // Now: makes the temporary file durable and renames it over the target,
  // then syncs the folder. Deferred: starts its write-back and renames it;
  // the caller must sync the file and folder later (BackgroundWriter) before
  // it relies on the bytes surviving a crash. Whatever the outcome no temporary file is left, and on
  // failure the target keeps its old bytes, except when only the folder's
  // fsync failed (see AtomicWriteFile). Once only.
  enum class Durability { Now, Deferred };
  bool Commit(std::string* error = nullptr, Durability durability = Durability::Now);
  // Removes the temporary file now (a kept one too); the object is spent.
  void Discard();
  // The folder the temporary file lies in, for a look at its neighbours.
  const DataFolder& folder() const { return folder_; }

 private:
  AtomicFile(std::string target, DataFolder folder, std::string tempName, int fd);

  std::string target_;
  std::string targetName_;
  DataFolder folder_;  // renames and syncs go through it, never through the path again
  std::string tempName_;
  std::string temp_;
  int fd_;
  bool done_ = false;
  bool kept_ = false;  // dropped uncommitted, the temporary file stays
};

// Creates missing parent folders. On failure returns false, removes the
// temporary file and sets `error` (if given) to a readable reason; the target
// keeps its old bytes, except when only the last step (the folder's fsync)
// failed: then it holds the complete new bytes, which a crash may still undo.
// Tests fail single steps through atomic_file_fault.h.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Whether `fileName` (a name, not a path) is a temporary file of
// AtomicWriteFile, from this process or another.
bool IsAtomicTempName(std::string_view fileName);

// Removes, below `folder` (sub-folders included), every temporary file of
// AtomicWriteFile that another process left; this process's own may be in
// the middle of a write and stay. Returns how many went; a missing folder is
// no error.
std::size_t RemoveStaleAtomicTemps(const std::string& folder);

// A write past the file-size limit (RLIMIT_FSIZE) then fails with EFBIG, and
// is reported like a full disk, instead of killing the process with SIGXFSZ.
// The player calls it at start.
void IgnoreFileSizeSignal();

}  // namespace platform
