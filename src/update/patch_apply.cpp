/*
 * Decodes a patch of one zstd frame against a mapped reference file, into a mapped temporary file.
 * Start opens the inputs and checks the frame header before it creates any output; Step then runs
 * until it returns true, with in_ and out_ holding the position between calls and the hash
 * following the output. Success leaves the file for TakeFile, while Fail drops it and keeps the
 * reason.
 */
#include "update/patch_apply.h"

#define ZSTD_STATIC_LINKING_ONLY  // the stable output buffer: the map is the window
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/files/data_file.h"
#include "platform/files/md5.h"

namespace VardelEngine {
namespace {

// The smallest window log that spans `bytes`.
int WindowLogFor(std::uint64_t bytes) {
  // For 3,000 bytes the result is 12, as 2^11 is 2,048 and 2^12 is 4,096. A span beyond the
  // largest log gets that largest log.
  int log = ZSTD_WINDOWLOG_MIN;
  while (log < ZSTD_WINDOWLOG_MAX && (std::uint64_t{1} << log) < bytes) ++log;
  return log;
}

// Reads errno, so it belongs directly after the call that failed.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

// Owns a descriptor and its mapping. The starting values mark what was not obtained yet, so Open
// can return at any step and the destructor releases just what exists.
struct PatchApply::Map {
  int fd = -1;
  void* data = MAP_FAILED;
  std::size_t size = 0;
  ~Map() {
    if (data != MAP_FAILED) munmap(data, size);
    if (fd >= 0) close(fd);
  }
  const char* bytes() const { return static_cast<const char*>(data); }

