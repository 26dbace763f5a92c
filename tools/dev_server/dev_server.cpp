#include "dev_server/dev_server.h"

#include <cctype>

#include "util/base64.h"

namespace dev_server {
namespace {

// Each search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty.
void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two hex digits after the '%': "%41" gives 4 * 16 + 1 = 65, 'A', while "%4" or "%zz" is
    // copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

namespace {

// 0 stays 0 so that each server picks its own free port; base 8000 gives 8000 to 8003.
int PortOf(int base, int offset) { return base == 0 ? 0 : base + offset; }

}  // namespace

DevServer::DevServer(DevServerOptions options)
    : initReply_(std::move(options.initReply)),
      init_(PortOf(options.port, 0)),
      content_(PortOf(options.port, 1)),
      content2_(PortOf(options.port, 2)),
      report_(PortOf(options.port, 3)) {
  content_.ServeFolder(options.contentRoot);
  content2_.ServeFolder(options.contentRoot);
  init_.HandleOther([this](const httplib::Request& req, httplib::Response& res) {
    if (!req.path.ends_with("query.php")) {
      res.status = 404;
      return;
    }
    {
      platform::MutexLock lock(mutex_);
      const auto query = req.target.find('?');
      initQueries_.push_back(query == std::string::npos ? std::string() : req.target.substr(query + 1));
    }
    res.set_content(Reply(), "application/json");
  });
  report_.Handle("/report.php",
                 [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
}

void DevServer::SetInitReply(std::string json) {
  platform::MutexLock lock(mutex_);
  initReply_ = std::move(json);
}

void DevServer::SetInitError(std::string text) {
  platform::MutexLock lock(mutex_);
  initError_ = std::move(text);
}

std::vector<std::string> DevServer::InitQueries() const {
  platform::MutexLock lock(mutex_);
  return initQueries_;
}

std::string DevServer::Reply() const {
  platform::MutexLock lock(mutex_);
  if (!initError_.empty()) return "HttpError:" + initError_;
  std::string reply = initReply_;
  ReplaceAll(reply, "${CONTENT_URL}", ContentUrl());
  ReplaceAll(reply, "${CONTENT_URL2}", ContentUrl2());
  ReplaceAll(reply, "${REPORT_URL}", ReportUrl());
  return reply;
}

std::vector<std::string> DevServer::Reports() const {
  std::vector<std::string> records;
  for (const std::string& body : report_.Posts("/report.php")) {
    // data=<form-escaped "%xx" bytes of the Base64 text>
    if (!body.starts_with("data=")) continue;
    // Two layers of escaping: "%2541" becomes "%41", then "A". A Base64 '+' survives both passes.
    const std::string base64 = PercentDecode(PercentDecode(body.substr(5)));
    try {
      records.push_back(VardelEngine::Base64::DecodeBase64(base64));
    } catch (const VardelEngine::Base64::FormatError&) {
      // A record that fails to decode keeps its place in the list, marked, so a test can see it.
      records.push_back("(not base64) " + base64);
    }
  }
  return records;
}

}  // namespace dev_server
