#include "platform/tween/tween_system.h"

#include <algorithm>

#include "platform/objects/player.h"
#include "platform/tween/tween.h"

namespace platform {

TweenSystem* TweenSystem::Current() {
  Player* player = Player::Current();
  if (!player) return nullptr;
  if (auto* own = player->FindOwnedSystem<TweenSystem>()) return own;
  return static_cast<TweenSystem*>(player->AdoptFrameSystem(std::make_unique<TweenSystem>(player)));
}

void TweenSystem::Add(std::shared_ptr<Tween> tween) { added_.push_back(std::move(tween)); }

void TweenSystem::Step() {
  const FrameTime& frame = player_->frameTime();
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    auto tween = tweens_[i];
    tween->Advance(tween->unscaled() ? frame.unscaledDeltaTime : frame.deltaTime);
  }
  // Killed tweens stay in the list, and in activeCount, until this point.
  std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->isActive(); });
  // Tweens made this frame (by callbacks too) play from the next one.
  for (auto& tween : added_) tweens_.push_back(std::move(tween));
  added_.clear();
}

}  // namespace platform
