// The window front end (SDL2 and SDL2_ttf): the UI canvases in a window,
// clicks and the keys 1-9 on the buttons that take input, answer rules when
// given, and a screenshot: the first frame at or after `screenshotAt`
// seconds is written as a PNG; the run goes on unless `quitAfterScreenshot`.
// Without a display (SDL's offscreen or dummy driver, unless SDL_VIDEODRIVER
// names it) Install fails. Signals are left to the player.
//
//   platform::WindowFrontEnd::Options options;
//   options.screenshot = "docs/loading.png";
//   platform::WindowFrontEnd::Install(player, options, &error);
//
// Built only with SDL2 (VARDEL_WITH_WINDOW); without it the player has the
// terminal front end alone. Text uses a CJK-capable TrueType font.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/system/export.h"

#if VARDEL_WITH_WINDOW

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/frontend/dialog_answerer.h"
#include "platform/objects/frame_system.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_layout.h"

struct SDL_Color;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
typedef struct _TTF_Font TTF_Font;  // NOLINT(bugprone-reserved-identifier): the library's own tag

namespace platform {

class Player;
class Texture2D;
struct DrawItem;
struct DrawList;

class VARDEL_API WindowFrontEnd final : public FrameSystem {
 public:
  static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  struct Options {
    int width = 1280;
    int height = 720;
    std::string font = kDefaultFont;
    std::optional<std::string> answers;
    std::string screenshot;  // empty: none
    double screenshotAt = 1;
    bool quitAfterScreenshot = false;
  };

  // Opens the window and adds the front end to `player`, which owns it.
  // Null with `error` set when there is no display, no font or bad rules.
  static WindowFrontEnd* Install(Player& player, const Options& options, std::string* error);

  ~WindowFrontEnd() override;

  void Step() override;
  bool HasPendingWork() const override { return false; }
  void WaitForWork(double) override {}

  // Draws and presents one frame without reading input (benchmarks).
  void RenderOnly();
  // Writes the frame on screen as a PNG; false when it cannot.
  bool Screenshot(const std::string& path);
  // How the label `item` is laid out in its box (fitted, see TextLayout);
  // null for an item that is no label or has no room.
  const TextLayout* LayoutOf(const DrawItem& item);
  // A screenshot was asked for and its time has not come.
  bool screenshotPending() const { return !options_.screenshot.empty() && !screenshotTaken_; }

 private:
  WindowFrontEnd(Player& player, Options options);
  bool Open(std::string* error);
  void HandleEvents(const DrawList& list);
  void Render(const DrawList& list);
  void DrawBox(const DrawItem& item);
  void DrawPicture(const DrawItem& item);
  void DrawLabel(const DrawItem& item);
  SDL_Texture* TextureOf(const Texture2D* texture);
  bool Opaque(const Texture2D* texture);
  void Blit(const Texture2D* texture, SDL_Texture* picture, const SDL_Rect& r, const SDL_Color& c);
  bool CoversScreen(const DrawItem& item, int w, int h);
  TTF_Font* Font(int pixels);
  struct CachedLayout {
    std::vector<RichText::Span> spans;
    TextLayout layout;
    bool used = true;
  };
  const CachedLayout* Fit(const DrawItem& item);
  static int StyleOf(const RichText::Span& span);
  void EndFrameCaches();
  void Present();

  Player& player_;
  Options options_;
  DialogAnswerer answerer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool videoStarted_ = false;
  bool ttfStarted_ = false;
  bool screenshotTaken_ = false;
  std::map<int, TTF_Font*> fonts_;
  struct Cached {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool used = true;
    bool opaque = false;  // pictures: every pixel's alpha is 255
  };
  std::map<std::pair<const Texture2D*, const void*>, Cached> pictures_;
  // Rendered texts by (text, pixel size, colour, wrap width, font style).
  std::map<std::tuple<std::string, int, std::uint32_t, int, int>, Cached> texts_;
  // Label layouts by (text, box width, box height, font pixels, rich text).
  std::map<std::tuple<std::string, int, int, int, bool>, CachedLayout> layouts_;
};

}  // namespace platform

#endif  // VARDEL_WITH_WINDOW
