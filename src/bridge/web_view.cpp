/*
 * Opens a web page through a static Java method, after letting through only addresses whose scheme
 * is http or https.
 */
#include "bridge/web_view.h"

#include <algorithm>
#include <cctype>

#include "bridge/java_class_handle.h"
#include "core/logger_helper.h"
#include "platform/system/main_thread.h"

namespace Zad {

namespace {

JavaClassHandle webView("com.zad.android.GameWebView");

std::string LowerScheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

}  // namespace

bool WebView::Open(const std::string& url) {
  VARDEL_MAIN_THREAD_ONLY();
  const std::string scheme = LowerScheme(url);
  const bool allowed = (scheme == "https" || scheme == "http") && url.find("://") == scheme.size();
  if (!allowed) {
    VardelEngine::LoggerHelper::Error("WebView refused an address that is not http(s): scheme \"" + scheme + "\"");
    return false;
  }
  webView.Get().CallStatic("open", url);
  return true;
}

}  // namespace Zad
