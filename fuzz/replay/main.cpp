// Replays one fuzz harness over its committed corpus: every file under the
// folder given goes once through LLVMFuzzerTestOneInput, in name order, as a
// buffer of exactly its size. Built with the normal compiler as a test, so
// that every harness keeps compiling and every input once found stays fixed;
// the long coverage-guided runs are scripts/fuzz and scripts/fuzz-archives.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path corpus = argv[1];
  std::error_code ec;
  std::vector<fs::path> inputs;
  for (auto it = fs::recursive_directory_iterator(corpus, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) inputs.push_back(it->path());
  if (ec || inputs.empty()) {
    std::fprintf(stderr, "%s: no inputs to replay%s%s\n", corpus.c_str(), ec ? ": " : "", ec ? ec.message().c_str() : "");
    return 1;
  }
  std::sort(inputs.begin(), inputs.end());
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // A buffer of exactly the input's size, so that a read past its end is
    // one past an allocation.
    const auto copy = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(bytes.size(), 1));
    std::copy(bytes.begin(), bytes.end(), copy.get());
    std::fprintf(stderr, "%s\n", input.filename().c_str());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
  }
  std::fprintf(stderr, "replayed %zu inputs from %s\n", inputs.size(), corpus.c_str());
  return 0;
}
