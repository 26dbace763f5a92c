// LoadDll: the boot component, entry point of the client layer. It drives
// the start-up: the update service's local phase, the channel SDK, the
// loading panel, and, once the content is current, the game-logic modules
// and the game's root template.
//
//   LoadDll* boot = BuildBootScene();      // boot_scene.h; Awake has run
//   player.Tick();                         // first frame: OpenCheckUpdateUI()
//   LoadDll::_instance->HideLoadingpanel();  // called by the game logic
//
// Creation registers the boot's hooks with the running player for the lower
// layers (the SDK manager's open-loading-panel step, the update service's
// finish and demonstration switch, the launcher canvas) and starts the
// scheduler, whose frame step carries the SDK's initialised notification to
// the main thread; destruction drops the hooks. The hand-over (LoadGameDll) runs once per
// boot component: modules stay loaded for the life of the process, so a
// second finish is logged and absorbed.
//
// Module and supplement images are XXTEA-decrypted under the game-module key
// and, when a signing key is set, checked against their detached signatures
// before anything loads them (module_image_check.h). An image refused on the
// way (it does not decrypt, its signature is missing or does not match, the
// module loader rejects it) is not loaded: the refusal raises, so the typed
// loader's completion wrapper logs it, and a tip dialog offers to fetch the
// refused images again from the content server or to quit. A module image
// that cannot be had at all (no manifest names it, no server sends it) and a
// signature that cannot be had for an image that arrived end in the same
// dialog, logged with the missing file's path, so the player never waits on
// the loading screen for nothing. A supplement that cannot be had is only
// missing: the boot goes on without it.
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/module/metadata_registry.h"
#include "platform/objects/component.h"
#include "platform/objects/game_object.h"
#include "platform/objects/transform.h"
#include "platform/system/export.h"
#include "platform/ui/canvas.h"

class VARDEL_API LoadDll : public platform::Component {
 public:
  static inline platform::Ref<LoadDll> _instance;

  // Scene references, set by the boot scene before creation.
  platform::Ref<platform::Transform> UpdateLaucherUICanvas;
  platform::Ref<platform::GameObject> updateLoadingPanel;
  platform::Ref<platform::Camera> UICamera;
  platform::SupplementMode mode = platform::SupplementMode::SuperSet;

  static inline const char* const kSupplementImages[] = {"mscorlibgamell.assetbundle", "Systemgamell.assetbundle",
                                                         "System.Coregamell.assetbundle"};
  static inline const std::string kModuleImage = "basegamell.assetbundle";
  static inline const std::string kRootTemplate = "ProjectRoot";
  static inline const std::string kRootBundle = "projectroot.assetbundle";

  void StartGame();
  void OpenCheckUpdateUI();
  void loadCheckUpdatePanel();
  void GameHttpManagerInitCallback();
  void OpenLoadingpanel();
  void ShowLoadingpanel();
  void loadCheckUpdatePanelDown();
  void HideLoadingpanel();
  void UpdateFinish();
  void LoadGameDll();
  void LoadMetadataForAOTAssemblies();
  void LoadLocalOtherComplete(const std::any& retVal, const std::any& param);
  void LoadLocalMainComplete(const std::any& retVal, const std::any& param);
  void LoadPanelComplete(const std::any& retValue, const std::any& param);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  // A decrypted image on its way to the module loader.
  struct PendingImage {
    std::string name;
    std::vector<std::uint8_t> image;
    bool isModule = false;
  };
  void CheckImage(PendingImage pending);
  void LoadSignatureComplete(const std::any& retVal, const std::any& param);
  // The typed loader's answers when an image or a signature gives nothing.
  void LoadImageFailed(const std::any& retVal, const std::any& param);
  void LoadSignatureFailed(const std::any& retVal, const std::any& param);
  void UseImage(const PendingImage& pending);
  // Requests the image `name` through the typed loader.
  void RequestImage(const std::string& name);
  void RequestRootTemplate();
  // Records `name` for the retry, opens the dialog unless it is open, and raises.
  // A loaded image of the module (isModule) or of a supplement.
  void LoadLocalComplete(const std::any& retVal, const std::any& param, bool isModule);
  [[noreturn]] void Refuse(const std::string& name, const std::string& why);
  // The same without raising, for a file that did not come: logged here.
  void Missing(const std::string& name, const std::string& why);
  // Records `name` for the retry and opens the dialog unless it is open.
  void OfferRetry(const std::string& name);
  // The dialog's retry: forgets the cached copies of the refused images and
  // their signatures, then requests them again.
  void RetryRefusedImages();

  bool handedOver_ = false;
  std::vector<std::string> refused_;  // waiting for the dialog's answer
};
