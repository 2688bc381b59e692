#pragma once
// The addons catalog: the sources that host addons, the entries the launcher
// offers, their downloads (newest first) and the addon folders each download
// installs, read strictly from the catalog's JSON document.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace tarnwick::core {

// The catalog format this launcher reads.
inline constexpr std::uint32_t catalog_format_version = 2;

// One addon folder of a download.
struct Folder {
  std::string name;
  std::optional<std::string> version;
  std::optional<std::uint32_t> interface;
  std::optional<std::string> title;

  friend bool operator==(const Folder&, const Folder&) = default;
};

// A further link a download shows.
struct Link {
  std::string label;
  std::string url;

  friend bool operator==(const Link&, const Link&) = default;
};

// One way to get an entry.
struct Download {
  std::string source;  // the `id` of a Source
  std::string name;
  std::string url;
  std::optional<std::string> updated;  // a date, "2024-01-31"
  std::vector<Folder> folders;
  std::optional<std::string> page;
  std::optional<std::string> changes;  // the address of the list of changes
  std::vector<Link> links;

  friend bool operator==(const Download&, const Download&) = default;
};

struct Entry {
  std::string name;
  std::string description;
  std::vector<Download> downloads;  // in catalog order, newest first
  // The source the user chose for this entry, set by apply_source_choices;
  // not part of the catalog file.
  std::optional<std::string> picked_source;
  std::optional<std::string> image;

  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Source {
  std::string id;
  std::string name;
  std::string homepage;

  friend bool operator==(const Source&, const Source&) = default;
};

struct Catalog {
  std::uint32_t version = catalog_format_version;
  std::vector<Source> sources;
  std::vector<Entry> entries;

  friend bool operator==(const Catalog&, const Catalog&) = default;
};

// Reads a whole catalog document. A document that does not read gives
// Catalog (the reader's "… at line L column C"); a well-formed one of another
// format version gives CatalogVersion. Entries without downloads are left
// out; no entry has a picked source yet.
Result<Catalog> read_catalog(std::string_view bytes);

}  // namespace tarnwick::core
