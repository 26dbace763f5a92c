// GameHttpManager: the server areas and pages of the init reply, the server
// search of the login screen, and the package on offer.
#include <stdexcept>

#include "core/logger_helper.h"
#include "platform/files/player_prefs.h"
#include "update/game_http_manager.h"
#include "util/vok_json_util.h"

namespace VardelEngine {
namespace {

// Copies one server entry field by field, with 0 as the fallback for the integers. The caller has
// already made sure that the node is an object.
ServerItem ReadServer(const JsonNode& node) {
  ServerItem item;
  item.id = VokJsonUtil::GetInt(&node, "id", 0);
  item.show_id = VokJsonUtil::GetInt(&node, "show_id", 0);
  item.name = VokJsonUtil::GetString(&node, "name");
  item.open_time = VokJsonUtil::GetLong(&node, "open_time");
  item.flag = VokJsonUtil::GetInt(&node, "flag", 0);
  item.ip = VokJsonUtil::GetString(&node, "ip");
  item.port = VokJsonUtil::GetInt(&node, "port", 0);
  item.role_limit = VokJsonUtil::GetInt(&node, "role_limit", 0);
  item.cross_id = VokJsonUtil::GetInt(&node, "cross_id", 0);
  item.cross_ip = VokJsonUtil::GetString(&node, "cross_ip");
  item.cross_port = VokJsonUtil::GetInt(&node, "cross_port", 0);
  return item;
}

// Turns a failed shape check into an exception whose text ends up in the log line of
// ParseServerArea. It returns the node so that a check can be part of an initialisation.
const JsonNode& Require(const JsonNode& node, bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
  return node;
}

}  // namespace

// Replaces the list in either case: after a failure ServerInfoList is empty, not the previous
// list, and the searches below find nothing.
bool GameHttpManager::ParseServerListInfo() {
  ServerInfoList = ParseServerArea();
  return ServerInfoList.has_value();
}

// Reads the areas and also sorts each server into its page. It appends to serverPageDic, so the
// pages must be filled, and free of servers from an earlier run, before it is called;
// ParseHttpInitJson sees to both. The list is all or nothing: one area, server list or server of
// the wrong shape gives nullopt.
std::optional<std::vector<ServerInfo>> GameHttpManager::ParseServerArea() {
  try {
    if (!server_infoJson) throw std::runtime_error("no server_info");
    const JsonNode& areas = Require(*server_infoJson, server_infoJson->IsArray(), "server_info is not an array");
    std::vector<ServerInfo> list;
    for (const JsonNode& area : areas.GetArray()) {
      Require(area, area.IsObject(), "an area is not an object");
      ServerInfo info;
      info.last_server = VokJsonUtil::GetInt(&area, "last_server", 0);
      info.plat_id = VokJsonUtil::GetString(&area, "plat_id");
      info.plat_name = VokJsonUtil::GetString(&area, "plat_name");
      info.server_time = VokJsonUtil::GetLong(&area, "server_time");
      // An area without "server_list" keeps server_list unset, and FindServer skips it. An empty
      // array gives a set but empty list, which is valid.
      if (const auto servers = area.FindMember("server_list"); servers != area.MemberEnd()) {
        Require(servers->value, servers->value.IsArray(), "server_list is not an array");
        std::vector<ServerItem> items;
        items.reserve(servers->value.Size());
        for (const JsonNode& server : servers->value.GetArray()) {
          Require(server, server.IsObject(), "a server is not an object");
          ServerItem item = ReadServer(server);
          for (auto page = serverPageDic.begin(); page != serverPageDic.end(); ++page) {
            // Both ends are inclusive and the first matching page wins: with pages 1-100 and
            // 100-200, server 100 goes into the first. A server outside every range is in its
            // area's list but on no page.
            if (page->second.startId <= item.id && item.id <= page->second.endId) {
              // Mutable access goes through value(), and the server is copied here because it is
              // moved into `items` right after the loop.
              page.value().serverList.push_back(item);
              break;
            }
          }
          items.push_back(std::move(item));
        }
        info.server_list = std::move(items);
      }
      list.push_back(std::move(info));
    }
    return list;
  } catch (const std::exception& e) {
    LoggerHelper::Debug(std::string("parse server list failed:") + e.what() +
                        "  StackTrace:" + LoggerHelper::GetStackInfo());
    return std::nullopt;
  }
}

// Recommends the last_server of the first area in the reply; the other areas' values are not
// consulted. Without a list the search for -1 also returns nullopt.
std::optional<ServerItem> GameHttpManager::FindRecommendServer() const {
  if (!ServerInfoList) return FindServer(-1);
  if (ServerInfoList->empty()) return std::nullopt;
  return FindServer(ServerInfoList->front().last_server);
}

// Looks for a server by id, first in the area the player used last and then in all areas in reply
// order. Despite being const it has a lasting effect: a match in the second pass stores that area
// as "last_plat_id", so the next search starts there.
std::optional<ServerItem> GameHttpManager::FindServer(std::int32_t serverid) const {
  if (!ServerInfoList) return std::nullopt;
  const std::string savedIp = platform::PlayerPrefs::GetString("savedip");
  const std::string lastPlat = platform::PlayerPrefs::GetString("last_plat_id");
  const std::string lastServer = platform::PlayerPrefs::GetString("lastserver_id");
  const auto matches = [&](const ServerItem& s) {
    const bool idMatch =
        s.id == serverid || (s.cross_id == serverid && (lastServer.empty() || std::to_string(s.id) == lastServer));
    // A stored "savedip" narrows both passes to servers with that ip, even when the id matches
    // exactly.
    return idMatch && (savedIp.empty() || s.ip == savedIp);
  };
  if (!lastPlat.empty()) {
    for (const ServerInfo& area : *ServerInfoList) {
      if (area.plat_id != lastPlat || !area.server_list) continue;
      for (const ServerItem& server : *area.server_list) {
        if (matches(server)) return server;
      }
    }
  }
  // Reached when no last area is stored or it holds no match. The last area is looked through
  // again here, which cannot yield a match that the first pass missed.
  for (const ServerInfo& area : *ServerInfoList) {
    if (!area.server_list) continue;
    for (const ServerItem& server : *area.server_list) {
      if (matches(server)) {
        platform::PlayerPrefs::SetString("last_plat_id", area.plat_id);
        return server;
      }
    }
  }
  return std::nullopt;
}

// Reads the package section into a value and leaves storing it to the caller. Anything but an
// object gives nullopt, on which ParseHttpInitJson refuses the reply; the individual fields are
// not checked here.
std::optional<GamePackageInfo> GameHttpManager::ParsePackageInfo() const {
  if (!package_infoJson || !package_infoJson->IsObject()) {
    LoggerHelper::Debug("parse package info failed:package_info is not an object");
    return std::nullopt;
  }
  const JsonNode* node = package_infoJson.get();
  GamePackageInfo info;
  info.version = VokJsonUtil::GetString(node, "version");
  info.name = VokJsonUtil::GetString(node, "name");
  info.desc = VokJsonUtil::GetString(node, "desc");
  info.url = VokJsonUtil::GetString(node, "url");
  info.size = VokJsonUtil::GetLong(node, "size");
  info.md5 = VokJsonUtil::GetString(node, "md5");
  info.msg = VokJsonUtil::GetString(node, "msg");
  return info;
}

// Reads the offer again from the stored section. On failure packageInfo is emptied rather than
// kept.
bool GameHttpManager::ParsePackageInfoInfo() {
  packageInfo = ParsePackageInfo();
  return packageInfo.has_value();
}

}  // namespace VardelEngine
