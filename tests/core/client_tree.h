#pragma once
// A temporary client folder for tests, removed at the end of the test.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tarnwick::core::testing {

class ClientTree {
 public:
  ClientTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-client-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~ClientTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ClientTree(const ClientTree&) = delete;
  ClientTree& operator=(const ClientTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(std::string_view rel) const {
    return root_ / std::filesystem::path(std::string(rel));
  }

  // Makes a folder (with parents) at the relative path.
  std::filesystem::path folder(std::string_view rel) const {
    auto p = *this / rel;
    std::filesystem::create_directories(p);
    return p;
  }
  // Writes a file (making its parents) at the relative path.
  std::filesystem::path file(std::string_view rel, std::string_view bytes = {}) const {
    auto p = *this / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  std::filesystem::path root_;
};

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tarnwick::core::testing
