#include "loader/load_fetch.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files/data_file.h"
#include "platform/http/http_form.h"
#include "platform/system/main_thread.h"

namespace VardelEngine {

bool LoadFetch::IsRemote(const std::string& url) {
  if (url.rfind("file://", 0) == 0) return false;
  return url.find("://") != std::string::npos;
}

std::string LoadFetch::LocalPath(const std::string& url) {
  if (url.rfind("file://", 0) != 0) return url;
  std::size_t start = 7;
  while (start + 1 < url.size() && url[start] == '/' && url[start + 1] == '/') ++start;
  return url.substr(start);
}

std::shared_ptr<LoadFetch> LoadFetch::Start(const std::string& url, const WWWForm* form, std::size_t maxBytes) {
  VARDEL_MAIN_THREAD_ONLY();
  auto fetch = std::make_shared<LoadFetch>();
  if (IsRemote(url)) {
    if (form) {
      platform::HttpForm fields;
      for (const auto& [name, value] : form->fields()) fields.AddField(name, value);
      fetch->request_ = platform::HttpRequest::Post(url, fields);
    } else {
      fetch->request_ = platform::HttpRequest::Get(url);
    }
    if (maxBytes > 0) fetch->request_->options().maxBodyBytes = maxBytes;
    fetch->request_->Send();
    return fetch;
  }
  const std::string path = LocalPath(url);
  std::error_code ec;
  if (const auto size = std::filesystem::file_size(path, ec); maxBytes > 0 && !ec && size > maxBytes) {
    fetch->error_ = "File " + path + " holds " + std::to_string(size) + " bytes, more than the limit of " +
                    std::to_string(maxBytes);
    return fetch;
  }
  // Through the data folder's rules: a FIFO there would block this frame for ever.
  std::optional<std::vector<std::uint8_t>> bytes = path.empty() ? std::nullopt : platform::ReadDataFileBytes(path);
  if (!bytes) {
    fetch->error_ = "Cannot read file " + path;
    return fetch;
  }
  fetch->bytes_ = std::move(*bytes);
  return fetch;
}

void LoadFetch::Abort() {
  if (request_) request_->Abort();
}

std::vector<std::uint8_t> LoadFetch::TakeBytes() {
  if (request_) return std::move(request_->mutableBytes());
  return std::move(bytes_);
}

}  // namespace VardelEngine
