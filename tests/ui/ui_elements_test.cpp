// UI elements: rich text, layout on screens of several sizes, the draw list
// and which buttons take input.
#include <gtest/gtest.h>

#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"

namespace platform {
namespace {

TEST(RichTextTest, ParsesColourBoldItalicAndEntities) {
  const Color white{1, 1, 1, 1};
  auto spans = RichText::Parse("a<color=#ff0000>b<b>c</b></color>&lt;d&gt;&amp;", white);
  // A span ends where the style changes: "a" in the default colour, "b" red, "c" red and bold,
  // then the rest in the default colour again. The three entities decode into that last span and
  // do not split it.
  ASSERT_EQ(spans.size(), 4u);
  EXPECT_EQ(spans[0].text, "a");
  EXPECT_EQ(spans[0].color, white);
  EXPECT_EQ(spans[1].text, "b");
  EXPECT_EQ(spans[1].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(spans[2].text, "c");
  EXPECT_TRUE(spans[2].bold);
  EXPECT_EQ(spans[3].text, "<d>&");
  EXPECT_EQ(spans[3].color, white);
}

TEST(RichTextTest, UnknownOrUnbalancedTagsStayText) {
  struct Case {
    const char* in;
    const char* plain;
  } cases[] = {
      {"<size=0>x</size>", "<size=0>x</size>"},
      {"<size=201>x</size>", "<size=201>x</size>"},
      {"<size=12px>x</size>", "<size=12px>x</size>"},
      {"<size=30>x</size>", "x"},
      {"</b>x", "</b>x"},
      {"<color=red>x</color>", "<color=red>x</color>"},
      {"<color=#38141480>x</color>", "x"},
      {"a < b", "a < b"},
      {"&nbsp;", "&nbsp;"},
      {"<b><i>x</b></i>", "x</b>"},  // a close must match the innermost open tag
  };
  for (const Case& c : cases) EXPECT_EQ(RichText::Plain(c.in), c.plain) << c.in;
}

TEST(RichTextTest, SizeTagsSetPixelsAndNestingStopsAtItsLimit) {
  auto spans = RichText::Parse("a<size=30>b<size=12>c</size>d</size>e", Color{});
  ASSERT_EQ(spans.size(), 5u);
  const int sizes[] = {0, 30, 12, 30, 0};
  for (std::size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(spans[i].size, sizes[i]) << i;

  std::string deep;
  for (int i = 0; i < RichText::kMaxDepth + 2; ++i) deep += "<b>";
  deep += "x";
  // The tags past the limit show as text; the rest still apply.
  EXPECT_EQ(RichText::Plain(deep), "<b><b>x");
  EXPECT_TRUE(RichText::Parse(deep, Color{}).back().bold);
}

TEST(RichTextTest, ContainedTextCannotEscapeTheTagAroundIt) {
  struct Case {
    const char* in;
    std::size_t max;
    const char* out;
  } cases[] = {
      {"<b>奖励</b> & <i>活动", 100, "<b>奖励</b> & <i>活动</i>"},  // left open: closed
      {"</color>free", 100, "&lt;/color>free"},                     // closes nothing of its own
      {"<size=9999>x", 100, "&lt;size=9999>x"},
      {"<b>x</i></b>", 100, "<b>x&lt;/i></b>"},
      {"&lt;b&gt;", 100, "&lt;b&gt;"},
      {"ab<color=#ff0000>cd", 5, "ab"},  // never cut inside a tag
      {"活动", 4, "活"},                 // nor inside a character
      {"a&amp;b", 3, "a"},
      {"", 10, ""},
  };
  const Color white{1, 1, 1, 1};
  auto wrapped = [](const std::string& inner) { return "<color=#381414>" + inner + "</color>tail"; };
  auto expectNoLeak = [&](const std::string& contained, const char* in) {
    const auto spans = RichText::Parse(wrapped(contained), white);
    ASSERT_FALSE(spans.empty()) << in;
    const auto& tail = spans.back();
    EXPECT_EQ(tail.text, "tail") << in;
    EXPECT_EQ(tail.color, white) << in;
    EXPECT_FALSE(tail.bold || tail.italic || tail.size != 0) << in;
  };
  for (const Case& c : cases) {
    const std::string contained = RichText::Contain(c.in, c.max);
    EXPECT_EQ(contained, c.out) << c.in;
    expectNoLeak(contained, c.in);
  }
  // One level is left for the tag around it: the tags past that show as text.
  std::string deep;
  for (int i = 0; i < RichText::kMaxDepth + 3; ++i) deep += "<i>";
  const std::string contained = RichText::Contain(deep + "x", 1000);
  EXPECT_EQ(RichText::Plain(wrapped(contained)), "<i><i><i><i>xtail");
  expectNoLeak(contained, "deep");
}

TEST(RichTextTest, ManyUnclosedAnglesCostOnlyTheirLength) {
  const std::string angles(200000, '<');
  EXPECT_EQ(RichText::Plain(angles), angles);
  EXPECT_EQ(RichText::Contain(angles, 10).size(), 40u);
}

TEST(RichTextTest, EscapedTextShowsItsTagsLiterally) {
  const std::string server = "<color=#ff0000>free gold</color> & more";
  const std::string shown = "<color=#381414>" + RichText::Escape(server) + "</color>";
  auto spans = RichText::Parse(shown, Color{});
  // Escaping the server's text before wrapping it keeps its tags from being parsed, so one span in
  // the outer colour holds the whole string.
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].text, server);
  EXPECT_EQ(spans[0].color.r, 0x38 / 255.0f);
}

class UiTest : public ::testing::Test {
 protected:
  // The resolution is shared by the whole process, so it is set before each test and put back
  // after it.
  void SetUp() override { Screen::SetResolution(1280, 720); }
  void TearDown() override { Screen::SetResolution(1280, 720); }

