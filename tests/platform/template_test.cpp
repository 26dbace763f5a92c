// Templates from a bundle, instantiated into a player's scene.
#include "platform/objects/template.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bundle/bundle_writer.h"
#include "platform/bundle/asset_bundle.h"
#include "platform/media/texture2d.h"
#include "platform/objects/component_registry.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/objects/template_fields.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace platform {
namespace {

// Callbacks write here in the order they run. TemplateTest empties it before each of its tests;
// the TemplateParse tests do not and may leave entries behind, so they must not compare it.
std::vector<std::string> events;

class TplLabel : public Component {
 public:
  void Awake() override { events.push_back("Awake TplLabel " + gameObject()->name()); }
};

// Copies values of several kinds out of its template fields for a test to compare. Awake notes
// whether title was set by then, which makes the order of filling and waking visible in events.
class TplDialog : public Component, public TemplateFieldReceiver {
 public:
  void ApplyTemplateFields(const TemplateFields& fields) override {
    events.push_back("Fields TplDialog");
    title = fields.GetComponent<TplLabel>("title_lbl");
    body = fields.GetGameObject("body");
    buttons = fields.GetGameObjects("buttons");
    width = fields.GetNumber("width");
    caption = fields.GetString("caption");
    modal = fields.GetBool("modal");
    background = fields.GetAsset<Texture2D>("bg");
    missing = fields.GetGameObject("missing");
    sizes = fields.GetJson("sizes");
  }
  void Awake() override { events.push_back(std::string("Awake TplDialog title=") + (title ? "set" : "null")); }
  void OnEnable() override { events.push_back("OnEnable TplDialog"); }

  TplLabel* title = nullptr;
  GameObject* body = nullptr;
  std::vector<GameObject*> buttons;
  double width = 0;
  std::string caption;
  bool modal = false;
  std::shared_ptr<Texture2D> background;
  GameObject* missing = nullptr;
  std::string sizes;
};

// Instantiates the template it is given under itself, as it wakes.
class TplChain : public Component, public TemplateFieldReceiver {
 public:
  void ApplyTemplateFields(const TemplateFields& fields) override { next = fields.GetAsset<Template>("next"); }
  // Runs while the outer Instantiate is still at work, so a chain of n templates nests n such
  // calls. A link without a next field leaves next null and ends the chain.
  void Awake() override {
    if (next) next->Instantiate(transform());
  }
  std::shared_ptr<Template> next;
};

// Templates name their components by text, so a type has to be registered before an instance can
// carry it; an unregistered one is left out, as NoSuchType is below.
VARDEL_REGISTER_COMPONENT(TplLabel);
VARDEL_REGISTER_COMPONENT(TplDialog);
VARDEL_REGISTER_COMPONENT(TplChain);

const std::vector<std::uint8_t> kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

constexpr const char* kDialog = R"({
  "name": "tippanel",
  "transform": {"position": [1, 2, 3], "scale": [2, 2, 2]},
  "components": [{"type": "TplDialog", "fields": {
      "title_lbl": {"$ref": "Frame/Title", "component": "TplLabel"},
      "body": {"$ref": "Frame"},
      "buttons": [{"$ref": "Frame/Left"}, {"$ref": "Frame/Right"}],
      "width": 640, "caption": "\u91cd\u8bd5", "modal": true,
      "bg": {"$asset": "bg"},
      "missing": {"$ref": "Nowhere"},
      "sizes": [1, 2]}}],
  "children": [{"name": "Frame", "children": [
      {"name": "Title", "components": [{"type": "TplLabel"}]},
      {"name": "Left", "active": false},
      {"name": "Right"}]}]
})";

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    bundle::BundleWriter writer("dialogs");
    writer.AddAsset(AssetKind::Template, "tippanel", std::string_view(kDialog));
    writer.AddAsset(AssetKind::Texture, "bg", kPng);
    bundle = AssetBundle::LoadFromMemory(writer.Build());
    // A fatal failure in SetUp keeps the test body from running, so the tests can use bundle
    // without checking it again.
    ASSERT_TRUE(bundle);
  }
  ManualClock clock;
  Player player{&clock};
  std::shared_ptr<AssetBundle> bundle;
};