  // The whole file, read-only; `writable` with `size` bytes: the file cut to
  // that length and mapped for writing.
  static std::unique_ptr<Map> Open(const std::string& path, bool writable, std::size_t size, std::string* error) {
    auto map = std::make_unique<Map>();
    map->fd = platform::OpenDataFile(path, writable ? O_RDWR : O_RDONLY);
    if (map->fd < 0) {
      *error = Errno("cannot open " + path);
      return nullptr;
    }
    if (writable) {
      if (ftruncate(map->fd, static_cast<off_t>(size)) != 0) {
        *error = Errno("cannot size " + path);
        return nullptr;
      }
      // Blocks reserved up front: the map's page faults need not allocate
      // them one page at a time. Where it is not supported the faults do.
      (void)posix_fallocate(map->fd, 0, static_cast<off_t>(size));
      map->size = size;
    } else {
      const off_t end = lseek(map->fd, 0, SEEK_END);
      // An empty file is refused here because mmap does not take a length of zero.
      if (end <= 0) {
        *error = end == 0 ? path + " is empty" : Errno("cannot size " + path);
        return nullptr;
      }
      map->size = static_cast<std::size_t>(end);
    }
    // Shared, so that what the decoder writes into the map reaches the temporary file itself.
    map->data = mmap(nullptr, map->size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, map->fd, 0);
    if (map->data == MAP_FAILED) {
      *error = Errno("cannot map " + path);
      return nullptr;
    }
    // Both are read front to back once, bar the matches.
    madvise(map->data, map->size, MADV_SEQUENTIAL);
    return map;
  }
};

// The context may be null when its creation fails; Start checks for that, and freeing null does
// nothing.
struct PatchApply::Decoder {
  ZSTD_DCtx* dctx = ZSTD_createDCtx();
  ~Decoder() { ZSTD_freeDCtx(dctx); }
};

std::optional<std::string> FileMd5(const std::string& path) {
  const int fd = platform::OpenDataFile(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  platform::Md5 md5;
  std::vector<char> slice(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = read(fd, slice.data(), slice.size());
    // A read interrupted by a signal delivered nothing, so it is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    md5.Update(slice.data(), static_cast<std::size_t>(got));
  }
  close(fd);
  return md5.HexDigest();
}

PatchApply::PatchApply() = default;

PatchApply::~PatchApply() = default;

std::unique_ptr<PatchApply> PatchApply::Start(const std::string& referencePath, const std::string& patchPath,
                                              const std::string& targetPath, std::int64_t targetSize,
                                              std::string* error) {
  if (targetSize <= 0) {
    *error = "nothing to patch into";
    return nullptr;
  }
  std::unique_ptr<PatchApply> apply(new PatchApply());
  apply->reference_ = Map::Open(referencePath, false, 0, error);
  if (!apply->reference_) return nullptr;
  apply->patch_ = Map::Open(patchPath, false, 0, error);
  if (!apply->patch_) return nullptr;
  ZSTD_frameHeader header{};
  const std::size_t headerResult = ZSTD_getFrameHeader(&header, apply->patch_->data, apply->patch_->size);
  const std::uint64_t span = apply->reference_->size + static_cast<std::uint64_t>(targetSize);
  // Reference and output both have to fit in the window: 3,000,000 and 2,000,000 bytes span
  // 5,000,000, which gives log 23 (8,388,608 bytes).
  const int windowLog = WindowLogFor(span);
  // The header result is 0 only when the header was read whole; an error code and a request for
  // more bytes both end here. The type check turns away skippable frames.
  if (headerResult != 0 || header.frameType != ZSTD_frame) {
    *error = "the patch does not start with a frame";
    return nullptr;
  }
  // A frame that does not state its size is refused too: zstd reports that as the largest 64-bit
  // value, which no positive targetSize equals.
  if (header.frameContentSize != static_cast<std::uint64_t>(targetSize)) {
    *error = "the patch makes another size than " + std::to_string(targetSize);
    return nullptr;
  }
  if (header.windowSize > (std::uint64_t{1} << windowLog)) {
    *error = "the patch asks for a window of " + std::to_string(header.windowSize) + " bytes";
    return nullptr;
  }
  apply->decoder_ = std::make_unique<Decoder>();
  ZSTD_DCtx* dctx = apply->decoder_->dctx;
  // refPrefix keeps a pointer to the reference and copies nothing, so that map must stay in place
  // until decoding ends. A prefix serves one frame only, which is all a patch may hold.
  if (!dctx || ZSTD_isError(ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, windowLog)) ||
      ZSTD_isError(ZSTD_DCtx_setParameter(dctx, ZSTD_d_stableOutBuffer, 1)) ||
      ZSTD_isError(ZSTD_DCtx_refPrefix(dctx, apply->reference_->data, apply->reference_->size))) {
    *error = "cannot set up the patch decoder";
    return nullptr;
  }
  // Created last, so a refused patch never touches the target's folder.
  apply->file_ = platform::AtomicFile::Create(targetPath, error);
  if (!apply->file_) return nullptr;
  apply->output_ = Map::Open(apply->file_->tempPath(), true, static_cast<std::size_t>(targetSize), error);
  if (!apply->output_) return nullptr;
  return apply;
}

void PatchApply::Fail(std::string why) {
  error_ = std::move(why);
  done_ = true;
  // The map goes before the file it views, the same order as in TakeFile.
  output_.reset();
  file_.reset();  // removes the temporary file
}

// A 10 MiB patch is offered as 4, 4 and 2 MiB if the decoder takes each slice whole. What it
// leaves is offered again, as in_ moves by input.pos and not by the slice.
bool PatchApply::Step() {
  if (done_) return true;
  const std::size_t slice = std::min(kStepBytes, patch_->size - in_);
  ZSTD_inBuffer input{patch_->bytes() + in_, slice, 0};
  // The same buffer every call, as the stable output mode needs.
  ZSTD_outBuffer output{output_->data, output_->size, out_};
  const std::size_t before = out_;
  const std::size_t result = ZSTD_decompressStream(decoder_->dctx, &output, &input);
  in_ += input.pos;
  // Must run before out_ moves: the bytes between out_ and output.pos are the ones this call made.
  hash_.Update(output_->bytes() + out_, output.pos - out_);
  out_ = output.pos;
  if (ZSTD_isError(result)) {
    Fail(std::string("bad patch: ") + ZSTD_getErrorName(result));
    return true;
  }
  // Zero means the frame is decoded and flushed completely; other results that are not errors mean
  // there is more to do.
  if (result == 0) {
    // One frame, nothing after it, every byte made.
    if (in_ != patch_->size || out_ != output_->size) {
      Fail("the patch does not end with its frame");
      return true;
    }
    md5_ = hash_.HexDigest();
    done_ = true;
    return true;
  }
  // An empty slice alone is no failure, since the decoder may still have output to flush. Without
  // input and without new output no later call could progress, and the caller would loop forever.
  if (slice == 0 && output.pos == before) {
    Fail("the patch ends inside its frame");
    return true;
  }
  return false;
}

const std::string& PatchApply::md5() { return md5_; }

// Hands the file over once; a second call returns null because file_ was moved from.
std::unique_ptr<platform::AtomicFile> PatchApply::TakeFile() {
  if (!done_ || error_) return nullptr;
  output_.reset();
  return std::move(file_);
}

}  // namespace VardelEngine
