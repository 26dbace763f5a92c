#include "ui/main_download_package_panel_view.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cctype>
#include <charconv>

#include "bridge/device_tool.h"
#include "core/logger_helper.h"
#include "loader/main_wait_cache.h"
#include "platform/http/http_request.h"
#include "platform/objects/application.h"
#include "platform/system/console_log.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui/launcher_hooks.h"
#include "ui/main_tip_manager.h"
#include "ui/package_file.h"
#include "util/main_string_helper.h"

namespace VardelEngine {
namespace {

std::string Value(const std::map<std::string, std::string>& param, const char* key) {
  auto it = param.find(key);
  return it == param.end() ? std::string() : it->second;
}

bool ParseSize(const std::string& text, std::uint64_t* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  // The whole text has to be a number that fits: "", "12a" and an overflowing value all fail.
  return ec == std::errc() && ptr == end;
}

}  // namespace

void MainDownloadPackagePanelView::Awake() {
  if (progress_spr) progress_spr->set_fillAmount(0);
}

void MainDownloadPackagePanelView::OnDestroy() {
  // The routine ends with the panel; its transfer must not outlive it.
  if (webRequest) webRequest->Abort();
  webRequest.reset();
}

void MainDownloadPackagePanelView::Init(const std::map<std::string, std::string>& param) {
  packagePath = Value(param, "url");
  std::string version = Value(param, "version");
  if (version.empty()) version = "101";
  expectedMd5_ = Value(param, "md5");
  for (char& c : expectedMd5_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!ParseSize(Value(param, "size"), &expectedSize_)) expectedSize_ = 0;
  LoggerHelper::Error("packagePath====" + packagePath);
  if (title_lbl) title_lbl->set_text(LauncherHooks::Text("DownloadPanel_Title"));
  // The version names a file in the data folder: digits only, so an offer
  // can never name another path.
  if (!PackageFile::IsDigits(version)) {
    LoggerHelper::Error("DownloadPackagePanel: refused package version " + version);
    packagePath.clear();
  } else {
    savePath = MainStringHelper::BuildString(platform::Application::persistentDataPath(), "/mirv-", version, ".apk");
  }
  if (packagePath.empty()) {
    Fail("no package address", "Config_Error");
  } else {
    BeginClick();
  }
}

void MainDownloadPackagePanelView::BeginClick() {
  if (isDownloading) {
    ChangeState(State::Paused, "pause pressed");
    StopDownload();
    SetCaption("Download_Continue");
    if (webRequest) webRequest->Abort();
    webRequest.reset();
  } else if (isDownloadDone) {
    StopDownload();
    Zad::DeviceTool::InstallApk(savePath);
  } else if (state_ == State::Sizing) {
    // A size query can hang until the stall limit: the press pauses it
    // rather than going unanswered (a second query would share the file).
    ChangeState(State::Paused, "pause pressed during the size query");
    StopDownload();
    SetCaption("Download_Continue");
  } else {
    StartDownload();
    SetCaption("Download_Pause");
  }
}

const char* MainDownloadPackagePanelView::StateName(State state) {
  switch (state) {
    case State::Idle:
      return "idle";
    case State::Sizing:
      return "sizing";
    case State::Downloading:
      return "downloading";
    case State::Paused:
      return "paused";
    case State::Done:
      return "done";
    case State::Failed:
      return "failed";
  }
  return "?";
}

void MainDownloadPackagePanelView::ChangeState(State next, const std::string& why) {
  LoggerHelper::Debug(fmt::format("DownloadPackagePanel: {} -> {} ({})", StateName(state_), StateName(next), why));
  state_ = next;
  // BeginClick decides by these flags, so state changes have to go through here.
  isDownloading = next == State::Downloading;
  isDownloadDone = next == State::Done;
}

void MainDownloadPackagePanelView::StartDownload() {
  // A retry no longer says it failed.
  if (state_ == State::Failed && progress_lbl) progress_lbl->set_text("");
  // Sizing from the press on: the routine sends its size query a frame later.
  ChangeState(State::Sizing, "download started");
  downloadCor = StartRoutine(LoadPackage());
}

void MainDownloadPackagePanelView::StopDownload() {
  if (downloadCor.Valid()) StopRoutine(downloadCor);
  downloadCor = {};
  // BeginClick ignores presses while sizing, so a stopped routine must not leave that state
  // behind.
  if (state_ == State::Sizing) ChangeState(State::Idle, "download stopped");
}

void MainDownloadPackagePanelView::SetCaption(const char* key) {
  if (begin_lbl) begin_lbl->set_text(LauncherHooks::Text(key));
}

void MainDownloadPackagePanelView::SetProgress(double fraction, const std::string& text) {
  if (progress_spr) progress_spr->set_fillAmount(static_cast<float>(fraction));
  if (progress_lbl) progress_lbl->set_text(text);
}

// Checks the finished file and explains a mismatch in `why`. The length must match the server's;
// the offered size and md5 are compared only when the offer gave both, and the size goes first so
// that a file of the wrong length is not hashed.
bool MainDownloadPackagePanelView::Verified(std::uint64_t total, std::string* why) const {
  const std::uint64_t length = PackageFile::Length(savePath);
  if (length != total) {
    *why = fmt::format("length {} instead of {}", length, total);
    return false;
  }
  if (!expectedMd5_.empty() && expectedSize_ > 0) {
    if (length != expectedSize_) {
      *why = fmt::format("length {} instead of the offered {}", length, expectedSize_);
      return false;
    }
    const auto md5 = PackageFile::Md5Hex(savePath);
    if (!md5 || *md5 != expectedMd5_) {
      *why = "md5 " + md5.value_or("unreadable") + " instead of " + expectedMd5_;
      return false;
    }
  }
  return true;
}

void MainDownloadPackagePanelView::Fail(const std::string& why, const char* messageKey) {
  webRequest.reset();
  ChangeState(State::Failed, why);
  // The panel keeps saying what went wrong, and its button retries, after
  // the dialog is gone.
  SetCaption("Download_Failed_Left");
  if (progress_lbl) progress_lbl->set_text(LauncherHooks::Text(messageKey));
  OpenFailureDialog(messageKey);
}

void MainDownloadPackagePanelView::OpenFailureDialog(const char* messageKey) {
  MainTipParam param;
  param.Title = LauncherHooks::Text("Version_Update");
  param.Text = LauncherHooks::Text(messageKey);
  param.LButtonFont = LauncherHooks::Text("Download_Failed_Left");
  param.RButtonFont = LauncherHooks::Text("Download_Failed_Right");
  platform::Ref<MainDownloadPackagePanelView> self(this);
  param.LCallBack = [self] {
    if (self && (self->state_ == State::Idle || self->state_ == State::Failed)) {
      self->StartDownload();
      self->SetCaption("Download_Pause");
    }
  };
  param.RCallBack = [] { Zad::DeviceTool::Quit(); };
  MainTipManager::GetInstance()->OpenTip(param);
}

platform::Routine MainDownloadPackagePanelView::LoadPackage() {
  co_yield nullptr;
  if (packagePath.empty() || savePath.empty()) {
    Fail("no package address", "Config_Error");
    co_return;
  }
  auto head = platform::HttpRequest::Head(packagePath);
  co_yield head->Send();
  if (head->error()) {
    platform::Debug::LogError("获取不到资源文件 " + *head->error());
    Fail("size query failed", "Download_Packge_Failed");
    co_return;
  }
  std::uint64_t total = 0;
  const auto length = head->GetResponseHeader("Content-Length");
  if (!length || !ParseSize(*length, &total) || total == 0) {
    // Without a size the download could never be known complete.
    platform::Debug::LogError("获取不到资源文件 Content-Length: " + length.value_or("none"));
    Fail("no usable size", "Download_Packge_Failed");
    co_return;
  }
  ChangeState(State::Downloading, "size known");
  platform::Debug::Log("获取大小" + std::to_string(total));
  head.reset();
  progressPrefix_ = LauncherHooks::Text("DownloadPanel_Progress");

  auto request = platform::HttpRequest::GetToFile(packagePath, savePath);
  webRequest = request;
  const std::uint64_t have = PackageFile::Length(savePath);
  request->SetRequestHeader("Range", "bytes=" + std::to_string(have) + "-");
  if (request->error()) {
    platform::Debug::LogError("下载失败" + *request->error());
    OpenFailureDialog("Download_Packge_Failed");
  }
  if (have > total) {
    // Not this package (or a damaged copy): it can never be resumed.
    platform::Debug::LogError(fmt::format("下载失败 {} is {} bytes, longer than {}", savePath, have, total));
    ::unlink(savePath.c_str());
    Fail("file longer than the package", "Download_Packge_Failed");
    co_return;
  }
  if (have < total) {
    request->Send();
    while (!request->isDone()) {
      const std::uint64_t received = request->downloadedBytes();
      // A server that ignores the range sends the whole file, which the
      // request then writes from the start.
      const std::uint64_t base = request->responseCode() == 200 ? 0 : have;
      const double fraction = static_cast<double>(received + base) / static_cast<double>(total);
      SetProgress(fraction, progressPrefix_ + fmt::format("{:.1f}", fraction * 100 + 0.01) + "%");
      if (static_cast<double>(received) >= loadedBytes) {
        request->Abort();
        if (request->error()) platform::Debug::LogError("下载失败" + *request->error());
        webRequest.reset();
        ChangeState(State::Sizing, "restart threshold reached");
        platform::RoutineHandle next = StartRoutine(LoadPackage());
        downloadCor = next;
        co_yield next;
        co_return;
      }
      co_yield nullptr;
    }
  }
  if (request->error()) {
    // The partial file stays: a retry resumes from its length.
    platform::Debug::LogError("下载失败" + *request->error());
    Fail("transfer failed: " + *request->error(), "Download_Packge_Failed");
    co_return;
  }
  std::string why;
  if (!Verified(total, &why)) {
    platform::Debug::LogError("下载失败 " + savePath + ": " + why);
    ::unlink(savePath.c_str());
    Fail("check failed", "Download_Packge_Failed");
    co_return;
  }
  LoggerHelper::Debug("下载成功" + savePath);
  SetProgress(1, progressPrefix_ + "100%");
  SetCaption("Download_Install");
  ChangeState(State::Done, "file complete");
  co_yield MainWaitCache::Wait_3;
  Zad::DeviceTool::InstallApk(savePath);
  webRequest.reset();
}

bool MainDownloadPackagePanelView::OnButton(std::string_view method) {
  if (method != "BeginClick") return false;
  BeginClick();
  return true;
}

void MainDownloadPackagePanelView::ApplyTemplateFields(const platform::TemplateFields& fields) {
  begin_lbl = fields.GetComponent<platform::Text>("begin_lbl");
  title_lbl = fields.GetComponent<platform::Text>("title_lbl");
  progress_lbl = fields.GetComponent<platform::Text>("progress_lbl");
  progress_spr = fields.GetComponent<platform::Image>("progress_spr");
  // The field sets how many bytes one request may receive before LoadPackage restarts it.
  loadedBytes = fields.GetNumber("loadedBytes", loadedBytes);
}

}  // namespace VardelEngine