TEST_F(TemplateTest, InstanceGetsFieldsAndReferencesBeforeAwake) {
  auto dialogTemplate = bundle->LoadAsset<Template>("tippanel");
  ASSERT_TRUE(dialogTemplate);
  bundle->Unload(false);  // the template stays usable
  GameObject* canvas = GameObject::New("Canvas");
  test_support::ScopedLogCapture log;
  GameObject* instance = dialogTemplate->Instantiate(canvas->transform());
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->name(), "tippanel(Clone)");
  EXPECT_EQ(instance->transform()->parent(), canvas->transform());
  EXPECT_EQ(instance->transform()->localPosition, (Vector3{1, 2, 3}));
  EXPECT_EQ(instance->transform()->localScale, (Vector3{2, 2, 2}));

  auto* dialog = instance->GetComponent<TplDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title, instance->transform()->Find("Frame/Title")->gameObject()->GetComponent<TplLabel>());
  EXPECT_EQ(dialog->body, instance->transform()->Find("Frame")->gameObject());
  ASSERT_EQ(dialog->buttons.size(), 2u);
  // Left is inactive in the template, yet a reference still finds it.
  EXPECT_FALSE(dialog->buttons[0]->activeSelf());
  EXPECT_EQ(dialog->width, 640);
  EXPECT_EQ(dialog->caption, "\xE9\x87\x8D\xE8\xAF\x95");
  EXPECT_TRUE(dialog->modal);
  ASSERT_TRUE(dialog->background);
  EXPECT_EQ(dialog->background->width(), 1);
  EXPECT_EQ(dialog->missing, nullptr);
  EXPECT_TRUE(log.Contains("Nowhere"));
  // The template has a space after the comma; GetJson hands the value back as compact text, not as
  // written.
  EXPECT_EQ(dialog->sizes, "[1,2]");

  // The tree is complete before the first Awake, since title is already set there. The root's
  // dialog then wakes and is enabled before the label beneath it wakes.
  EXPECT_EQ(events, (std::vector<std::string>{"Fields TplDialog", "Awake TplDialog title=set", "OnEnable TplDialog",
                                              "Awake TplLabel Title"}));
}

TEST_F(TemplateTest, EachInstanceIsItsOwnTree) {
  auto dialogTemplate = bundle->LoadAsset<Template>("tippanel");
  test_support::ScopedLogCapture log;
  GameObject* first = Instantiate(dialogTemplate);
  GameObject* second = Instantiate(dialogTemplate);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->transform()->parent(), nullptr);
  // References must resolve within the new instance; sharing one label would let a change in one
  // dialog show in the other.
  EXPECT_NE(first->GetComponent<TplDialog>()->title, second->GetComponent<TplDialog>()->title);
  EXPECT_EQ(Instantiate(nullptr), nullptr);
}

