// Asynchronous bundle opening and asset loading run on worker threads; many at
// once, while the main thread reads the same bundles, must agree on every
// asset and leave the registry of open bundles consistent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bundle/bundle_writer.h"
#include "platform/bundle/asset_bundle.h"
#include "platform/bundle/text_asset.h"

namespace platform {
namespace {

std::vector<std::uint8_t> BundleNumbered(int index, int assets) {
  bundle::BundleWriter writer("b" + std::to_string(index));
  for (int a = 0; a < assets; ++a) {
    writer.AddAsset(AssetKind::Text, "t" + std::to_string(a), std::to_string(index * 1000 + a));
  }
  return writer.Build();
}

template <class Request>
void WaitFor(const std::shared_ptr<Request>& request) {
  while (!request->isDone()) std::this_thread::yield();
}

TEST(AssetBundleThreadsTest, ManyAsyncOpensAndLoadsAtOnce) {
  constexpr int kBundles = 8;
  constexpr int kAssets = 50;
  std::vector<std::shared_ptr<AssetBundleCreateRequest>> opens;
  for (int b = 0; b < kBundles; ++b) opens.push_back(AssetBundle::LoadFromMemoryAsync(BundleNumbered(b, kAssets)));

  std::vector<std::shared_ptr<AssetBundle>> bundles;
  std::vector<std::shared_ptr<AssetBundleRequest>> loads;
  for (auto& open : opens) {
    WaitFor(open);
    ASSERT_TRUE(open->assetBundle());
    bundles.push_back(open->assetBundle());
    loads.push_back(bundles.back()->LoadAllAssetsAsync());
  }
  // The main thread reads the same bundles while the workers decode them.
  for (int b = 0; b < kBundles; ++b) {
    auto text = bundles[b]->LoadAsset<TextAsset>("t7");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), std::to_string(b * 1000 + 7));
    EXPECT_EQ(AssetBundle::FindLoaded("b" + std::to_string(b)), bundles[b]);
  }
  for (int b = 0; b < kBundles; ++b) {
    WaitFor(loads[b]);
    const auto& all = loads[b]->allAssets();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kAssets));
    for (int a = 0; a < kAssets; ++a) {
      auto text = std::dynamic_pointer_cast<TextAsset>(all[a]);
      ASSERT_TRUE(text);
      EXPECT_EQ(text->text(), std::to_string(b * 1000 + a));
    }
    // One decoded object per asset, whichever thread asked first.
    EXPECT_EQ(all[7], bundles[b]->LoadAsset("t7"));
    bundles[b]->Unload(false);
  }
}

}  // namespace
}  // namespace platform
