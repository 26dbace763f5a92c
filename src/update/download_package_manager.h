// DownloadPackageManager: opens the package download panel from the built-in
// template "DownloadPackagePanel" under the launcher UI canvas.
//
//   DownloadPackageManager::GetInstance()->OpenDownloadPackagePanel({{"version", "104"}, {"url", url}});
//
// Thread-safety: main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/objects/player_service.h"
#include "platform/system/export.h"

namespace platform {
class Template;
}

namespace VardelEngine {

// The running player's service: its cached template goes with the player.
class VARDEL_API DownloadPackageManager : public platform::PlayerService {
 public:
  // The running player's manager, made on first use. Throws std::logic_error
  // when no player runs.
  static DownloadPackageManager* GetInstance();

  // `dic`: "version" (the dot-free number), "url", and "md5" and "size" when
  // known. An address that is not http or https is refused with an error
  // line; the panel then shows its configuration error.
  void OpenDownloadPackagePanel(const std::map<std::string, std::string>& dic);

  std::shared_ptr<platform::Template> DownloadPackagePanel;
};

}  // namespace VardelEngine