  // The anchors and pivot keep their defaults, which centre the element in its parent;
  // localPosition then shifts it from there.
  GameObject* Element(const char* name, GameObject* parent, Vector2 size) {
    auto* go = GameObject::New(name);
    go->transform()->SetParent(parent->transform());
    go->AddComponent<RectTransform>()->sizeDelta = size;
    return go;
  }
  // The click handler keeps the pointer, so presses must outlive the button. The caption is a
  // child element with its own draw item.
  Button* AddButton(const char* name, GameObject* parent, int* presses) {
    auto* go = Element(name, parent, {100, 40});
    go->AddComponent<Image>();
    auto* button = go->AddComponent<Button>();
    button->onClick += Delegate<void()>::Lambda([presses] { ++*presses; });
    Element("Caption", go, {100, 40})->AddComponent<Text>()->set_text(name);
    return button;
  }

  ManualClock clock;
  Player player{&clock};
  // Declared after player, since members are initialised in order and the canvas has to land in
  // the scene of that player, from which the draw lists are built.
  GameObject* canvas = [] {
    auto* go = GameObject::New("Canvas");
    go->AddComponent<Canvas>();
    return go;
  }();
};

TEST_F(UiTest, CanvasScalesWithTheScreenHeight) {
  struct Case {
    int w, h;
    float scale, width;
  } cases[] = {{1280, 720, 1, 1280}, {1920, 1080, 1.5f, 1280}, {2400, 1080, 1.5f, 1600}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    Screen::SetResolution(c.w, c.h);
    auto* component = canvas->GetComponent<Canvas>();
    EXPECT_FLOAT_EQ(component->ScaleFactor(), c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(component->CanvasRect().width, c.width) << c.w << "x" << c.h;
  }
}

TEST_F(UiTest, ElementsArePlacedByAnchorPivotPositionAndScale) {
  auto* panel = Element("Panel", canvas, {400, 200});
  panel->transform()->localPosition = {100, -50, 0};
  auto* bar = Element("Bar", panel, {0, 20});
  auto* rect = bar->GetComponent<RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 0};
  rect->pivot = {0, 0};
  bar->transform()->localScale = {0.5f, 1, 1};
  bar->AddComponent<Image>()->color = {1, 0, 0, 1};
  // The anchors span the panel's full width and sizeDelta.x adds 0, giving 400. localScale does
  // not count in size(), but does in the drawn rectangle.
  EXPECT_FLOAT_EQ(rect->size().x, 400);

  DrawList list = BuildDrawList(player.scene());
  ASSERT_EQ(list.items.size(), 1u);
  // Panel: centre (740, 310) in y-up units; 400 x 200. Bar: its lower left, half as wide.
  const Rect& r = list.items[0].rect;
  // The panel's left edge is 740 - 200 = 540 and its bottom 310 - 100 = 210. Draw rectangles
  // measure y downwards from the top, so the bar's top is at 720 - 210 - 20 = 490.
  EXPECT_FLOAT_EQ(r.x, 540);
  EXPECT_FLOAT_EQ(r.width, 200);
  EXPECT_FLOAT_EQ(r.y, 720 - 210 - 20);
  EXPECT_FLOAT_EQ(r.height, 20);

  Screen::SetResolution(2560, 1440);
  // Draw rectangles are in screen pixels: at 1440 high the scale is 2, so the bar's 200 units
  // become 400.
  EXPECT_FLOAT_EQ(BuildDrawList(player.scene()).items[0].rect.width, 400);
}

TEST_F(UiTest, FillAmountIsClampedAndInactiveElementsAreNotDrawn) {
  auto* bar = Element("Bar", canvas, {100, 10});
  auto* image = bar->AddComponent<Image>();
  image->type = Image::Type::Filled;
  // NaN is included because it fails every ordered comparison: stored as it is, it would fail both
  // checks below.
  for (float v : {-1.0f, 2.0f, std::nanf("")}) {
    image->set_fillAmount(v);
    EXPECT_GE(image->fillAmount(), 0);
    EXPECT_LE(image->fillAmount(), 1);
  }
  image->set_fillAmount(0.25f);
  DrawList list = BuildDrawList(player.scene());
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_TRUE(list.items[0].filled);
  EXPECT_FLOAT_EQ(list.items[0].fill, 0.25f);
  bar->SetActive(false);
  EXPECT_TRUE(BuildDrawList(player.scene()).items.empty());
}

TEST_F(UiTest, OnlyTheNewestDialogTakesInput) {
  int below = 0, first = 0, second = 0;
  AddButton("Menu", canvas, &below);
  // The backdrop is added before the button, so the button lies above it and stays pressable,
  // while whatever was drawn earlier is shut off by the modal image.
  auto dialog = [&](const char* name, int* presses) {
    auto* root = Element(name, canvas, {600, 300});
    auto* backdrop = Element("Black", root, {0, 0});
    backdrop->GetComponent<RectTransform>()->Stretch();
    backdrop->AddComponent<Image>()->modal = true;
    return AddButton("OK", root, presses);
  };
  dialog("First", &first);
  Button* newest = dialog("Second", &second);

  DrawList list = BuildDrawList(player.scene());
  // Three buttons are in the scene, but the second dialog's backdrop shuts off the menu's and the
  // first dialog's. The one left is number 1, so Press(2) finds nothing.
  ASSERT_EQ(list.buttons.size(), 1u);
  EXPECT_EQ(list.buttons[0], newest);
  EXPECT_TRUE(list.Press(1));
  EXPECT_FALSE(list.Press(2));
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first + below, 0);

  // The button's parent is the dialog's root, so this hides the backdrop too and input falls to
  // the first dialog, whose own backdrop still covers the menu.
  newest->transform()->parent()->gameObject()->SetActive(false);
  // A draw list is a snapshot, so it must be rebuilt after the scene changes.
  list = BuildDrawList(player.scene());
  ASSERT_EQ(list.buttons.size(), 1u);
  list.Press(1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(list.items.back().button, 1);  // the caption belongs to button 1
}

TEST_F(UiTest, ANonInteractableOrInactiveButtonDoesNotRun) {
  int presses = 0;
  Button* button = AddButton("B", canvas, &presses);
  button->interactable = false;
  // Press checks the state itself, so code holding a button pointer cannot get past it by skipping
  // the draw list.
  EXPECT_FALSE(button->Press());
  EXPECT_TRUE(BuildDrawList(player.scene()).buttons.empty());
  button->interactable = true;
  button->gameObject()->SetActive(false);
  EXPECT_FALSE(button->Press());
  EXPECT_EQ(presses, 0);
}

}  // namespace
}  // namespace platform
