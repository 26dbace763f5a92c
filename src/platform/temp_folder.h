// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes. For tests, tools and the demo.
#pragma once

#include <string>

namespace platform {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "vardel");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace platform
