#pragma once
// Opens an archive and reads every file its list file names, in full, through
// our reader: the reference the MPQ benchmarks measure against.
#include <cstddef>
#include <filesystem>
#include <string>

#include "core/mpq/archive.h"
#include "core/mpq/file.h"

// The bytes read, or why the archive could not be read whole.
inline std::expected<std::size_t, std::string> read_every_listed_file(const std::filesystem::path& path) {
  namespace mpq = tarnwick::core::mpq;
  auto archive = mpq::open_mpq(path);
  if (!archive) return std::unexpected(std::string("open failed"));
  auto listfile = mpq::read_mpq_file(*archive, "(listfile)");
  if (!listfile || !*listfile) return std::unexpected(std::string("no listfile"));
  std::size_t bytes = 0;
  for (const auto& name : mpq::split_listfile(**listfile)) {
    auto read = mpq::read_mpq_file(*archive, name);
    if (!read || !*read) return std::unexpected("read failed: " + name);
    bytes += (*read)->size();
  }
  return bytes;
}
