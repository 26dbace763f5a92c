// Records of the init reply's server list and package description: areas
// (ServerInfo) with their servers (ServerItem), the numbered pages
// (ServerPageData), and the application package on offer (GamePackageInfo).
//
// Thread-safety: plain records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/export.h"

namespace VardelEngine {

struct VARDEL_API ServerItem {
  std::int32_t id = 0;
  std::int32_t show_id = 0;
  std::string name;
  std::int64_t open_time = 0;
  std::int32_t flag = 0;
  std::string ip;
  std::int32_t port = 0;
  std::int32_t role_limit = 0;
  std::int32_t cross_id = 0;
  std::string cross_ip;
  std::int32_t cross_port = 0;
};

struct VARDEL_API ServerInfo {
  std::string plat_id;
  std::string plat_name;
  std::int32_t last_server = 0;
  std::int64_t server_time = 0;
  std::optional<std::vector<ServerItem>> server_list;  // none: the area has no servers
};

struct VARDEL_API ServerPageData {
  std::string pageName;
  std::int32_t startId = 0;
  std::int32_t endId = 0;
  std::vector<ServerItem> serverList;
};

struct VARDEL_API GamePackageInfo {
  std::string version;
  std::string name;
  std::string desc;
  std::string url;
  std::int64_t size = 0;
  std::string md5;
  std::string msg;
};

}  // namespace VardelEngine
