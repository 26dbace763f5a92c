// LoadInfo: one load request, handed to the loader as a shared reference (it
// may sit in a queue and a follower list at once). Constructed with the URL,
// the result kind and the queue category; every other property starts at its
// default: IsChangeCategory and BundleUnloadFalse true, all other flags false,
// TextureFormat 0, no callback, tag, parameter or form.
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "loader/load_callback.h"
#include "loader/www_enum.h"
#include "loader/www_form.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API LoadInfo {
 public:
  LoadInfo(std::string url, WWWEnum type, std::int32_t category)
      : Url(std::move(url)), Type(type), Category(category) {}

  // Remote ("http..."), file:// URL or local path; the loader may rewrite it.
  std::string Url;
  WWWEnum Type;
  // Queue key (>= 0 from callers); the loader may use its complement (the
  // category's network queue) or the key of a queue holding the same URL.
  std::int32_t Category;
  LoadCallback Callback;                 // none: no notification
  std::optional<std::string> ManageTag;  // keep the result in the managed table
  bool DontDestroy = false;              // managed entry survives unforced clears
  bool IsSaveFile = false;               // write the bytes to the download cache
  std::any Param;                        // passed back as the callback's second value
  bool NeedDecode = false;               // payload is scrambled
  std::shared_ptr<const WWWForm> Form;   // set: POST these fields; else GET
  bool IsChangeCategory = true;          // uncached remote -> network queue
  bool ClearStillCallback = false;       // survives queue clears
  bool ForceLoadOriginURL = false;       // no category or cache rewrite
  bool DownloadNow = false;              // bypass the queues
  bool BundleFromLocalFile = false;      // open the bundle from the local file
  bool InsertQueue = false;              // head of the queue instead of the tail
  std::int32_t TextureFormat = 0;        // 0: decoder's choice; else engine format code
  bool BundleUnloadFalse = true;         // release the container after the main asset
  std::size_t MaxBytes = 0;              // longest body or file accepted; 0: the HTTP client's limit
};

}  // namespace VardelEngine
