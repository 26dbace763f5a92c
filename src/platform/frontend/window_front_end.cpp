/*
 * Draws each frame's list in an SDL window and turns clicks and digit keys into button presses.
 * Step builds the list once, then lets the events, the rules and the drawing work from it, takes a
 * screenshot when one is due, and presents last. Pictures, rendered text runs and fitted layouts
 * are cached between frames; whatever is drawn sets its entry's used flag, and EndFrameCaches
 * drops the rest. Open acquires SDL, the font engine, the window and the renderer in that order,
 * and the destructor releases what was reached.
 */
#if VARDEL_WITH_WINDOW

#include "platform/frontend/window_front_end.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/frontend/image_writer.h"
#include "platform/media/texture2d.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/ui/button.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"

#if defined(__SANITIZE_ADDRESS__)
#define VARDEL_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature is tested in a nested #if, because a compiler without it could not parse the call
// on the #elif line.
#define VARDEL_LSAN 1
#endif
#endif
#if VARDEL_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {
namespace {

// What the display libraries (X11, D-Bus, GL drivers) allocate when they
// start or first present a frame and keep for the process is theirs, not a
// leak of ours.
struct SystemAllocations {
#if VARDEL_LSAN
  // Turns leak tracking off for this thread's allocations while the object lives, so its scope
  // should hold nothing but the library calls.
  SystemAllocations() { __lsan_disable(); }
  ~SystemAllocations() { __lsan_enable(); }
#else
  // A user-provided constructor lets a const object of this type be declared without an
  // initializer.
  SystemAllocations() {}
#endif
};

// Clamped before the cast, since a value above 1 would wrap around in eight bits; 0.5 becomes 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

SDL_Color ToSdl(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// Makes one integer of a colour for use in the text cache's key: opaque red is 0xFF0000FF.
std::uint32_t Pack(const Color& c) {
  const SDL_Color s = ToSdl(c);
  return (std::uint32_t(s.r) << 24) | (std::uint32_t(s.g) << 16) | (std::uint32_t(s.b) << 8) | s.a;
}

// Opaque fills skip blending, which a software renderer pays per pixel.
void FillRect(SDL_Renderer* renderer, const SDL_Rect& r, const SDL_Color& c) {
  SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(renderer, &r);
}

// Drawing and hit testing both round through here, so a click is tested against the same pixels
// the item was drawn to.
SDL_Rect ToRect(const Rect& r) {
  return {static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
          static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))};
}

}  // namespace

WindowFrontEnd* WindowFrontEnd::Install(Player& player, const Options& options, std::string* error) {
  std::unique_ptr<WindowFrontEnd> front(new WindowFrontEnd(player, options));
  if (options.answers) {
    AnswerRules rules;
    // The rules are parsed before Open, so a malformed list fails without a window appearing.
    if (!AnswerRules::Parse(*options.answers, &rules, error)) return nullptr;
    front->answerer_.Activate(std::move(rules));
  }
  // On failure `front` is destroyed here, and its destructor undoes whatever Open had already
  // started.
  if (!front->Open(error)) return nullptr;
  return static_cast<WindowFrontEnd*>(player.AdoptFrameSystem(std::move(front)));
}

WindowFrontEnd::WindowFrontEnd(Player& player, Options options) : player_(player), options_(std::move(options)) {}

