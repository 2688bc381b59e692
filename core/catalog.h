#pragma once
// The records of the addons catalog that the addon code reads: entries, their
// downloads (one per source), the addon folders each download installs, and
// the sources.
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::core {

// One addon folder of a download.
struct Folder {
  std::string name;
  std::optional<std::string> version;

  friend bool operator==(const Folder&, const Folder&) = default;
};

// One way to get an entry.
struct Download {
  std::string source;  // the `id` of a Source
  std::string name;
  std::string url;
  std::optional<std::string> updated;  // a date, "2024-01-31"
  std::vector<Folder> folders;

  friend bool operator==(const Download&, const Download&) = default;
};

struct Entry {
  std::string name;
  std::string description;
  std::vector<Download> downloads;  // in catalog order
  // The source the user chose for this entry, set by apply_source_choices;
  // not part of the catalog file.
  std::optional<std::string> picked_source;

  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Source {
  std::string id;
  std::string name;
  std::string homepage;

  friend bool operator==(const Source&, const Source&) = default;
};

}  // namespace tarnwick::core
