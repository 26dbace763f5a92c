// config: the store of run-time settings. The init server's reply fills the
// addresses, the manifests the content version; the rest are build defaults.
// Every field is public and may be rewritten by the game-logic modules.
//
// It lives in the loader, the lowest layer that reads it; the update service,
// the bridge, the ui and boot read it from here.
//
// Thread-safety: main thread only.
#pragma once

#include <string>

#include "loader/build_settings.h"
#include "platform/system/export.h"

class VARDEL_API config {
 public:
  static inline const std::string domainName{VardelEngine::BuildSettings::kDefaultInitDomain};
  static inline std::string configDomainName;
  static inline bool SongShen = false;
  static inline std::string serverIP{VardelEngine::BuildSettings::kDefaultLanAddress};
  static inline std::string defaultIP{VardelEngine::BuildSettings::kDefaultLanAddress};
  static inline std::string defaultPort = "80";
  static inline std::string serverVerify;
  static inline int serverThisID = 1001;
  static inline std::string assetsVersion = "0";
  static inline std::string baseAssetsVersion = "0";
  static inline std::string assetsURL;
  static inline std::string assetsURL2;
  static inline std::string giftFetchUrl;
  static inline std::string giftFetchKey{VardelEngine::BuildSettings::kGiftFetchKey};
  static inline std::string logReportUrl;
  static inline std::string logReportDataUrl;
  static inline std::string noticeQueryUrl;
  static inline std::string gmReportUrl;
  static inline std::string gmActUrl;
  static inline std::string gmActIssueUrl;
  static inline std::string gmActIssueDelUrl;
  static inline std::string gmActIssueLinkUrl;
  static inline std::string uploadUrl;
  static inline std::string rank_info_url;
  static inline std::string webPayUrl;
  static inline std::string rebateUrl;
  static inline std::string filterUrl;
  static inline std::string tolvanu_get_info_url;
  static inline std::string tolvanufanli_get_info_url = "https://" +
                                                        std::string(VardelEngine::BuildSettings::kRebateHost) +
                                                        std::string(VardelEngine::BuildSettings::kRebateQueryPath);
  static inline std::string tolvanu_rebate;
  static inline bool useHttps = false;

  // "https://" when useHttps is set at the time of the call, else "http://".
  static std::string GetHttpsUrlTitle() { return useHttps ? "https://" : "http://"; }
};