TEST(TemplateParse, BadTemplatesAreRejectedWithAReason) {
  // Each text breaks one rule: no JSON at all, a root that is not an object, a name that is not
  // text, a component without a type, an asset that is not there, a position with two numbers
  // instead of three.
  const char* cases[] = {
      "not json",
      "[1, 2]",
      R"({"name": 3})",
      R"({"components": [{"fields": {}}]})",
      R"({"components": [{"type": "TplDialog", "fields": {"bg": {"$asset": "absent"}}}]})",
      R"({"transform": {"position": [1, 2]}})",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(Template::Parse("t", text, nullptr, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // A hundred levels of children around an empty node. The JSON is well formed, so the refusal has
  // to come from its depth.
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += R"({"children": [)";
  deep += "{}";
  for (int i = 0; i < 100; ++i) deep += "]}";
  // Nesting far beyond any template, in the tree and in a field value: refused,
  // not a stack overflow.
  const std::string unclosed(1'000'000, '[');
  const std::string deepField = R"({"components": [{"type": "TplDialog", "fields": {"f": )" +
                                std::string(100'000, '[') + std::string(100'000, ']') + "}}]}";
  // as_const gives the address of deep the same type as the other two; the loop could not deduce a
  // list of differing pointer types.
  for (const std::string* text : {&std::as_const(deep), &unclosed, &deepField}) {
    std::string error;
    EXPECT_FALSE(Template::Parse("deep", *text, nullptr, &error)) << text->size();
    EXPECT_FALSE(error.empty());
  }
}

// Templates t0 .. t(links-1), each naming the next as its "next" asset.
std::shared_ptr<AssetBundle> TemplateChain(int links) {
  bundle::BundleWriter writer("chain");
  for (int i = 0; i < links; ++i) {
    // With two links, t0 gets a next field naming t1, and t1, being the last, gets no fields at
    // all.
    const std::string next =
        i + 1 < links ? R"("fields": {"next": {"$asset": "t)" + std::to_string(i + 1) + R"("}})" : "";
    writer.AddAsset(AssetKind::Template, "t" + std::to_string(i),
                    R"({"name": "n)" + std::to_string(i) + R"(", "components": [{"type": "TplChain")" +
                        (next.empty() ? "" : ", " + next) + "}]}");
  }
  return AssetBundle::LoadFromMemory(writer.Build());
}

// Follows the first child from level to level, which is enough because each TplChain puts a single
// instance under itself. A null root counts as 0.
int ChainLength(GameObject* root) {
  int length = 0;
  for (Transform* at = root ? root->transform() : nullptr; at; at = at->childCount() ? at->GetChild(0) : nullptr)
    ++length;
  return length;
}

TEST(TemplateParse, ChainsOfTemplateAssetsAreBoundedByTheReferenceDepth) {
  // The cases and the log text below are written for 64. A test that changed the limit without
  // restoring it would show up here.
  ASSERT_EQ(Template::maxReferenceDepth(), 64);
  struct Case {
    int links;
    bool loads;
  };
  // Far beyond the limit is refused as quickly as just beyond it, without
  // running out of stack.
  for (const Case c : {Case{64, true}, Case{65, false}, Case{5000, false}}) {
    auto bundle = TemplateChain(c.links);
    ASSERT_TRUE(bundle);
    test_support::ScopedLogCapture log;
    EXPECT_EQ(bundle->LoadAsset<Template>("t0") != nullptr, c.loads) << c.links;
    EXPECT_EQ(log.Contains("referenced deeper than 64 templates"), !c.loads) << c.links;
    bundle->Unload(true);
  }
}

// Templates t0 .. t(links-1), each naming the next; the last names t0 again
// when `closed`.
std::shared_ptr<AssetBundle> TemplateRing(int links, bool closed) {
  bundle::BundleWriter writer("ring");
  for (int i = 0; i < links; ++i) {
    // For three links this gives 1, 2, then 0 if closed or -1, meaning no next, if open. A closed
    // ring of one link names itself.
    const int next = i + 1 < links ? i + 1 : (closed ? 0 : -1);
    std::string text = R"({"name": "n)" + std::to_string(i) + R"(", "components": [{"type": "TplChain")";
    if (next >= 0) text += R"(, "fields": {"next": {"$asset": "t)" + std::to_string(next) + R"("}})";
    writer.AddAsset(AssetKind::Template, "t" + std::to_string(i), text + "}]}");
  }
  return AssetBundle::LoadFromMemory(writer.Build());
}

// Loading every template of a long chain reads each text a bounded number of
// times, however long the chain: exploring the chain again from each of its
// templates would read each about 64 times.
TEST(TemplateParse, LoadingEveryTemplateOfALongChainReadsEachTextAFewTimes) {
  struct Case {
    const char* name;
    int links;
    bool closed;
    std::size_t loaded;  // the templates close enough to the chain's end
  };
  // In the open chain only t9936 to t9999 have at most 64 templates from themselves to the end,
  // hence 64. In a ring every template leads back to itself, so none loads. The 40 links of the
  // short chain are all within the limit.
  for (const Case c : {Case{"chain", 10'000, false, 64}, Case{"ring", 10'000, true, 0}, Case{"short", 40, false, 40},
                       Case{"self", 1, true, 0}}) {
    SCOPED_TRACE(c.name);
    auto bundle = TemplateRing(c.links, c.closed);
    ASSERT_TRUE(bundle);
    test_support::ScopedLogCapture log;
    const std::uint64_t before = Template::TextsRead();
    EXPECT_EQ(bundle->LoadAllAssets().size(), c.loaded);
    // For 10,000 links this allows 30,000 reads, where 64 for each text would be 640,000.
    EXPECT_LE(Template::TextsRead() - before, 3u * static_cast<std::uint64_t>(c.links));
    // Asked again, the refusals are known.
    const std::uint64_t again = Template::TextsRead();
    // t0 is the farthest from the end, so it loads only where the whole chain does, here the short
    // one.
    EXPECT_EQ(bundle->LoadAsset<Template>("t0") != nullptr, c.loaded == static_cast<std::size_t>(c.links));
    EXPECT_EQ(Template::TextsRead(), again);
    EXPECT_EQ(log.Contains("refers to itself"), c.closed);
  }
}

// Templates t0 .. t(links-1), each 64 nodes deep, the deepest naming the next.
std::shared_ptr<AssetBundle> DeepTemplateChain(int links) {
  bundle::BundleWriter writer("deepchain");
  for (int i = 0; i < links; ++i) {
    std::string open;
    std::string close;
    // 63 wrapping nodes and the leaf make the 64 levels of one template.
    for (int level = 0; level < 63; ++level) {
      open += R"({"children": [)";
      close += "]}";
    }
    const std::string leaf = i + 1 < links
                                 ? R"({"components": [{"type": "TplChain", "fields": {"next": {"$asset": "t)" +
                                       std::to_string(i + 1) + R"("}}}]})"
                                 : "{}";
    writer.AddAsset(AssetKind::Template, "t" + std::to_string(i), open + leaf + close);
  }
  return AssetBundle::LoadFromMemory(writer.Build());
}

