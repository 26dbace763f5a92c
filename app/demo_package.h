// What the launcher demo serves itself: a package file behind a loopback
// package server that trickles it (so the download panel shows progress),
// and a background picture, all in a temporary folder.
#pragma once

#include <memory>
#include <string>

#include "package_server/package_server.h"

namespace vardel::demo {

class DemoPackage {
 public:
  DemoPackage();
  ~DemoPackage();
  DemoPackage(const DemoPackage&) = delete;
  DemoPackage& operator=(const DemoPackage&) = delete;
  std::string packageUrl() const { return server_->Url(); }
  std::string pictureUrl() const { return "file://" + folder_ + "/update.jpg"; }

 private:
  std::string folder_;
  std::unique_ptr<package_server::PackageServer> server_;
};

}  // namespace vardel::demo
