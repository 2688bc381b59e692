/*
 * Tests a layer stack that renderers fill while drawing: clips open new layers and pops return to
 * the one below, and pushed transformations are composed into clip rectangles, cached text and
 * quads. The stack keeps its layers across frames, and clear() resets how many are active. The GPU
 * variant records quads as (kind, count) runs and holds text in a pending list until the layer is
 * closed. merge() folds sibling layers together while keeping draw order. A local builder makes
 * small GPU stacks from letter strings, and a renderer turns them back into strings for
 * comparison. visible_bounds, snap_scale and the aborts on unbalanced stacks are checked last.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lumenplate/layer.h"

namespace lumenplate {
namespace {

using toolkit::Rectangle;
using toolkit::Transformation;

// Border width 1, shadow blur 2 and offset (1, 1) are set so that scaling each field can be seen.
toolkit::Quad quad_at(Rectangle bounds, float radius = 0) {
  toolkit::Quad q;
  q.bounds = bounds;
  q.border.radius = toolkit::Radius(radius);
  q.border.width = 1;
  q.shadow.blur_radius = 2;
  q.shadow.offset = {1, 1};
  return q;
}

toolkit::OwnedText text_of(std::string content, toolkit::Size bounds = {100, 20}) {
  toolkit::OwnedText t;
  t.content = std::move(content);
  t.bounds = bounds;
  // Each channel is a linear function of the pixel's coordinates, so a misplaced or reflected
  // pixel shows up as a wrong value. For example, pixel (1, 2) is (40, 120, 173) with alpha 229
  // when translucent. Casting to uint8_t wraps large coordinates: x = 9 gives red 280, stored as
  // 24.
  t.size = 16;
  // 1.5 × 16 gives a 24-pixel line height before any transformation.
  t.line_height = toolkit::LineHeight::relative(1.5f);
  return t;
}

TEST(LayerStackTest, ClearGivesOneLayerWithTheViewport) {
  LayerStack<SoftwareLayer> stack;
  EXPECT_EQ(stack.layer_count(), 1u);
  EXPECT_EQ(stack.layer(0).bounds, Rectangle::infinite());

  // A frame with two clips one after the other: layers 1 and 2.
  stack.push_clip({0, 0, 50, 50});
  stack.push_text(text_of("a"), {0, 0}, toolkit::Color::black, {0, 0, 50, 50});
  stack.pop_clip();
  stack.push_clip({60, 0, 50, 50});
  stack.pop_clip();
  EXPECT_EQ(stack.active_count(), 3u);
  EXPECT_EQ(stack.layer(2).bounds, (Rectangle{60, 0, 50, 50}));
  // The capacity is recorded to show that the next frame reuses the same text storage.
  const std::size_t capacity = stack.layer(1).text.capacity();

  stack.clear({0, 0, 800, 600});
  EXPECT_EQ(stack.layer(0).bounds, (Rectangle{0, 0, 800, 600}));
  EXPECT_EQ(stack.active_count(), 1u);
  EXPECT_EQ(stack.current_index(), 0u);
  // clear keeps all three layers for reuse. It empties the spare ones, gives them infinite bounds,
  // and resets the active count and current index.
  EXPECT_EQ(stack.layer_count(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_TRUE(stack.layer(i).empty());
    EXPECT_EQ(stack.layer(i).bounds, Rectangle::infinite());
  }

  // The next frame's one clip reuses layer 1 and its list's storage.
  stack.push_clip({5, 5, 10, 10});
  stack.push_text(text_of("b"), {0, 0}, toolkit::Color::black, {0, 0, 50, 50});
  stack.pop_clip();
  EXPECT_EQ(stack.layer_count(), 3u);
  EXPECT_EQ(stack.layer(1).bounds, (Rectangle{5, 5, 10, 10}));
  EXPECT_EQ(stack.layer(1).text.capacity(), capacity);
}

TEST(LayerStackTest, ClipsAreTheRectangleGivenMappedByTheTransformation) {
  LayerStack<SoftwareLayer> stack;
  // Scale by 2, then translate by (5, -3).
  stack.push_transformation(Transformation::translate(5, -3));
  stack.push_transformation(Transformation::scale(2));
  stack.push_clip({10, 10, 100, 50});
  // The second push is applied first, so a point p maps to 2p + (5, −3). The clip corner (10, 10)
  // goes to (25, 17), and its size 100 × 50 goes to 200 × 100.
  EXPECT_EQ(stack.layer(1).bounds, (Rectangle{25, 17, 200, 100}));
  // A larger clip inside keeps its full size.
  stack.push_clip({0, 0, 1000, 1000});
  // The nested clip is only mapped, not intersected with the clip around it.
  EXPECT_EQ(stack.layer(2).bounds, (Rectangle{5, -3, 2000, 2000}));
  stack.pop_clip();
  stack.pop_clip();
  stack.pop_transformation();
  stack.pop_transformation();
  EXPECT_EQ(stack.transformation(), Transformation::identity());

  // Nested translations add up.
  stack.push_transformation(Transformation::translate(10, 20));
  stack.push_transformation(Transformation::translate(1, 2));
  EXPECT_EQ(stack.transformation().map(toolkit::Point{0, 0}), (toolkit::Point{11, 22}));
  // Sizes ignore translation.
  EXPECT_EQ(stack.transformation().map(toolkit::Size{3, 4}), (toolkit::Size{3, 4}));
}

TEST(LayerStackTest, WhatIsDrawnAfterAPopGoesToTheLayerBelow) {
  LayerStack<SoftwareLayer> stack;
  stack.push_clip({0, 0, 10, 10});
  stack.push_clip({0, 0, 5, 5});
  EXPECT_EQ(stack.current_index(), 2u);
  stack.pop_clip();
  EXPECT_EQ(stack.current_index(), 1u);
  stack.push_text(text_of("under"), {0, 0}, toolkit::Color::black, {0, 0, 10, 10});
  stack.pop_clip();
  EXPECT_EQ(stack.layer(1).text.size(), 1u);
  // Popping moves the current index down but keeps the layer in the active list: layer 0 plus the
  // two opened layers.
  EXPECT_EQ(stack.active_layers().size(), 3u);
}

TEST(LayerStackTest, CachedTextIsScaledAndMappedWhenFiled) {
  LayerStack<SoftwareLayer> stack;
  stack.push_transformation(Transformation::translate(3, 4));
  stack.push_transformation(Transformation::scale(2));
  auto text = text_of("hello", {100, 30});
  text.horizontal_alignment = toolkit::halign::right;
  text.wrapping = toolkit::wrap_mode::none;
  text.ellipsis = 2;
  stack.push_text(std::move(text), {10, 10}, toolkit::Color::white, {0, 0, 50, 50});

  const auto& item = std::get<CachedItem>(stack.layer(0).text.at(0));
  EXPECT_EQ(item.content, "hello");
  EXPECT_FLOAT_EQ(item.size, 32);
  EXPECT_FLOAT_EQ(item.line_height, 48);  // 1.5 × 16 × 2
  // The position (10, 10) maps to (2·10 + 3, 2·10 + 4) and the 100 × 30 box doubles. The clip is
  // mapped the same way.
  EXPECT_EQ(item.bounds, (Rectangle{23, 24, 200, 60}));
  EXPECT_EQ(item.clip_bounds, (Rectangle{3, 4, 100, 100}));
  EXPECT_EQ(item.horizontal_alignment, toolkit::halign::right);
  EXPECT_EQ(item.wrapping, toolkit::wrap_mode::none);
  EXPECT_EQ(item.ellipsis, 2);
}

TEST(LayerStackTest, QuadsUnderAScaleOnEitherRenderer) {
  RendererLayers software{SoftwareLayers{}};
  RendererLayers gpu{GpuLayers{}};
  for (auto* layers : {&software, &gpu}) {
    with_stack(*layers, [](auto& stack) { stack.push_transformation(Transformation::scale(2)); });
    fill_quad_color(*layers, quad_at({1, 2, 3, 4}, 5), toolkit::Color::black);
  }
  const auto& [sq, sbg] = std::get<SoftwareLayers>(software).stack.layer(0).quads.at(0);
  // The software layer stores a (quad, background) pair and scales only the bounds, leaving radius
  // and border width as given.
  EXPECT_EQ(sq.bounds, (Rectangle{2, 4, 6, 8}));
  EXPECT_EQ(sq.border.radius, toolkit::Radius(5));
  EXPECT_EQ(sq.border.width, 1);

  const auto& gq = std::get<GpuLayers>(gpu).stack.layer(0).solid_quads.at(0).quad;
  // The GPU layer scales bounds, radius, border width, shadow blur and shadow offset by 2.
  EXPECT_EQ(gq.bounds, (Rectangle{2, 4, 6, 8}));
  EXPECT_EQ(gq.border.radius, toolkit::Radius(10));
  EXPECT_EQ(gq.border.width, 2);
  EXPECT_EQ(gq.shadow.blur_radius, 4);
  EXPECT_EQ(gq.shadow.offset, (toolkit::Vector{2, 2}));
}

TEST(LayerStackTest, GpuQuadOrderAndFlushes) {
  RendererLayers layers{GpuLayers{}};
  const toolkit::Gradient gradient(0.5f);
  fill_quad_color(layers, quad_at({0, 0, 1, 1}), toolkit::Color::black);
  fill_quad_color(layers, quad_at({0, 0, 1, 1}), toolkit::Color::white);
  fill_quad(layers, quad_at({0, 0, 1, 1}), gradient);
  fill_quad_color(layers, quad_at({0, 0, 1, 1}), toolkit::Color::black);
  auto& stack = std::get<GpuLayers>(layers).stack;
  // Each run is (kind, count), with 0 for solid quads and 1 for gradients in this list. Two
  // black-then-white solids share one run, and the gradient splits the later solid off.
  EXPECT_EQ(stack.layer(0).quad_order, (std::vector<QuadRun>{{0, 2}, {1, 1}, {0, 1}}));
  EXPECT_EQ(stack.layer(0).gradient_quads.size(), 1u);

  // Text waits in the pending list until its layer is closed or flushed.
  stack.push_clip({0, 0, 10, 10});
  stack.push_text(text_of("a"), {0, 0}, toolkit::Color::black, {0, 0, 10, 10});
  stack.push_text(text_of("b"), {0, 0}, toolkit::Color::black, {0, 0, 10, 10});
  EXPECT_EQ(stack.layer(1).pending_text.size(), 2u);
  stack.pop_clip();
  EXPECT_TRUE(stack.layer(1).pending_text.empty());
  ASSERT_EQ(stack.layer(1).text_batches.size(), 1u);
  // Closing the clip flushes both pending texts into one TextGroup batch.
  EXPECT_EQ(std::get<TextGroup>(stack.layer(1).text_batches[0]).items.size(), 2u);
}

// Builds a GPU stack whose layers 0.. hold the given kinds, all with the
// same bounds unless `bounds` says otherwise.
LayerStack<GpuLayer> gpu_stack(const std::vector<std::string>& kinds, std::vector<Rectangle> bounds = {}) {
  // Layer 0 is the cleared 100 × 100 viewport. Every later entry opens and closes a clip, so
  // layers 1 and up are siblings. bounds[0] is never used.
  LayerStack<GpuLayer> stack;
  stack.clear({0, 0, 100, 100});
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) stack.push_clip(bounds.empty() ? Rectangle{0, 0, 100, 100} : bounds[i]);
    auto [layer, t] = stack.current_layer();
    for (char k : kinds[i]) {
      // Quads go straight into the layer with its transformation, and images are plain default
      // items. Text goes through the stack, so it is pending until pop_clip.
      if (k == 'q') layer.push_quad(quad_at({0, 0, 1, 1}), toolkit::Color::black, t);
      if (k == 'i') layer.images.push_back(RasterItem{});
      if (k == 't') stack.push_text(text_of("t"), {0, 0}, toolkit::Color::black, {0, 0, 10, 10});
    }
    if (i > 0) stack.pop_clip();
  }
  return stack;
}

std::vector<std::string> contents(LayerStack<GpuLayer>& stack) {
  std::vector<std::string> out;
  for (const auto& layer : stack.active_layers()) {
    std::string s;
    // Only counts are kept, written in the fixed order q, i, t. The order of items inside a layer
    // is not shown.
    s += std::string(layer.solid_quads.size(), 'q');
    s += std::string(layer.images.size(), 'i');
    for (const auto& batch : layer.text_batches) s += std::string(std::get<TextGroup>(batch).items.size(), 't');
    out.push_back(s);
  }
  return out;
}

TEST(LayerStackTest, MergeJoinsLayersThatKeepTheirDrawOrder) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    V kinds;
    V merged;
  };
  const Case cases[] = {
      {"quads, text, quads: text over quads stops the run, and it ends there", {"q", "t", "q"}, {"q", "t", "q"}},
      {"quads, quads, text: one layer", {"q", "q", "t"}, {"qqt", "", ""}},
      {"an empty layer is passed over", {"q", "", "qt"}, {"qqt", "", ""}},
      {"images under text", {"qi", "it", "t"}, {"qiitt", "", ""}},
      // Text stops the run from the top; the text layer starts no run of its
      // own (it could take the quads below it), the layer under it does.
      {"the stopping layer starts no run", {"q", "q", "t", "q"}, {"qq", "", "t", "q"}},
      {"a run below the stopper", {"q", "q", "q", "t", "q"}, {"qqq", "", "", "t", "q"}},
      {"one layer", {"qt"}, {"qt"}},
  };
  for (const auto& c : cases) {
    auto stack = gpu_stack(c.kinds);
    stack.merge();
    // Merged layers stay in the active list as empty entries, so the layer count never drops.
    EXPECT_EQ(contents(stack), c.merged) << c.what;
  }

  // Unequal bounds never join.
  auto apart = gpu_stack({"q", "q"}, {{}, {0, 0, 50, 50}});
  apart.merge();
  EXPECT_EQ(contents(apart), (V{"q", "q"}));

  // Quad runs are appended as they stand, not joined at the seam.
  auto runs = gpu_stack({"q", "qq"});
  runs.merge();
  // Layer 1's run {0, 2} follows layer 0's {0, 1} instead of becoming {0, 3}.
  EXPECT_EQ(runs.layer(0).quad_order, (std::vector<QuadRun>{{0, 1}, {0, 2}}));
}

TEST(LayerStackTest, VisibleBoundsByItemKind) {
  CachedItem cached;
  cached.bounds = {0, 0, 50, 20};
  cached.clip_bounds = {10, 5, 100, 100};
  // The result is the overlap of the text box and its clip: {0, 0, 50, 20} ∩ {10, 5, 100, 100}. A
  // disjoint clip or a zero width gives nullopt.
  EXPECT_EQ(visible_bounds(cached), (Rectangle{10, 5, 40, 15}));
  cached.clip_bounds = {60, 0, 10, 10};
  EXPECT_EQ(visible_bounds(cached), std::nullopt);
  cached.clip_bounds = {0, 0, 100, 100};
  cached.bounds.width = 0;
  EXPECT_EQ(visible_bounds(cached), std::nullopt);

  ParagraphItem paragraph;
  paragraph.position = {10, 10};
  paragraph.min_bounds = {40, 20};
  paragraph.clip_bounds = {0, 0, 30, 100};
  paragraph.transformation = Transformation::translate(100, 0) * Transformation::scale(2);
  // The box (10, 10) with size 40 × 20 is first clipped to {10, 10, 20, 20}. It is then mapped by
  // scale 2 and translate 100, giving {120, 20, 40, 40}.
  EXPECT_EQ(visible_bounds(paragraph), (Rectangle{120, 20, 40, 40}));

  EditorItem editor;
  editor.position = {0, 0};
  editor.bounds = {10, 10};
  editor.clip_bounds = {0, 0, 100, 100};
  EXPECT_EQ(visible_bounds(editor), (Rectangle{0, 0, 10, 10}));

  RawItem raw;
  raw.clip_bounds = {1, 2, 3, 4};
  // A raw item is taken to cover its whole clip.
  EXPECT_EQ(visible_bounds(raw), (Rectangle{1, 2, 3, 4}));
}

TEST(LayerStackTest, SnapScaleOnlyOnTheGpuWithASnappingScale) {
  RendererLayers software{SoftwareLayers{}};
  EXPECT_EQ(snap_scale(software), std::nullopt);
  RendererLayers gpu{GpuLayers{}};
  EXPECT_EQ(snap_scale(gpu), std::nullopt);
  std::get<GpuLayers>(gpu).snapping = std::array<float, 2>{2, 3};
  with_stack(gpu, [](auto& stack) { stack.push_transformation(Transformation::scale(2)); });
  // With snapping {2, 3} under a scale of 2, the expected pair is {2, 6}.
  EXPECT_EQ(snap_scale(gpu), (std::array<float, 2>{2, 6}));
}

TEST(LayerStackDeathTest, UnbalancedStacksEndTheProgram) {
  // The threadsafe style re-runs the test binary for each death check, so the stack is rebuilt in
  // the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LayerStack<SoftwareLayer> stack;
  EXPECT_DEATH(stack.pop_clip(), "never opened");
  stack.pop_transformation();
  // A new stack holds one base transformation, and the first pop removes it. With none left, the
  // next push_clip ends the program.
  stack.pop_transformation();  // nothing left: does nothing
  EXPECT_DEATH(stack.push_clip({0, 0, 1, 1}), "no transformation");
}

}  // namespace
}  // namespace lumenplate
