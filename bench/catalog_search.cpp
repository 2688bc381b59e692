// The Addons page's search over a generated catalog of 10,000 entries (a
// tenth of their texts not ASCII) for two terms, against a plain linear
// substring scan (string_view::find per term) over the same texts lower-cased
// beforehand. Prints the ratio; the target is at most 4.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "core/search.h"
#include "core/text.h"

namespace {

constexpr int ENTRIES = 10'000;

// Each entry's texts: name, description, two folder names.
struct Corpus {
  std::vector<std::string> owned;               // every text, entry after entry
  // For each entry, views of its four texts in owned; they point into owned's strings, so owned
  // must not grow after they are taken.
  std::vector<std::vector<std::string_view>> items;
  std::vector<std::vector<std::string>> lowered;  // the same texts lower-cased, for the reference
};

const Corpus& corpus() {
  static const Corpus made = [] {
    Corpus c;
    // The fixed seed makes every run search the same corpus.
    std::mt19937 random(12340);
    const char* words[] = {"Deadly", "Boss", "Mods", "Bagnon", "Quest", "Helper", "Auction", "Bars", "Raid",
                           "Frames", "Loot", "Map", "Tooltip", "Chat", "Combat", "Timer", "Unit", "Cast"};
    const char* foreign[] = {"Ärger", "Straße", "ΟΔΗΓΟΣ", "Карта", "İstanbul", "Équipe", "Größe", "Ψηφία"};
    // Builds count words; when other is set, the second word comes from foreign, so that phrase
    // always holds a word outside ASCII.
    const auto phrase = [&](int count, bool other) {
      std::string text;
      for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += other && i == 1 ? foreign[random() % std::size(foreign)] : words[random() % std::size(words)];
      }
      return text;
    };
    for (int e = 0; e < ENTRIES; ++e) {
      // Every tenth entry (1,000 of the 10,000) gets a foreign word in its name and its
      // description.
      const bool other = e % 10 == 0;
      c.owned.push_back(phrase(3, other));
      c.owned.push_back(phrase(12, other));
      c.owned.push_back(std::string(words[random() % std::size(words)]) + "-Core");
      c.owned.push_back(std::string(words[random() % std::size(words)]) + "_Options");
    }
    // Views are taken in a second pass, after owned holds all 40,000 strings, because pushing into
    // owned can reallocate and leave earlier views dangling.
    for (int e = 0; e < ENTRIES; ++e) {
      std::vector<std::string_view> texts;
      std::vector<std::string> lower;
      for (int k = 0; k < 4; ++k) {
        // Entry e's texts are owned[e*4] to owned[e*4+3]; entry 2, for example, uses owned[8] to
        // owned[11].
        texts.push_back(c.owned[static_cast<std::size_t>(e * 4 + k)]);
        // The reference's lower-casing is done here, outside the timed loop.
        lower.push_back(tarnwick::core::lower_unicode(texts.back()));
      }
      c.items.push_back(std::move(texts));
      c.lowered.push_back(std::move(lower));
    }
    return c;
  }();
  return made;
}

// Both terms are already lower case, so the reference can look for them in the lowered texts as
// they stand.
const std::vector<std::string> TERMS{"boss", "timer"};

void BM_SearchMatches(benchmark::State& state) {
  const auto& c = corpus();
  for (auto _ : state) {
    int shown = 0;
    // Counts the entries for which search_matches holds.
    for (const auto& texts : c.items) shown += tarnwick::core::search_matches(TERMS, texts);
    benchmark::DoNotOptimize(shown);
  }
}

void BM_LinearFind(benchmark::State& state) {
  const auto& c = corpus();
  for (auto _ : state) {
    int shown = 0;
    for (const auto& texts : c.lowered) {
      bool all = true;
      // An entry counts only if every term occurs in at least one of its four texts; the first
      // missing term ends the check.
      for (const auto& term : TERMS) {
        bool found = false;
        for (const std::string_view text : texts) {
          if (text.find(term) != std::string_view::npos) {
            found = true;
            break;
          }
        }
        if (!found) {
          all = false;
          break;
        }
      }
      shown += all;
    }
    benchmark::DoNotOptimize(shown);
  }
}

BENCHMARK(BM_SearchMatches)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LinearFind)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Builds the corpus before any benchmark runs, so neither timing includes it.
  corpus();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A benchmark that did not run reads as 0, which keeps the ratio from being printed.
  const auto get = [&](const char* name) {
    const auto it = reporter.seconds.find(name);
    return it == reporter.seconds.end() ? 0.0 : it->second;
  };
  if (get("BM_SearchMatches") > 0 && get("BM_LinearFind") > 0) {
    std::printf("search_matches: %.1f us, linear find over lower-cased copies: %.1f us, ratio %.2f (target <= 4)\n",
                get("BM_SearchMatches") * 1e6, get("BM_LinearFind") * 1e6,
                get("BM_SearchMatches") / get("BM_LinearFind"));
  }
  benchmark::Shutdown();
  return 0;
}