// Loads t0 on a thread with a 1 MB stack, as a device's worker thread may have.
bool LoadsOnASmallStack(const std::shared_ptr<AssetBundle>& bundle) {
  struct Work {
    std::shared_ptr<AssetBundle> bundle;
    bool loaded = false;
  } work{bundle};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 1 << 20);
  pthread_t thread;
  const auto run = [](void* context) -> void* {
    auto* w = static_cast<Work*>(context);
    w->loaded = w->bundle->LoadAsset<Template>("t0") != nullptr;
    return nullptr;
  };
  EXPECT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
  // The thread writes into work, which lives on this function's stack, so the function must not
  // return before the thread ends. The join also makes the result visible here.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return work.loaded;
}

TEST(TemplateParse, DeepTemplatesNamingOneAnotherAreBoundedAsAWhole) {
  struct Case {
    int links;
    bool loads;
  };
  // 4 x 64 nodes fit the chain's 256 levels; more is refused, never a stack overflow.
  for (const Case c : {Case{4, true}, Case{5, false}, Case{64, false}}) {
    auto bundle = DeepTemplateChain(c.links);
    ASSERT_TRUE(bundle);
    test_support::ScopedLogCapture log;
    EXPECT_EQ(LoadsOnASmallStack(bundle), c.loads) << c.links;
    EXPECT_EQ(log.Contains("nest deeper than 256 levels"), !c.loads) << c.links;
  }
}

TEST(TemplateParse, NestedInstantiationIsBoundedByTheReferenceDepth) {
  ManualClock clock;
  Player player(&clock);
  auto bundle = TemplateChain(30);
  auto first = bundle->LoadAsset<Template>("t0");
  ASSERT_TRUE(first);
  EXPECT_EQ(ChainLength(first->Instantiate()), 30);

  // The limit is applied when instances are made, so it also binds a template loaded before the
  // change: n0 to n11 are built and kept, n12 is refused.
  Template::SetMaxReferenceDepth(12);
  test_support::ScopedLogCapture log;
  EXPECT_EQ(ChainLength(first->Instantiate()), 12);
  EXPECT_TRUE(log.Contains("instances nest deeper than 12 templates"));
  // The limit is shared by the tests of this process. The checks since the change are EXPECT, not
  // ASSERT, as an early return would skip this reset.
  Template::SetMaxReferenceDepth(Template::kDefaultMaxReferenceDepth);
}

TEST(TemplateParse, UnknownComponentTypeIsLeftOutAndReported) {
  ManualClock clock;
  Player player(&clock);
  auto parsed = Template::Parse(
      "t", R"({"name": "Root", "components": [{"type": "NoSuchType"}, {"type": "TplLabel"}]})", nullptr, nullptr);
  ASSERT_TRUE(parsed);
  // The capture starts after Parse has accepted the unknown type, so the report has to come from
  // Instantiate.
  test_support::ScopedLogCapture log;
  GameObject* instance = parsed->Instantiate();
  EXPECT_TRUE(log.Contains("NoSuchType"));
  EXPECT_TRUE(instance->GetComponent<TplLabel>());
}

}  // namespace
}  // namespace platform
