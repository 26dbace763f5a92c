// GameHttpManager: the init-server handshake, its retry dialogs, the parse of
// the reply into the settings, and the switch queries.
#include <rapidjson/document.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "bridge/channel_agent.h"
#include "bridge/device_tool.h"
#include "bridge/game_sdk_manager.h"
#include "core/logger_helper.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/launcher_data.h"
#include "loader/loaded_value.h"
#include "loader/loader.h"
#include "loader/net_load_data.h"
#include "platform/files/bounded_json.h"
#include "platform/http/percent_encoding.h"
#include "platform/system/console_log.h"
#include "platform/system/log_text.h"
#include "platform/system/main_thread.h"
#include "ui/launcher_hooks.h"
#include "ui/main_tip_manager.h"
#include "update/game_http_manager.h"
#include "update/game_http_reported_manager.h"
#include "util/vok_json_util.h"

namespace VardelEngine {
namespace {

// Values go into the query as they are, '+', '&' and '=' included; only the
// bytes a URL cannot carry (controls, space, '#', non-ASCII) become %XX.
std::string QueryValue(std::string_view value) {
  // The predicate names the bytes kept as they are: 0x21 to 0x7E without '#'. So "a b#c" becomes
  // "a%20b%23c", while a '%' already in the value passes through unchanged.
  return platform::PercentEncode(value, [](unsigned char c) { return c > 0x20 && c < 0x7F && c != '#'; });
}

// The pieces of `text` between commas, empty ones dropped.
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // The bound is inclusive and find's npos is clamped to the size, so the piece after the last
  // comma needs no special case. For "a,b" the first round takes [0,1) and the second [2,3), then
  // start is 4 and the loop ends. An empty text makes one round and yields nothing.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

bool IsHttpUrl(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

// Returns null when the node is not an object, because FindMember may be called on objects alone.
// A member whose value is JSON null still gives a non-null pointer, so callers can tell "absent"
// from "present but null", as the server_info and package_info steps of ParseHttpInitJson do. The
// pointer is valid as long as the document that owns the node.
const JsonNode* Member(const JsonNode& node, const char* key) {
  if (!node.IsObject()) return nullptr;
  const auto it = node.FindMember(key);
  return it == node.MemberEnd() ? nullptr : &it->value;
}

// The switch queries read anything but a boolean as false; the reply says so once.
void WarnNonBooleanSwitches(const JsonNode& switches) {
  if (!switches.IsObject()) {
    LoggerHelper::Warning("switch_list--->>not an object; every switch reads false");
    return;
  }
  // The names are gathered into one line: {"a":1,"b":true,"c":"x"} warns once with "a, c". A list
  // made up of booleans logs nothing.
  std::string keys;
  for (const auto& member : switches.GetObject()) {
    if (member.value.IsBool()) continue;
    if (!keys.empty()) keys += ", ";
    keys.append(member.name.GetString(), member.name.GetStringLength());
  }
  if (!keys.empty()) LoggerHelper::Warning("switch_list--->>not a boolean, read as false: " + keys);
}

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty, since an empty pattern matches at every position and
// the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// A text from the preload configuration wins over the built-in one, so the wording of the dialogs
// can be changed by configuration.
std::string GameHttpManager::Text(const std::string& key) {
  if (auto text = Assets().GetPreLoadConfigConfig(key)) return *text;
  return LauncherHooks::Text(key);  // the built-in text
}

// Builds the one-button dialog shared by the handshake and the version checks. Only the press
// handler carries the flow onward, so a caller returns right after opening it and leaves the next
// step to `onPress`.
void GameHttpManager::OpenSystemTip(const std::string& title, const std::string& text, const std::string& caption,
                                    std::function<void()> onPress, std::int32_t fontSize) {
  MainTipParam param;
  param.isSystemTip = true;
  param.Width = 640;
  param.Height = 360;
  param.Title = title;
  param.Text = text;
  // Zero or less leaves the font size that MainTipParam starts with.
  if (fontSize > 0) param.TextFontSize = fontSize;
  param.isOneButton = true;
  param.MButtonFont = caption;
  param.MCallBack = std::move(onPress);
  MainTipManager::GetInstance()->OpenTip(param);
}

std::string GameHttpManager::GetDomainName() {
  VARDEL_MAIN_THREAD_ONLY();
  if (config::configDomainName.empty()) {
    const std::vector<std::string> pieces = SplitComma(Zad::ChannelAgent::GetInitUrl());
    if (pieces.size() >= 2) {
      config::configDomainName = pieces[1];
      config::useHttps = pieces[0].find("https") != std::string::npos;
      platform::Debug::Log("当前使用配置的域名！");
    } else {
      config::configDomainName = config::domainName;
      platform::Debug::Log("当前使用默认的域名！");
    }
  }
  return config::configDomainName;
}

// Builds the address of the init query and, on the way, sets default_url, init_url,
// config::useHttps and config::baseAssetsVersion. It therefore has to run anew for each request,
// which both Get_Http_InitInfo and Get_Http_InitInfoAgain do.
std::string GameHttpManager::GetInitHttpUrl() {
  const std::string channel = GameSdkManager::_instance()->GetChannel();
  default_url = "http://cls." + GetDomainName() + "/" + channel + "/query.php";
  const std::string text = Zad::ChannelAgent::GetInitUrl();
  if (text.empty()) LoggerHelper::Warning("使用默认HTTP地址-->" + default_url);
  const std::vector<std::string> pieces = SplitComma(text);
  // The first piece of the channel's text is the whole query address; the second, if present, is
  // the domain read by GetDomainName. A text with no piece, such as "" or ",", falls back to
  // default_url.
  init_url = pieces.empty() ? default_url : pieces[0];
  // This comes after GetDomainName, which may have set the flag on its first call, so the flag
  // ends up matching the address that is really queried.
  config::useHttps = init_url.find("https") != std::string::npos;
  config::baseAssetsVersion = config::assetsVersion;
  std::string address =
      init_url + "?plat=" + QueryValue(channel) + "&pkg=" + QueryValue(Zad::DeviceTool::GetVersion()) +
      "&asset=" + QueryValue(config::assetsVersion) + "&device=" + QueryValue(Zad::DeviceTool::GetDeviceID()) +
      "&os=" + QueryValue(GameSettings::GetOs());
  LoggerHelper::Debug("http初始化地址-->" + address);
  return address;
}

// Starts the start-up handshake. The reply arrives later in Http_InitInfo_Callback, which
// continues with HttpInitSucceed or offers a retry that comes back here. Each attempt reports its
// beginning, while the end is reported once a reply has been parsed. The byte limit is the one for
// DocumentKind::InitReply, the same kind the parser is given.
void GameHttpManager::Get_Http_InitInfo() {
  LoggerHelper::Debug("Get_Http_InitInfo 发送PHP初始化消息！");
  GameHttpReportedManager::_instance()->ReportedFirstPHPLogBegin();
  InterSource::NetLoadData::_instance().LoadUrl(
      GetInitHttpUrl(), LoadCallback(this, &GameHttpManager::Http_InitInfo_Callback), {},
      platform::DocumentLimits::Current().MaxBytes(platform::DocumentKind::InitReply));
}

void GameHttpManager::R_Get_Http_InitInfo() { Get_Http_InitInfo(); }

// Sorts the reply into four outcomes: an "HttpError:" text, for which CheckPHPIsFaile has already
// opened its own dialog; no text; a reply that parses and lets the start-up go on; and one that
// does not parse. The second and fourth share the retry dialog at the end and differ in `key`, the
// name of the message shown.
void GameHttpManager::Http_InitInfo_Callback(const std::any& retValue, const std::any& /*param*/) {
  const LoadedText text = LoadedValue::Text(retValue);
  static const std::string kNoText;
  const std::string& jsonStr = text ? *text : kNoText;  // the reply is not copied
  // An empty text gives false here, so it reaches the branch below with its own message.
  if (CheckPHPIsFaile(jsonStr)) return;
  std::string key;
  if (jsonStr.empty()) {
    LoggerHelper::Error("Http_InitInfo_Callback retValue is null!");
    key = "Failed_To_Get_Server_List";
  } else if (ParseHttpInitJson(jsonStr)) {
    GameHttpReportedManager::_instance()->ReportedFirstPHPLogEnd();
    HttpInitSucceed();
    return;
  } else {
    // Once per attempt: demonstration builds logged it in CheckPHPIsFaile already.
    LoggerHelper::Error("Http_InitInfo_Callback retValue parse failed!   jsonStr: " +
                        (LoggerHelper::IsDemoBuild() ? "(" + std::to_string(jsonStr.size()) + " bytes, logged above)"
                                                     : platform::ClippedDocument(jsonStr)));
    key = "Server_List_Data_Format_Error";
  }
  // The dialog can stay open for long, so the handler holds a reference to the manager and tests
  // it before using `this`.
  OpenSystemTip(Text("Network_Error"), Text(key), Text("Retry"), [this, self = platform::Ref<GameHttpManager>(this)] {
    if (self) R_Get_Http_InitInfo();
  });
}

bool GameHttpManager::CheckPHPIsFaile(const std::string& jsonStr) {
  return CheckPHPIsFaile(jsonStr, &GameHttpManager::R_Get_Http_InitInfo);
}

// Returns true when the reply is an "HttpError:" text and the dialog for it has been opened; the
// caller must then stop, as the next step belongs to the button. `retry` is the request to repeat,
// so the start-up query and the refresh each return to their own. False means the text is empty or
// is to be parsed.
bool GameHttpManager::CheckPHPIsFaile(const std::string& jsonStr, void (GameHttpManager::*retry)()) {
  if (jsonStr.empty()) return false;
  LoggerHelper::Debug(platform::ClippedDocument(jsonStr));
  static constexpr std::string_view kPrefix = "HttpError:";
  if (!jsonStr.starts_with(kPrefix)) return false;
  // The player sees the text without its marker: "HttpError:404" is shown as "404".
  OpenSystemTip(
      Text("Title_Tip"), ReplaceAll(jsonStr, kPrefix, ""), Text("Retry"),
      [this, retry, self = platform::Ref<GameHttpManager>(this)] {
        if (self) (this->*retry)();
      },
      36);
  return true;
}

// Reads the reply into the JSON members, the config addresses, the server list and the package
// offer. The order matters: param_list comes first because pay_info and the record address are
// looked up in it, and the pages come before server_info because ParseServerArea sorts servers
// into them. False means the reply is refused; values assigned before that point are not rolled
// back.
bool GameHttpManager::ParseHttpInitJson(const std::string& jsonStr) {
  // The members are dropped before parsing, so a refused reply does not leave switches or sections
  // of an earlier reply in force.
  serverAllJson.reset();
  page_server_infoJson.reset();
  param_listJson.reset();
  switch_listJson.reset();
  server_infoJson.reset();
  version_infoJson.reset();
  package_infoJson.reset();
  assets_infoJson.reset();
  pay_infoJson.reset();
  // With the switch list gone this publishes false; it is published again once the new list is in
  // place.
  PublishLoadingProgress();
  try {
    auto document = std::make_shared<rapidjson::Document>();
    const auto refusal = platform::ParseJson(jsonStr, platform::DocumentKind::InitReply, document.get());
    if (refusal || !document->IsObject()) {
      // The reply itself is logged by the callers, once.
      LoggerHelper::Error("serverAllJson is null!    \n" + refusal.value_or("not a JSON object"));
      return false;
    }
    serverAllJson = document;
    // Sub-documents share the ownership of the whole reply.
    const auto sub = [&document](const JsonNode* node) { return JsonDocument(document, node); };
    if (const JsonNode* params = Member(*document, "param_list")) {
      param_listJson = sub(params);
      const auto read = [params](const char* key) { return VokJsonUtil::GetString(params, key); };
      // Every other address the server hands over is kept only when it is a web address.
      const auto address = [&read](const char* key) {
        std::string url = read(key);
        if (!url.empty() && !IsHttpUrl(url)) {
          LoggerHelper::Warning(std::string("ParseHttpInitJson--->>") + key +
                                " dropped, not an http or https address: " + platform::ClippedDocument(url, 256));
          url.clear();
        }
        return url;
      };
      // Content addresses become download and cache-path prefixes: only web addresses.
      for (const char* key : {"update_url", "update_url2"}) {
        if (const std::string url = read(key); !url.empty() && !IsHttpUrl(url)) {
          throw std::runtime_error(std::string(key) +
                                   " is not an http or https URL: " + platform::ClippedDocument(url, 256));
        }
      }
      config::assetsURL = read("update_url");
      if (GameSettings::VOK_DEMO) {
        if (const std::string over = Text("assetsURL"); !over.empty()) {
          config::assetsURL = ReplaceAll(config::assetsURL, "/v1/", over);
        }
      }
      config::assetsURL2 = read("update_url2");
      config::serverVerify = address("verify_url");
      config::giftFetchUrl = address("gift_fetch_url");
      config::logReportUrl = address("report_url");
      config::noticeQueryUrl = address("notice_query_url");
      config::gmReportUrl = address("gm_report_url");
      config::gmActUrl = address("gm_issue_url");
      config::uploadUrl = address("upload_url");
      config::rank_info_url = address("rank_info_url");
      config::rebateUrl = address("event_url");
      config::webPayUrl = address("pay_event_url");
      // Has to follow both content addresses, since the loader is given prefixes built from them.
      SetServerPath();
      if (!config::gmActUrl.empty()) {
        config::gmActIssueUrl = config::gmActUrl + "gm_issue";
        config::gmActIssueDelUrl = config::gmActUrl + "gm_issue_del";
        config::gmActIssueLinkUrl = config::gmActUrl + "gm_link";
      }
      if (const JsonNode* switches = Member(*params, "switch_list")) switch_listJson = sub(switches);
      if (switch_listJson) WarnNonBooleanSwitches(*switch_listJson);
      // The progress display depends on two switches, so it is recomputed as soon as the list is
      // stored.
      PublishLoadingProgress();
      config::tolvanu_get_info_url = address("tolvanu_get_info");
      config::tolvanu_rebate = address("tolvanu_rebate");
      LoggerHelper::Debug("tolvanu_get_info_url-->" + config::tolvanu_get_info_url);
      LoggerHelper::Debug("tolvanu_rebate-->" + config::tolvanu_rebate);
    }
    // Cleared even when the reply has no pages, since ParseServerArea appends servers to whatever
    // pages it finds.
    serverPageDic.clear();
    if (const JsonNode* pages = Member(*document, "page_server_info")) {
      page_server_infoJson = sub(pages);
      if (pages->IsArray()) {
        for (const auto& element : pages->GetArray()) {
          ServerPageData page;
          page.pageName = VokJsonUtil::GetString(&element, "page_name");
          page.startId = VokJsonUtil::GetInt(&element, "start_id", 0);
          page.endId = VokJsonUtil::GetInt(&element, "end_id", 0);
          serverPageDic.emplace(page.pageName, std::move(page));
        }
      }
    }
    if (param_listJson) {
      if (const JsonNode* pay = Member(*param_listJson, "pay_info")) pay_infoJson = sub(pay);
      if (const JsonNode* record = Member(*param_listJson, "server_record_url")) {
        // An empty text is accepted and clears the member. A refused one leaves the member as it
        // was, unlike the addresses read through `address`.
        if (std::string url = VokJsonUtil::TextOf(*record); url.empty() || IsHttpUrl(url)) {
          server_record_url = std::move(url);
        } else {
          LoggerHelper::Warning("ParseHttpInitJson--->>server_record_url dropped, not an http or https address");
        }
      }
    }
    if (const JsonNode* servers = Member(*document, "server_info")) {
      server_infoJson = sub(servers);
      // A reply without server_info is accepted, but one that has it must hold a readable list.
      // The explicit null test ends the parse without the log line that ParseServerArea would
      // write.
      if (servers->IsNull() || !ParseServerListInfo()) return false;
    }
    if (const JsonNode* versions = Member(*document, "version_info")) {
      version_infoJson = sub(versions);
      if (const JsonNode* assets = Member(*versions, "assets_info")) {
        assets_infoJson = sub(assets);
        AssetsManager::SetAssetsCacheDir(VokJsonUtil::GetString(assets, "version"));
      }
      if (const JsonNode* package = Member(*versions, "package_info")) {
        package_infoJson = sub(package);
        // As with server_info, the section may be absent, but a null or unreadable one refuses the
        // whole reply.
        if (package->IsNull()) return false;
        packageInfo = ParsePackageInfo();
        if (!packageInfo) return false;
        if (!packageInfo->url.empty() && !IsHttpUrl(packageInfo->url)) {
          // Nothing is fetched from it or handed to the installer.
          LoggerHelper::Warning("ParseHttpInitJson--->>package_info.url dropped, not an http or https address: " +
                                platform::ClippedDocument(packageInfo->url, 256));
          packageInfo->url.clear();
        }
      }
    }
    // A reply that names no content version, or allows no update, moves the device to no
    // other version: its cache stays the folder of the version it holds.
    if (!switch_listJson || !assets_infoJson) AssetsManager::SetAssetsCacheDir(config::assetsVersion);
    if (const JsonNode* spid = Member(*document, "merge_spid")) merge_spid = VokJsonUtil::TextOf(*spid);
    GameSettings::SaveLoaderPath();
    return true;
  } catch (const std::exception& ex) {
    LoggerHelper::Error(std::string(ex.what()) + "\n(" + std::to_string(jsonStr.size()) + " bytes)");
    return false;
  }
}

// Appends the platform's path to both content addresses and hands them to the loader as its first
// and second server path.
void GameHttpManager::SetServerPath() {
  VARDEL_MAIN_THREAD_ONLY();
  LoggerHelper::Debug("服务器地址: " + config::assetsURL + GameSettings::PLATFORM_SERVER_PATH);
  Loader::Instance().SetServerPath(config::assetsURL + GameSettings::PLATFORM_SERVER_PATH,
                                   config::assetsURL2 + GameSettings::PLATFORM_SERVER_PATH);
}

// Continues the start-up after a parsed reply. A package offer comes first and ends the flow,
// because the dialog takes over. Otherwise a different content version leads to a request for the
// new file list, and an equal one to a comparison of the stored list with the files in the cache.
void GameHttpManager::HttpInitSucceed() {
  GameHttpReportedManager::_instance()->ReportedUpdateAssPHPLogBeging();
  if (CheckApkVersionUpdate()) return;
  Zad::ChannelAgent::CommonUToS(Zad::ChannelUserInfo{}, "logStartDownloadResource", "1");
  if (CheckAssetsVersionUpdate()) {
    Get_Http_AssetsUpdateFile();
    return;
  }
  LoggerHelper::Debug("php返回的资源版本和本地缓存的是一样的，不需要去服务器请求新列表！");
  // When the stored list is compared, the cache folder is listed while it is read.
  const bool compared = !switch_listJson || GetPHPSwitchListState("update_assets");
  std::future<CacheFileIndex> cacheFiles;
  // Started before the stored list is read so that the two can overlap.
  if (compared) cacheFiles = StartCacheListing();
  GetAssetsLocalServerFile();
  if (switch_listJson) {
    if (!compared) {
      // The list's completion compares again; comparing here too would start a second chain.
      Get_Http_AssetsUpdateFile();
      return;
    }
    // An empty list has two causes that are told apart by the stored file: none exists yet, so it
    // is fetched at once, or one exists but gave no entries, so the player is asked to retry.
    if (Assets().ServerUnpackAssetsDataDic.Empty()) {
      // A fresh install at the server's version has stored no list yet: fetch it as the retry would.
      if (!Assets().StoredServerManifestExists()) {
        R_Get_Http_AssetsUpdateFile();
        return;
      }
      OpenSystemTip(Text("Network_Error"), Text("Resource_File_Update_Failed"), Text("Retry"),
                    [this, self = platform::Ref<GameHttpManager>(this)] {
                      if (self) R_Get_Http_AssetsUpdateFile();
                    });
      return;
    }
  }
  // `compared` is false only when there is a switch list, and that case has returned above, so the
  // future passed on here comes from StartCacheListing.
  CheckAssetsUpdate(std::move(cacheFiles));
}

// Queries the init server again for fresh settings. It uses the same address and limit as the
// start-up query but reports no beginning, and its callback does not go on to the update.
void GameHttpManager::Get_Http_InitInfoAgain() {
  InterSource::NetLoadData::_instance().LoadUrl(
      GetInitHttpUrl(), LoadCallback(this, &GameHttpManager::Http_InitInfoAgain_Callback), {},
      platform::DocumentLimits::Current().MaxBytes(platform::DocumentKind::InitReply));
}

void GameHttpManager::Http_InitInfoAgain_Callback(const std::any& retValue, const std::any& /*param*/) {
  const LoadedText text = LoadedValue::Text(retValue);
  if (!text) {
    LoggerHelper::Debug("Http_InitInfoAgain_Callback error: retValue is null!");
    return;
  }
  // The dialog's retry repeats the refresh, never the start-up query and its continuation.
  if (!CheckPHPIsFaile(*text, &GameHttpManager::Get_Http_InitInfoAgain) && !text->empty()) {
    ParseHttpInitJson(*text);
  }
}

// No list, a missing key and a non-boolean all read as false, so a feature stays off unless the
// server sends a real true. Both 1 and "true" count as false.
bool GameHttpManager::GetPHPSwitchListState(const std::string& key) const {
  if (!switch_listJson) return false;
  const JsonNode* value = Member(*switch_listJson, key.c_str());
  return value && value->IsBool() && value->GetBool();
}

bool GameHttpManager::CheckIsOpenLoadingProgress() const {
  return GetPHPSwitchListState("update_assets") && !GetPHPSwitchListState("hide_loading");
}

// Copies the current answer into the launcher's data, and does nothing while there is none. It
// must be called after each change of switch_listJson for the copy to stay right.
void GameHttpManager::PublishLoadingProgress() const {
  if (LauncherData* data = LauncherData::Current()) data->progressAllowed = CheckIsOpenLoadingProgress();
}

bool GameHttpManager::CheckIsIosAuditing() const { return GetPHPSwitchListState("audit_version"); }

// The detail switch counts only together with "audit_version": a lone "audit_version_confirm"
// gives false. The percent query follows the same rule.
bool GameHttpManager::CheckIosAuditShowConfirm() const {
  return GetPHPSwitchListState("audit_version") && GetPHPSwitchListState("audit_version_confirm");
}

bool GameHttpManager::CheckIosAuditShowPercent() const {
  return GetPHPSwitchListState("audit_version") && GetPHPSwitchListState("audit_version_percent");
}

}  // namespace VardelEngine