bool WindowFrontEnd::Open(std::string* error) {
  const SystemAllocations system;
  // Interrupts are the player's to handle, the same in every front end.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  // Set only after success, so the destructor does not shut down a subsystem that never started
  // here.
  videoStarted_ = true;
  // Without a display SDL falls back to a driver that shows nothing, and the
  // run would wait at its first dialog for a click nobody can make.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy") {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // Looks for the driver's name anywhere in the variable, so a list such as "x11,dummy" counts
    // as asking for dummy.
    if (!asked || std::string(asked).find(driver) == std::string::npos) {
      *error = "no display for the window front end (SDL fell back to its " + driver +
               " driver): set DISPLAY, run under xvfb-run, or set SDL_VIDEODRIVER=" + driver +
               " to run without one on purpose";
      return false;
    }
    Debug::Log("window: SDL's " + driver + " driver, as SDL_VIDEODRIVER asks: nothing is shown on screen");
  }
  if (TTF_Init() != 0) {
    *error = std::string("cannot start the font engine: ") + TTF_GetError();
    return false;
  }
  ttfStarted_ = true;
  // Opens one size as a trial: a bad font path stops the start here, where otherwise the labels
  // would be missing later. The font stays in the cache.
  if (!Font(22)) {
    *error = "cannot open the font " + options_.font + ": " + TTF_GetError();
    return false;
  }
  window_ = SDL_CreateWindow("vardel-player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, SDL_WINDOW_RESIZABLE);
  // A failed window leaves renderer_ null too, so the one check below covers both.
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // The screen size is the renderer's output in pixels, the same measure Render and Screenshot ask
  // for.
  Screen::SetResolution(w, h);
  return true;
}

WindowFrontEnd::~WindowFrontEnd() {
  // Textures go before the renderer that made them, the renderer before its window, and fonts
  // before TTF_Quit, because each needs the later one alive to be released.
  for (auto& [key, cached] : pictures_) SDL_DestroyTexture(cached.texture);
  for (auto& [key, cached] : texts_) SDL_DestroyTexture(cached.texture);
  for (auto& [size, font] : fonts_) {
    if (font) TTF_CloseFont(font);
  }
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (ttfStarted_) TTF_Quit();
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TTF_Font* WindowFrontEnd::Font(int pixels) {
  // The clamp bounds how many sizes can be opened: fonts stay until the destructor and are not
  // swept like the other caches.
  pixels = std::clamp(pixels, 6, 200);
  auto it = fonts_.find(pixels);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(options_.font.c_str(), pixels);
  // A failed open is stored as null as well, so it is not tried again each frame; callers must
  // test the result.
  fonts_[pixels] = font;
  return font;
}

void WindowFrontEnd::HandleEvents(const DrawList& list) {
  SDL_Event event;
  // Empties the queue each frame, so several presses may reach the same list.
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) {
      Application::Quit(0);
    } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym >= SDLK_1 && event.key.keysym.sym <= SDLK_9) {
      list.Press(event.key.keysym.sym - SDLK_0);
    } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
      // The topmost item under the pointer that belongs to a button that takes input.
      for (auto it = list.items.rbegin(); it != list.items.rend(); ++it) {
        const SDL_Rect r = ToRect(it->rect);
        const SDL_Point p{event.button.x, event.button.y};
        // Items without a button do not block the click; the search goes on to what lies below
        // them.
        if (it->button > 0 && SDL_PointInRect(&p, &r)) {
          list.Press(it->button);
          break;
        }
      }
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(renderer_, &w, &h);
      // The list in hand was built before this change, so this frame is still drawn with the old
      // layout.
      Screen::SetResolution(w, h);
    }
  }
}

SDL_Texture* WindowFrontEnd::TextureOf(const Texture2D* texture) {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return nullptr;
  // The key pairs the object with the address of its pixels, so a texture whose pixels move to
  // another buffer is uploaded anew, and the old entry is swept once it goes undrawn.
  const auto key = std::make_pair(texture, static_cast<const void*>(texture->pixels().data()));
  auto it = pictures_.find(key);
  if (it == pictures_.end()) {
    SDL_Texture* made = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                          texture->width(), texture->height());
    if (!made) return nullptr;
    // Four bytes a pixel make the row pitch. On a little-endian machine ABGR8888 means the bytes
    // lie in memory as R, G, B, A.
    SDL_UpdateTexture(made, nullptr, texture->pixels().data(), texture->width() * 4);
    Cached cached{made, texture->width(), texture->height()};
    const auto& pixels = texture->pixels();
    cached.opaque = true;
    // Looks at each fourth byte, the alpha, and stops at the first below 255. This runs once per
    // upload, and drawing then reads the stored flag.
    for (std::size_t i = 3; i < pixels.size() && cached.opaque; i += 4) cached.opaque = pixels[i] == 255;
    it = pictures_.emplace(key, cached).first;
  }
  it->second.used = true;
  return it->second.texture;
}

