// PatchApply: rebuilds a content file from the copy the device holds (the
// reference) and a downloaded patch (tools/content_pipeline/patch_maker.h),
// straight into a temporary file beside its cache path. Memory stays small
// whatever the file's size: the reference and the patch are read through
// memory maps and the output is written into a map of the temporary file,
// which serves as the decoder's window, so the decoder holds no window of
// its own. The patch must name the expected size and a window no larger
// than the reference and the output together, so a crafted patch can
// neither grow the file nor ask for more memory.
//
//   auto apply = PatchApply::Start(basePath, patchPath, cachePath, record.s, &error);
//   while (apply && !apply->Step()) co_yield nullptr;      // a slice a frame
//   if (apply && !apply->error() && apply->md5() == record.m) file = apply->TakeFile();
//
// Dropped before TakeFile, it removes its temporary file (a kill leaves one
// with the atomic writes' temporary name, which the start-up sweep removes).
//
// Thread-safety: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/atomic_file.h"
#include "platform/files/md5.h"

namespace VardelEngine {

// The lowercase hex MD5 of the file at `path`, read in slices; nullopt when
// it cannot be read.
std::optional<std::string> FileMd5(const std::string& path);

class PatchApply {
 public:
  // Patch bytes decoded per Step.
  static constexpr std::size_t kStepBytes = std::size_t{4} << 20;

  // Null with `error` when a file cannot be opened or mapped, or the patch
  // does not start with a frame of `targetSize` bytes within the window bound.
  static std::unique_ptr<PatchApply> Start(const std::string& referencePath, const std::string& patchPath,
                                           const std::string& targetPath, std::int64_t targetSize, std::string* error);
  ~PatchApply();
  PatchApply(const PatchApply&) = delete;
  PatchApply& operator=(const PatchApply&) = delete;

  // Decodes the next slice; true once finished (successfully or not).
  bool Step();
  const std::optional<std::string>& error() const { return error_; }
  // Of the output, once finished without error.
  const std::string& md5();
  // The filled temporary file, for its commit; null unless finished without error.
  std::unique_ptr<platform::AtomicFile> TakeFile();

 private:
  struct Map;
  struct Decoder;
  PatchApply();
  void Fail(std::string why);

  std::unique_ptr<Map> reference_;
  std::unique_ptr<Map> patch_;
  std::unique_ptr<Map> output_;
  std::unique_ptr<Decoder> decoder_;
  std::unique_ptr<platform::AtomicFile> file_;
  std::size_t in_ = 0;
  std::size_t out_ = 0;
  // Hashed as it is made, while its pages are at hand.
  platform::Md5 hash_;
  bool done_ = false;
  std::optional<std::string> error_;
  std::string md5_;
};

}  // namespace VardelEngine
