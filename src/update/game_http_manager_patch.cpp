// GameHttpManager: a changed file fetched as a patch to the copy the device
// holds (cache or package). Any failure of the patch (missing, refused,
// wrong result) fetches the whole file instead and is no attempt of the file.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "core/logger_helper.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "update/game_http_manager.h"
#include "update/patch_apply.h"
#include "update/record_path.h"
#include "update/streamed_download.h"

namespace VardelEngine {
namespace {

// The error_code form makes a missing or unreadable path come out as false instead of throwing. A
// directory is false too.
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Tries to serve the record by a patch. True means PatchAsset has been started and will either
// place the file or fetch the whole one through PatchFailed. False means nothing was started or
// counted, so the caller still has to fetch the file. `base` is the server prefix, without the
// platform path.
bool GameHttpManager::FetchPatch(const std::shared_ptr<UnpackAssetsData>& record, const std::string& base) {
  // A positive size is needed because the saving is computed from it and PatchApply is told to
  // produce that many bytes. A path in patchFailed_ is not patched again.
  if (!DownloadPatches || record->s <= 0 ||
      std::find(patchFailed_.begin(), patchFailed_.end(), record->p) != patchFailed_.end()) {
    return false;
  }
  const std::vector<PatchOffer>& offers = patchOffers_.For(record->p);
  if (offers.empty()) return false;
  // The copies the device holds: the cache's, then the package's.
  std::vector<std::string> copies;
  if (const std::optional<std::string> cached = AssetsManager::GetCachePath(record->p); cached && IsFile(*cached)) {
    copies.push_back(*cached);
  }
  if (const ManifestEntry* package = Assets().PackageAssetsDataDic.Find(record->p)) {
    // The entry's `a` is the name within the package when it is set; otherwise the file lies under
    // its path `p`.
    const std::string name(package->a.empty() ? package->p : package->a);
    const std::string path = GameSettings::STREAM_PLATFORM_PATH_D + name;
    if (!UnsafeRecordPathReason(name) && IsFile(path)) copies.push_back(path);
  }
  // The fingerprint is taken from the file itself, not from a manifest, since a patch fits just
  // the exact bytes it was made from. A copy that cannot be read or has no matching offer gives
  // way to the next one. An offer whose base already equals the wanted fingerprint is passed over.
  for (const std::string& copy : copies) {
    const std::optional<std::string> md5 = FileMd5(copy);
    if (!md5) continue;
    const auto offer = std::find_if(offers.begin(), offers.end(), [&](const PatchOffer& o) {
      return SameMd5(o.base, *md5) && !SameMd5(o.base, record->m);
    });
    if (offer == offers.end()) continue;
    // The player waits for the patch's bytes, not the file's.
    const std::int64_t saved = record->s - offer->size;
    // For a file of 1000 bytes and a patch of 100, 900 is noted and taken off the total. It is
    // noted before the routine starts so that PatchFailed can find it and add the 900 back.
    patchSavings_[record->p] = saved;
    TotalUpdateSize -= saved;
    StartRoutine(PatchAsset(record, *offer, copy, base));
    SendProgressTip(true);
    return true;
  }
  return false;
}

// The parameters are taken by value because the coroutine outlives FetchPatch, whose `copies` and
// offer reference would be gone after the first suspension. Each exit either places the file, goes
// through PatchFailed, or is silent because the record is no longer in flight.
platform::Routine GameHttpManager::PatchAsset(std::shared_ptr<UnpackAssetsData> record, PatchOffer offer,
                                              std::string reference, std::string base) {
  const std::optional<std::string> cachePath = AssetsManager::GetCachePath(record->p);
  if (!cachePath) {  // logged by GetCachePath
    PatchFailed(record, base, "no cache path");
    co_return;
  }
  const std::string address = base + GameSettings::PLATFORM_SERVER_PATH + offer.path + "?" + offer.md5;
  LoggerHelper::Debug("---------->>" + address + " (patch of " + record->p + ")");
  std::unique_ptr<StreamedDownload> download = StreamedDownload::Start(address, *cachePath, offer.size);
  while (!download->isDone()) {
    download->Bound();
    co_yield nullptr;
  }
  // The update has ended since.
  if (!chain_.InFlight(record)) co_return;
  if (const std::optional<std::string> error = download->error()) {
    PatchFailed(record, base, *error);
    co_return;
  }
  // Length and fingerprint are both checked before a byte of the patch is applied.
  if (download->length() != static_cast<std::uint64_t>(offer.size) || !SameMd5(download->md5(), offer.md5)) {
    PatchFailed(record, base, "the patch does not match its fingerprint " + offer.md5);
    co_return;
  }
  // Held until the coroutine ends, because `apply` works from this file's temporary path during
  // the steps below.
  const std::unique_ptr<platform::AtomicFile> patch = download->TakeFile();
  std::string error;
  std::unique_ptr<PatchApply> apply = PatchApply::Start(reference, patch->tempPath(), *cachePath, record->s, &error);
  if (!apply) {
    PatchFailed(record, base, error);
    co_return;
  }
  // Step returns true when the work is finished, with or without success, so the error is looked
  // at after the loop. The work is spread over resumptions, and the record may leave the chain
  // during any of them, hence the test after each yield.
  while (!apply->Step()) {
    co_yield nullptr;
    if (!chain_.InFlight(record)) co_return;
  }
  if (apply->error()) {
    PatchFailed(record, base, *apply->error());
    co_return;
  }
  // The result is compared with the record's own fingerprint, so a patched file has to equal the
  // one a full download would bring.
  if (!SameMd5(apply->md5(), record->m)) {
    PatchFailed(record, base, "the patched file does not match its fingerprint " + record->m);
    co_return;
  }
  LoggerHelper::Debug(
      fmt::format("NetAssetsLoadDown--->>{} patched from {} with {} bytes", record->p, reference, offer.size));
  PlaceFile(record, apply->TakeFile(), static_cast<std::uint64_t>(record->s));
}

void GameHttpManager::PatchFailed(const std::shared_ptr<UnpackAssetsData>& record, const std::string& base,
                                  const std::string& why) {
  LoggerHelper::Warning("NetAssetsLoadDown--->>the patch of " + record->p + " failed (" + why +
                        "); the whole file is fetched");
  // Recorded before the whole file is requested, so a later FetchPatch for this path returns
  // false.
  patchFailed_.push_back(record->p);
  if (const auto it = patchSavings_.find(record->p); it != patchSavings_.end()) {
    TotalUpdateSize += it->second;
    // Erased so that the saving is given back once and CountRecordedPatches does not count it.
    patchSavings_.erase(it);
  }
  FetchWholeFile(record, base + GameSettings::PLATFORM_SERVER_PATH + record->p + "?" + record->m);
}

// Adds up what patches saved for the given records: savings of 900 and 300 raise recordedSavings_
// by 1200. Records fetched whole have no entry and add nothing. The entries stay in the map, so
// passing a record twice would count it twice.
void GameHttpManager::CountRecordedPatches(const std::vector<std::shared_ptr<UnpackAssetsData>>& recorded) {
  for (const auto& record : recorded) {
    if (const auto it = patchSavings_.find(record->p); it != patchSavings_.end()) recordedSavings_ += it->second;
  }
}

}  // namespace VardelEngine
