#include "platform/tween/tween.h"

#include <cmath>

#include "platform/system/main_thread.h"
#include "platform/tween/tween_system.h"

namespace platform {

Tween::Tween(float from, float to, float duration)
    : from_(from), to_(to), duration_(duration > 0 ? duration : 0), value_(from) {
  VARDEL_MAIN_THREAD_ONLY();
}

std::shared_ptr<Tween> Tween::Float(float from, float to, float duration) {
  VARDEL_MAIN_THREAD_ONLY();
  auto tween = std::make_shared<Tween>(from, to, duration);
  if (TweenSystem* system = TweenSystem::Current()) system->Add(tween);
  return tween;
}

std::shared_ptr<Tween> Tween::SetLoops(int loops, LoopType) {
  // Zero counts as one loop; a negative count never meets the `loops_ > 0` test in Advance, so the
  // tween repeats until killed.
  loops_ = loops == 0 ? 1 : loops;
  return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetUpdate(bool unscaledTime) {
  unscaled_ = unscaledTime;
  return shared_from_this();
}

std::shared_ptr<Tween> Tween::SetEase(Ease ease) {
  ease_ = ease;
  return shared_from_this();
}

std::shared_ptr<Tween> Tween::OnUpdate(std::function<void(float)> callback) {
  onUpdate_ = std::move(callback);
  return shared_from_this();
}

std::shared_ptr<Tween> Tween::OnComplete(std::function<void()> callback) {
  onComplete_ = std::move(callback);
  return shared_from_this();
}

void Tween::Pause() { playing_ = false; }
void Tween::Play() { playing_ = true; }

void Tween::Kill(bool complete) {
  if (!active_) return;
  if (complete) {
    Complete();
    return;
  }
  active_ = false;
}

float Tween::Evaluate(float t) const {
  switch (ease_) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      // The two halves meet at 0.5: t 0.25 gives 0.125 and t 0.75 gives 0.875.
      return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
  }
  return t;
}

void Tween::Complete() {
  // Cleared before the callbacks run, so a Kill(true) from inside one returns at once instead of
  // completing again.
  active_ = false;
  value_ = to_;
  if (onUpdate_) onUpdate_(value_);
  if (onComplete_) onComplete_();
}

void Tween::Advance(float seconds) {
  VARDEL_MAIN_THREAD_ONLY();
  if (!active_ || !playing_ || seconds < 0) return;
  if (duration_ <= 0) {
    Complete();
    return;
  }
  elapsed_ += seconds;
  while (elapsed_ >= duration_) {
    if (loops_ > 0 && completedLoops_ + 1 >= loops_) {
      ++completedLoops_;
      Complete();
      return;
    }
    ++completedLoops_;
    elapsed_ -= duration_;
  }
  value_ = from_ + (to_ - from_) * Evaluate(elapsed_ / duration_);
  if (onUpdate_) onUpdate_(value_);
}

}  // namespace platform
