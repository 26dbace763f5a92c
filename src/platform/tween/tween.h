// The tweening facility: animates a float from one value to another over a
// duration, stepped by the running player once per frame on its clock.
//
//   auto bar = platform::Tween::Float(0, 1, 3)
//                  ->SetLoops(-1, platform::LoopType::Restart)
//                  ->SetUpdate(true)                       // unscaled time
//                  ->OnUpdate([this](float v) { OnUpdateValue(v); });
//   bar->Pause();
//   bar->Kill();            // stops without completing
//
// A tween plays from the frame after it is made. Each step adds the frame's
// time (scaled, or unscaled with SetUpdate(true)) to its elapsed time, sets
// `value()` by the ease curve and calls the update callback. With loops it
// restarts from the start value; -1 loops forever. Once its last loop ends it
// takes the end value, calls the update and complete callbacks and leaves the
// player. A killed or completed tween is inactive and stays so.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/system/export.h"

namespace platform {

enum class LoopType { Restart };
enum class Ease { Linear, OutQuad, InOutQuad };

class VARDEL_API Tween : public std::enable_shared_from_this<Tween> {
 public:
  // The default curve of new tweens.
  static constexpr Ease kDefaultEase = Ease::OutQuad;

  // Starts a tween in the running player (without one it never plays).
  static std::shared_ptr<Tween> Float(float from, float to, float duration);

  std::shared_ptr<Tween> SetLoops(int loops, LoopType type = LoopType::Restart);
  std::shared_ptr<Tween> SetUpdate(bool unscaledTime);
  std::shared_ptr<Tween> SetEase(Ease ease);
  std::shared_ptr<Tween> OnUpdate(std::function<void(float)> callback);
  std::shared_ptr<Tween> OnComplete(std::function<void()> callback);

  void Pause();
  void Play();
  // Stops the tween; with `complete` it first jumps to the end and completes.
  void Kill(bool complete = false);

  float value() const { return value_; }
  bool isPlaying() const { return active_ && playing_; }
  bool isActive() const { return active_; }
  int completedLoops() const { return completedLoops_; }

  // Advances by `seconds` of its kind of time (the tween system calls this).
  void Advance(float seconds);
  bool unscaled() const { return unscaled_; }

  Tween(float from, float to, float duration);

 private:
  float Evaluate(float t) const;
  void Complete();

  float from_;
  float to_;
  float duration_;
  float elapsed_ = 0;
  float value_;
  int loops_ = 1;
  int completedLoops_ = 0;
  bool unscaled_ = false;
  bool playing_ = true;
  bool active_ = true;
  Ease ease_ = kDefaultEase;
  std::function<void(float)> onUpdate_;
  std::function<void()> onComplete_;
};

}  // namespace platform
