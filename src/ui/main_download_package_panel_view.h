// MainDownloadPackagePanelView: the application-package download panel. It
// downloads the package named by the offer into the data folder as
// "mirv-<version>.apk" with resumable ranged requests, shows the fraction as a
// bar and a percentage, pauses and continues on its one button, and starts
// the system installer once the file is complete and checked.
//
// The file counts as complete only when its length equals the size the
// server reported (> 0) and, when the offer carries "md5" and "size", both
// match; a file that fails the check, or is longer than reported, is deleted.
// Every failure (no address, a size query that fails or gives no size, a
// transfer that fails or stalls, a failed check) shows its message on the
// panel and in the failure dialog, which offers a new download (resuming the
// partial file where there is one) or quitting; the panel's button retries
// too. A press during the size query pauses it.
//
// Template fields: "begin_lbl", "title_lbl", "progress_lbl" (Text),
// "progress_spr" (filled Image), "loadedBytes" (number). The button calls
// "BeginClick".
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/objects/component.h"
#include "platform/objects/routine.h"
#include "platform/objects/template_fields.h"
#include "platform/system/export.h"
#include "platform/ui/button.h"

namespace platform {
class HttpRequest;
class Image;
class Text;
}  // namespace platform

namespace VardelEngine {

class VARDEL_API MainDownloadPackagePanelView : public platform::Component,
                                                public platform::TemplateFieldReceiver,
                                                public platform::ButtonHandler {
 public:
  platform::Text* begin_lbl = nullptr;
  platform::Text* title_lbl = nullptr;
  platform::Text* progress_lbl = nullptr;
  platform::Image* progress_spr = nullptr;
  std::string packagePath;
  double loadedBytes = 1e9;
  platform::RoutineHandle downloadCor;
  bool isDownloading = false;
  std::shared_ptr<platform::HttpRequest> webRequest;
  bool isDownloadDone = false;
  std::string savePath;

  void Init(const std::map<std::string, std::string>& param);
  void BeginClick();
  void PlaySound() {}
  void LoadPackageComplete(const std::any&) {}

  void Awake() override;
  void OnDestroy() override;
  void ApplyTemplateFields(const platform::TemplateFields& fields) override;
  bool OnButton(std::string_view method) override;

  // True while the size query of a download runs.
  bool isSizing() const { return state_ == State::Sizing; }

 private:
  platform::Routine LoadPackage();
  void StartDownload();
  void StopDownload();
  void SetCaption(const char* key);
  void SetProgress(double fraction, const std::string& text);
  // The file is complete and what the offer describes.
  bool Verified(std::uint64_t total, std::string* why) const;
  // Ends the download in the failed state with the text of `messageKey`.
  void Fail(const std::string& why, const char* messageKey);
  void OpenFailureDialog(const char* messageKey);

  // Every change of the download's state goes through ChangeState, which
  // logs it and keeps isDownloading and isDownloadDone in step.
  enum class State { Idle, Sizing, Downloading, Paused, Done, Failed };
  static const char* StateName(State state);
  void ChangeState(State next, const std::string& why);

  State state_ = State::Idle;
  std::string progressPrefix_;
  std::string expectedMd5_;
  std::uint64_t expectedSize_ = 0;
};

}  // namespace VardelEngine
