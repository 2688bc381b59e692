/*
 * Helpers for the toolkit tests. collect drains a Mailbox until enough messages arrive or a
 * deadline passes. RecordingRenderer logs quad and clip calls in the order widgets make them.
 * Probe is a leaf widget: it resolves fixed lengths against the limits, keeps an int state in the
 * tree under its own tag and writes the default text colour it was drawn with into a static shared
 * by every Probe.
 */
#pragma once
// Small helpers for the toolkit tests.
#include <chrono>
#include <vector>

#include "toolkit/any_message.h"
#include "toolkit/mailbox.h"
#include "toolkit/renderer.h"
#include "toolkit/widget.h"

namespace toolkit_tests {

// Takes the messages out of the mailbox until `count` arrived or time is up.
inline std::vector<toolkit::AnyMessage> collect(toolkit::Mailbox& box, std::size_t count,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  std::vector<toolkit::AnyMessage> out;
  // The deadline is fixed once, so the total wait stays bounded however many passes the loop
  // makes.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Stops at `count` or at the deadline. On timeout the result can hold fewer than `count`, and
  // one drain can push it past `count`.
  while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
    // The 20 ms wait lets the deadline be checked again between drains.
    box.wait_for(std::chrono::milliseconds(20));
    for (auto& letter : box.drain()) {
      // Letters that don't hold an AnyMessage are dropped.
      if (auto* m = std::get_if<toolkit::AnyMessage>(&letter)) out.push_back(std::move(*m));
    }
  }
  return out;
}

// Records what widgets draw.
class RecordingRenderer final : public toolkit::Renderer {
 public:
  // One recorded call. Only the field for its kind is filled; the others stay default-constructed.
  struct Call {
    enum Kind { Quad, PushClip, PopClip } kind;
    toolkit::Quad quad;
    toolkit::Background background;
    toolkit::Rectangle clip;
  };
  // A quad and its background are kept as given, in call order with the clip calls.
  void fill_quad(const toolkit::Quad& quad, const toolkit::Background& background) override {
    calls.push_back({Call::Quad, quad, background, {}});
  }
  void push_clip(const toolkit::Rectangle& bounds) override { calls.push_back({Call::PushClip, {}, {}, bounds}); }
  void pop_clip() override { calls.push_back({Call::PopClip, {}, {}, {}}); }

 protected:
  // Transformations are not recorded, so `calls` has no entries for them.
  void on_push_transformation(const toolkit::Transformation&) override {}
  void on_pop_transformation() override {}

 public:

  // Picks the quads out of `calls`, keeping their order and skipping the clip entries.
  std::vector<toolkit::Quad> quads() const {
    std::vector<toolkit::Quad> out;
    for (const auto& c : calls) {
      if (c.kind == Call::Quad) out.push_back(c.quad);
    }
    return out;
  }

  // Public so tests can inspect or clear it between draws.
  std::vector<Call> calls;
};

// A leaf of a given size that records the text colour it was drawn with and
// keeps a counter in the state tree.
class Probe final : public toolkit::Widget {
 public:
  struct State {
    int value = 0;
  };

  // `intrinsic` defaults to an empty size and is handed to `limits.resolve` in layout.
  Probe(toolkit::Length w, toolkit::Length h, toolkit::Size intrinsic = {}) : w_(w), h_(h), intrinsic_(intrinsic) {}
  // Returns `*this` so calls can be chained on a named probe.
  Probe& with_id(const std::string& name) {
    id_ = toolkit::widget::Id(name);
    return *this;
  }

  toolkit::Sizing size() const override { return {w_, h_}; }
  // The tree matches this widget's state by the tag typeid(State).
  toolkit::Tag tag() const override { return typeid(State); }
  toolkit::AnyState initial_state() const override { return toolkit::AnyState::of(State{}); }
  // nullptr when with_id was never called.
  const toolkit::widget::Id* id() const override { return id_ ? &*id_ : nullptr; }
  toolkit::Node layout(toolkit::Tree&, const toolkit::Limits& limits) const override {
    // Limits resolve the lengths: a fixed length is clamped to the room and Fill takes it.
    return toolkit::Node(limits.resolve(w_, h_, intrinsic_));
  }
  void draw(const toolkit::Tree&, toolkit::Renderer&, const toolkit::Theme&, const toolkit::Defaults& defaults,
            toolkit::Layout, toolkit::mouse::Cursor, const toolkit::Rectangle&) const override {
    // Writes a static from a const method, so after a draw it holds the colour of whichever Probe
    // drew last.
    drawn_with = defaults.text_color;
  }

  // Callable only on an rvalue; moves the probe, id included, onto the heap.
  std::unique_ptr<toolkit::Widget> into_widget() && { return std::make_unique<Probe>(std::move(*this)); }

  static inline toolkit::Color drawn_with;

 private:
  toolkit::Length w_, h_;
  toolkit::Size intrinsic_;
  std::optional<toolkit::widget::Id> id_;
};

}  // namespace toolkit_tests
