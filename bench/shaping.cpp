// Shapes and lays out 1 KB paragraphs (Latin, Arabic with Latin, CJK) in
// advanced mode at width 400, and compares the time with HarfBuzz called
// once per word of the same segmentation with the same fonts, in the same
// run. Target: at most 1.5 times HarfBuzz for each paragraph. On a busy
// machine run it with --benchmark_repetitions=N
// --benchmark_enable_random_interleaving=true: the ratios take the best time
// of each side.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <hb.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "quillery/buffer_line.h"
#include "quillery/font/system.h"

namespace {

using namespace quillery;

// Appends whole copies of piece until the string reaches at least 1024 bytes. The result can
// overshoot by up to one piece length minus one byte, but it never ends inside a UTF-8 sequence.
std::string repeat_to_1k(const std::string& piece) {
  std::string out;
  while (out.size() < 1024) out += piece;
  return out;
}

struct Paragraph {
  const char* name;
  std::string text;
};

// A static vector, so the Paragraph addresses handed to RegisterBenchmark stay valid for the whole
// run.
const std::vector<Paragraph>& paragraphs() {
  static const std::vector<Paragraph> p = {
      {"Latin", repeat_to_1k("The launcher keeps every addon of the client up to date, checks the files of the game "
                             "against its torrent and repairs what is missing or changed. ")},
      {"ArabicLatin",
       repeat_to_1k("\u064A\u062D\u0641\u0638 \u0627\u0644\u0645\u0634\u063A\u0644 \u0627\u0644\u0625\u0636\u0627"
                    "\u0641\u0627\u062A (addons) \u0645\u062D\u062F\u062B\u0629 \u0648\u064A\u0641\u062D\u0635 "
                    "\u0645\u0644\u0641\u0627\u062A \u0627\u0644\u0644\u0639\u0628\u0629 World of Warcraft "
                    "\u0642\u0628\u0644 \u0627\u0644\u062A\u0634\u063A\u064A\u0644. ")},
      {"CJK", repeat_to_1k("\u30E9\u30F3\u30C1\u30E3\u30FC\u306F\u30A2\u30C9\u30AA\u30F3\u3092\u6700\u65B0\u306B"
                           "\u4FDD\u3061\u3001\u30B2\u30FC\u30E0\u306E\u30D5\u30A1\u30A4\u30EB\u3092\u691C\u67FB"
                           "\u3057\u3066\u4FEE\u5FA9\u3057\u307E\u3059\u3002")},
  };
  return p;
}

// Built on first use and kept for the process. The Latin font comes from the source tree and the
// Arabic and CJK fonts from system Noto paths. The sans-serif generic family is mapped to Fira
// Sans.
FontSystem& fonts() {
  static std::unique_ptr<FontSystem> sys = [] {
    Database db;
    db.load_font_file(std::string(TARNWICK_SOURCE_DIR) + "/assets/fonts/FiraSans-Regular.ttf");
    db.load_font_file("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf");
    db.load_font_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    FontSystem::Options o;
    o.locale = "en-US";
    auto s = std::make_unique<FontSystem>(std::move(db), o);
    s->db_mut().set_generic_family(FamilyKind::SansSerif, "Fira Sans");
    return s;
  }();
  return *sys;
}

constexpr float kSize = 16.0F;
constexpr float kWidth = 400.0F;

// Only Ours lays out through this. The 8 passed here is also passed to shape_line in segmentation,
// so both sides see the same shaping input.
const std::vector<LayoutLine>& lay_out(BufferLine& line) {
  return layout(line, fonts(), kSize, kWidth, Wrap::WordOrGlyph, Ellipsize::none(), std::nullopt, 8, false,
                ParagraphDirection::Auto);
}

void Ours(benchmark::State& state, const Paragraph* p) {
  // The line is built once, outside the timed loop.
  BufferLine line = new_line(p->text, LineEnding::None, AttrsList(Attrs{}), Shaping::Advanced);
  // An untimed first pass, so first-use costs such as building the font system fall outside the
  // measurement.
  lay_out(line);
  for (auto _ : state) {
    // Called before every layout inside the loop, so each iteration pays for shaping as well as
    // layout, in line with the header's "shape and lay out".
    reset_line_shaping(line);
    benchmark::DoNotOptimize(lay_out(line).size());
  }
  // Iterations times the paragraph's byte length. With a text of 1,050 bytes and 1,000 iterations,
  // 1,050,000 bytes are reported.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p->text.size()));
}

// One HarfBuzz call per word and font of our own segmentation.
struct RefRun {
  std::size_t start, end;
  hb_font_t* font;
  bool rtl;
};

// Shapes the paragraph once with our own shaper. Within each word, glyphs are grouped by font
// index, and each group's byte ranges are merged into one run. Example: font 0 glyphs at bytes
// 10–12 and 12–15 and a font 1 glyph at 15–18 give runs [10,15) and [15,18). Runs come out in
// font-index order within a word. If glyphs of two fonts interleave, each font's run also spans
// the other's bytes.
std::vector<RefRun> segmentation(const Paragraph& p) {
  BufferLine line = new_line(p.text, LineEnding::None, AttrsList(Attrs{}), Shaping::Advanced);
  const ShapeLine& shaped = shape_line(line, fonts(), 8, ParagraphDirection::Auto);
  std::vector<RefRun> runs;
  for (const auto& span : shaped.spans) {
    for (const auto& word : span.words) {
      std::map<std::uint32_t, RefRun> by_font;
      for (const auto& g : word.glyphs) {
        // An odd bidi embedding level means right-to-left, as in the Unicode Bidirectional
        // Algorithm.
        auto [it, added] = by_font.try_emplace(g.font_id.index, RefRun{g.start, g.end, nullptr, (span.level & 1) != 0});
        // The HarfBuzz font is looked up only when a font's run is first added, using that first
        // glyph's weight.
        if (added) it->second.font = fonts().get_font(g.font_id, g.font_weight)->hb_font();
        it->second.start = std::min(it->second.start, g.start);
        it->second.end = std::max(it->second.end, g.end);
      }
      for (const auto& [id, run] : by_font) runs.push_back(run);
    }
  }
  return runs;
}

void HarfBuzz(benchmark::State& state, const Paragraph* p) {
  const auto runs = segmentation(*p);
  // A single buffer is reused for every run and every iteration. It is cleared before each run and
  // destroyed after the loop.
  hb_buffer_t* buffer = hb_buffer_create();
  for (auto _ : state) {
    for (const auto& r : runs) {
      hb_buffer_clear_contents(buffer);
      // Item offset 0 and the full slice length, so each run is shaped with no surrounding text as
      // context.
      hb_buffer_add_utf8(buffer, p->text.data() + r.start, static_cast<int>(r.end - r.start), 0,
                         static_cast<int>(r.end - r.start));
      hb_buffer_set_direction(buffer, r.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      // Fills in script and language from the text. The direction set just before is kept.
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(r.font, buffer, nullptr, 0);
      benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
    }
  }
  hb_buffer_destroy(buffer);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p->text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& p : paragraphs()) {
    // Registered per paragraph before Initialize, so command-line filters apply to them. The names
    // must match the lookups in the ratio loop below.
    benchmark::RegisterBenchmark(fmt::format("Ours/{}", p.name).c_str(), Ours, &p);
    benchmark::RegisterBenchmark(fmt::format("HarfBuzz/{}", p.name).c_str(), HarfBuzz, &p);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fmt::print("\n");
  for (const auto& p : paragraphs()) {
    const auto ours = reporter.seconds.find(fmt::format("Ours/{}", p.name));
    const auto ref = reporter.seconds.find(fmt::format("HarfBuzz/{}", p.name));
    // A paragraph is skipped when either side has no result, for example when filtered out, or
    // when the reference time is zero, which would make the division meaningless.
    if (ours == reporter.seconds.end() || ref == reporter.seconds.end() || ref->second <= 0) continue;
    // Our time over HarfBuzz's. For example, 30 µs against 25 µs gives 1.20, which is within the
    // 1.5 target. Seconds are printed multiplied by 1e6, that is, in microseconds.
    const double ratio = ours->second / ref->second;
    fmt::print("{:<12} shape + lay out {:8.1f} us, HarfBuzz per word {:8.1f} us, ratio {:.2f} (target <= 1.5: {})\n",
               p.name, ours->second * 1e6, ref->second * 1e6, ratio, ratio <= 1.5 ? "OK" : "MISSED");
  }
  return 0;
}