bool WindowFrontEnd::Opaque(const Texture2D* texture) {
  // TextureOf adds the entry when it is absent, which is why the lookup below can be dereferenced
  // without a check.
  if (!TextureOf(texture)) return false;
  return pictures_.find(std::make_pair(texture, static_cast<const void*>(texture->pixels().data())))->second.opaque;
}

// Opaque pictures skip blending, which a software renderer pays per pixel.
void WindowFrontEnd::Blit(const Texture2D* texture, SDL_Texture* picture, const SDL_Rect& r, const SDL_Color& c) {
  // Both alphas count: an opaque picture tinted with a half-transparent colour still has to blend.
  SDL_SetTextureBlendMode(picture, c.a == 255 && Opaque(texture) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(picture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(picture, c.a);
  SDL_RenderCopy(renderer_, picture, nullptr, &r);
}

void WindowFrontEnd::DrawBox(const DrawItem& item) {
  SDL_Rect r = ToRect(item.rect);
  // A bar is cut to its filled share: 200 pixels at 0.25 become 50. A sprite is squeezed into that
  // width, not cropped.
  if (item.filled) r.w = static_cast<int>(std::lround(item.rect.width * item.fill));
  const SDL_Color c = ToSdl(item.color);
  if (SDL_Texture* sprite = TextureOf(item.texture)) {
    Blit(item.texture, sprite, r, c);
  } else if (r.w > 0) {
    FillRect(renderer_, r, c);
  }
  if (item.border) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // The border takes the item's colour at half brightness and ignores its alpha.
    SDL_SetRenderDrawColor(renderer_, c.r / 2, c.g / 2, c.b / 2, 255);
    for (int i = 0; i < 3; ++i) {
      // Each outline sits one pixel further in, so both sides shrink: 100 x 60, 98 x 58, then 96 x
      // 56.
      SDL_Rect edge{r.x + i, r.y + i, r.w - 2 * i, r.h - 2 * i};
      SDL_RenderDrawRect(renderer_, &edge);
    }
  }
}

void WindowFrontEnd::DrawPicture(const DrawItem& item) {
  const SDL_Rect r = ToRect(item.rect);
  const SDL_Color c = ToSdl(item.color);
  if (SDL_Texture* picture = TextureOf(item.texture)) {
    Blit(item.texture, picture, r, c);
    return;
  }
  // With no usable texture the item's colour fills the rectangle instead.
  FillRect(renderer_, r, c);
}

int WindowFrontEnd::StyleOf(const RichText::Span& span) {
  return (span.bold ? TTF_STYLE_BOLD : 0) | (span.italic ? TTF_STYLE_ITALIC : 0);
}

const TextLayout* WindowFrontEnd::LayoutOf(const DrawItem& item) {
  const CachedLayout* fitted = Fit(item);
  // The result points into the layout cache, so it must not be kept past the EndFrameCaches that
  // erases the entry.
  return fitted ? &fitted->layout : nullptr;
}

const WindowFrontEnd::CachedLayout* WindowFrontEnd::Fit(const DrawItem& item) {
  const Text* label = item.text;
  const SDL_Rect box = ToRect(item.rect);
  if (!label || box.w <= 0) return nullptr;
  // Font sizes are in layout units: 20 at 1.5 pixels per unit is 30 pixels.
  const int pixels = static_cast<int>(std::lround(static_cast<float>(label->fontSize) * item.pixelsPerUnit));
  // Holds the label's own inputs to the layout. Alignment is left out because DrawLabel applies
  // it, so changing it needs no new fit.
  const auto key = std::make_tuple(label->text(), box.w, box.h, pixels, label->richText);
  auto it = layouts_.find(key);
  if (it == layouts_.end()) {
    CachedLayout made;
    made.spans = label->Spans();
    // Sizes from size tags are in layout units, like the label's own.
    for (RichText::Span& span : made.spans) {
      // A span without a size of its own is left alone; the floor of 1 keeps a small scale from
      // rounding a set size down to 0.
      if (span.size > 0)
        span.size = std::max(1, static_cast<int>(std::lround(static_cast<float>(span.size) * item.pixelsPerUnit)));
    }
    const auto measure = [&](std::string_view text, std::size_t span, int size) {
      TTF_Font* font = Font(size);
      if (!font) return 0;
      // The style changes the measured width and belongs to the shared font object, so it is set
      // for this one call and put back for the next user of that size.
      TTF_SetFontStyle(font, StyleOf(made.spans[span]));
      int w = 0, h = 0;
      TTF_SizeUTF8(font, std::string(text).c_str(), &w, &h);
      TTF_SetFontStyle(font, TTF_STYLE_NORMAL);
      return w;
    };
    const auto lineHeight = [&](int size) {
      TTF_Font* font = Font(size);
      return font ? TTF_FontLineSkip(font) : size;
    };
    made.layout = TextLayout::Make(made.spans, pixels, box.w, box.h, measure, lineHeight);
    // The spans are stored beside the layout, because each run refers to its span by index.
    it = layouts_.emplace(key, std::move(made)).first;
  }
  it->second.used = true;
  return &it->second;
}

void WindowFrontEnd::DrawLabel(const DrawItem& item) {
  const Text* label = item.text;
  const SDL_Rect box = ToRect(item.rect);
  const CachedLayout* fitted = Fit(item);
  if (!fitted) return;
  const TextLayout* layout = &fitted->layout;
  const std::vector<RichText::Span>& spans = fitted->spans;
  // Glyphs that overhang their advance stay in the label's box too.
  SDL_RenderSetClipRect(renderer_, &box);
  // Centres the text in its box: 60 pixels of text in 100 start 20 down. Text taller than the box
  // starts at its top, so the first lines are the ones that show.
  int y = box.y + std::max(0, (box.h - layout->height) / 2);
  for (const TextLayout::Line& line : layout->lines) {
    int x = box.x;
    if (label->alignment == TextAlignment::Center) x = box.x + (box.w - line.width) / 2;
    if (label->alignment == TextAlignment::Right) x = box.x + box.w - line.width;
    for (const TextLayout::Run& run : line.runs) {
      const RichText::Span& span = spans[run.span];
      const int style = StyleOf(span);
      // Position is not part of the key, so the same word in the same size, colour and style
      // shares one texture wherever it appears.
      const auto key = std::make_tuple(run.text, run.pixels, Pack(span.color), 0, style);
      auto it = texts_.find(key);
      if (it == texts_.end()) {
        TTF_Font* font = Font(run.pixels);
        if (!font) continue;
        TTF_SetFontStyle(font, style);
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, run.text.c_str(), ToSdl(span.color));
        TTF_SetFontStyle(font, TTF_STYLE_NORMAL);
        if (!surface) continue;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
        // The size is copied from the surface before that is freed. The surface is freed before
        // the texture check, so a failed conversion does not leak it.
        Cached cached{texture, surface->w, surface->h};
        SDL_FreeSurface(surface);
        if (!texture) continue;
        it = texts_.emplace(key, cached).first;
      }
      it->second.used = true;
      // Centred within the line, so runs of different sizes share a middle: a 30-pixel run in a
      // 40-pixel line sits 5 down.
      SDL_Rect target{x, y + (line.height - it->second.height) / 2, it->second.width, it->second.height};
      SDL_RenderCopy(renderer_, it->second.texture, nullptr, &target);
      // Advances by the width the layout measured, not the texture's, so the runs end where the
      // line's width says.
      x += run.width;
    }
    y += line.height;
  }
  // Without this the clip would stay on and cut the items drawn after the label.
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void WindowFrontEnd::EndFrameCaches() {
  // Textures not drawn this frame are released, so the caches hold one screen.
  auto sweep = [](auto& cache) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (!it->second.used) {
        SDL_DestroyTexture(it->second.texture);
        it = cache.erase(it);
      } else {
        // Cleared for the next frame, in which the entry has to be drawn again to survive.
        it->second.used = false;
        ++it;
      }
    }
  };
  sweep(pictures_);
  sweep(texts_);
  // Layouts own no SDL texture, so they need a loop that only erases.
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    if (!it->second.used) {
      it = layouts_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

bool WindowFrontEnd::CoversScreen(const DrawItem& item, int w, int h) {
  // A label, a partial bar or a translucent colour would let the old frame show through, so none
  // of them can stand in for clearing.
  if (item.kind == DrawItem::Kind::Label || item.filled || item.color.a < 1) return false;
  if (item.texture && !Opaque(item.texture)) return false;
  return item.rect.x <= 0 && item.rect.y <= 0 && item.rect.x + item.rect.width >= static_cast<float>(w) &&
         item.rect.y + item.rect.height >= static_cast<float>(h);
}

void WindowFrontEnd::Render(const DrawList& list) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // A full-screen opaque background makes clearing the screen a wasted pass.
  if (list.items.empty() || !CoversScreen(list.items.front(), w, h)) {
    // Only the first item is tested, as it lies beneath all the others. Black is the colour when
    // the list asks for none.
    const SDL_Color clear = list.clear ? ToSdl(list.clearColor) : SDL_Color{0, 0, 0, 255};
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(renderer_);
  }
  for (const DrawItem& item : list.items) {
    switch (item.kind) {
      case DrawItem::Kind::Box:
        DrawBox(item);
        break;
      case DrawItem::Kind::Picture:
        DrawPicture(item);
        break;
      case DrawItem::Kind::Label:
        if (item.text) DrawLabel(item);
        break;
    }
  }
  // Runs after the last item, when an entry still unmarked is known not to be in this frame.
  EndFrameCaches();
}

