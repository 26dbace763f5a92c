#include "platform/objects/player_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"

namespace platform {
namespace {

struct Journal : PlayerService {
  ~Journal() override {
    if (copyOnDestroy) *copyOnDestroy = entries;
  }
  std::vector<std::string> entries;
  std::vector<std::string>* copyOnDestroy = nullptr;
};

// Writes into the journal when destroyed, as the scheduler empties its lists.
class Writer : public Component {
 public:
  void OnDestroy() override {
    if (auto* journal = Player::Current()->FindService<Journal>()) journal->entries.push_back("component gone");
  }
};

TEST(PlayerServiceTest, MadeOnFirstUseAndOnePerPlayer) {
  ManualClock clock;
  Player player(&clock);
  EXPECT_EQ(player.FindService<Journal>(), nullptr);
  Journal& journal = player.Service<Journal>();
  EXPECT_EQ(&player.Service<Journal>(), &journal);
  EXPECT_EQ(player.FindService<Journal>(), &journal);
  EXPECT_EQ(player.FindService<ComponentSlot<Writer>>(), nullptr) << "another type, another service";
}

// Services outlive the scene: components may still use them while the player
// goes; a new player starts with none.
TEST(PlayerServiceTest, DestroyedWithThePlayerAfterItsScene) {
  ManualClock clock;
  std::vector<std::string> seen;
  {
    Player player(&clock);
    player.Service<Journal>().copyOnDestroy = &seen;
    GameObject::New("writer")->AddComponent<Writer>();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"component gone"}));
  Player next(&clock);
  EXPECT_EQ(next.FindService<Journal>(), nullptr);
}

}  // namespace
}  // namespace platform
