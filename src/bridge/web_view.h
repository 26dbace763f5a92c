// WebView: an in-game web page, opened by com.zad.android.GameWebView.open.
// Only http and https addresses are opened; any other address (file:,
// javascript:, intent:, ...) is refused with an error line and never
// reaches the Java side.
//
//   Zad::WebView::Open("https://notice.vardel.test/today");
//
// Errors: a failing Java call throws platform::JavaException.
//
// Thread-safety: main thread only.
#pragma once

#include <string>

#include "platform/system/export.h"

namespace Zad {

class VARDEL_API WebView {
 public:
  // Returns whether the page was handed to the Java side.
  static bool Open(const std::string& url);
};

}  // namespace Zad