bool WindowFrontEnd::Screenshot(const std::string& path) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  // Reads what has been rendered so far, so it has to follow Render and come before Present, after
  // which SDL leaves the back buffer's content undefined.
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(), w * 4) != 0) return false;
  return ImageWriter::WritePng(path, w, h, rgba);
}

// Draws and presents one frame without handling events, answering dialogs or taking the
// screenshot.
void WindowFrontEnd::RenderOnly() {
  Render(BuildDrawList(player_.scene()));
  Present();
}

void WindowFrontEnd::Step() {
  const DrawList list = BuildDrawList(player_.scene());
  HandleEvents(list);
  // Passes true because a click or a key can still answer here, so a "leave" rule keeps the dialog
  // up.
  answerer_.Step(list, true);
  Render(list);
  if (!options_.screenshot.empty() && !screenshotTaken_ && player_.RealtimeSinceStartup() >= options_.screenshotAt) {
    // Set before the attempt, so a screenshot that fails is not tried again in the next frame.
    screenshotTaken_ = true;
    if (Screenshot(options_.screenshot)) {
      Debug::Log("window: screenshot " + options_.screenshot);
      if (options_.quitAfterScreenshot) Application::Quit(0);
    } else {
      Debug::LogError("window: cannot write the screenshot " + options_.screenshot);
      Application::Quit(1);
    }
  }
  Present();
}

void WindowFrontEnd::Present() {
  // Covers what the drivers allocate at the first present, as Open does for start-up.
  const SystemAllocations system;
  SDL_RenderPresent(renderer_);
}

}  // namespace platform

#endif  // VARDEL_WITH_WINDOW
