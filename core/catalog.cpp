// Reading the addons catalog through the JSON record reader.
#include "core/catalog.h"

#include <algorithm>

#include "core/json_read.h"

namespace tarnwick::core {

namespace {

// Each reader's switch below takes the field index as a position in these arrays (case 0 is the
// first name, and so on), so moving a name here without moving its case stores the value in the
// wrong member.
constexpr JsonField CATALOG_FIELDS[] = {{"version", true}, {"sources", true}, {"entries", true}};
constexpr JsonField SOURCE_FIELDS[] = {{"id", true}, {"name", true}, {"homepage", true}};
constexpr JsonField ENTRY_FIELDS[] = {{"name", true}, {"description", false}, {"image", false}, {"downloads", true}};
constexpr JsonField DOWNLOAD_FIELDS[] = {{"name", true},     {"source", true},  {"url", true},   {"page", false},
                                         {"updated", false}, {"changes", false}, {"links", false}, {"folders", true}};
constexpr JsonField LINK_FIELDS[] = {{"label", true}, {"url", true}};
constexpr JsonField FOLDER_FIELDS[] = {{"name", true}, {"version", false}, {"interface", false}, {"title", false}};

// The second text of each record spells out its field count by hand and must change with the array
// beside it; Download lists 8, for example.
constexpr JsonRecord CATALOG{"struct Catalog", "struct Catalog with 3 elements", CATALOG_FIELDS};
constexpr JsonRecord SOURCE{"struct Source", "struct Source with 3 elements", SOURCE_FIELDS};
constexpr JsonRecord ENTRY{"struct Entry", "struct Entry with 4 elements", ENTRY_FIELDS};
constexpr JsonRecord DOWNLOAD{"struct Download", "struct Download with 8 elements", DOWNLOAD_FIELDS};
constexpr JsonRecord LINK{"struct Link", "struct Link with 2 elements", LINK_FIELDS};
constexpr JsonRecord FOLDER{"struct Folder", "struct Folder with 4 elements", FOLDER_FIELDS};

// On failure `out` keeps its old value and the reader's error is passed up unchanged.
JsonStatus read_text(JsonReader& in, std::string& out) {
  auto text = read_json_string(in);
  if (!text) return std::unexpected(std::move(text.error()));
  out = std::move(*text);
  return {};
}

// Like read_text, except that `out` is replaced by whatever the optional read gives, an empty
// optional included.
JsonStatus read_optional_text(JsonReader& in, std::optional<std::string>& out) {
  auto text = read_json_optional_string(in);
  if (!text) return std::unexpected(std::move(text.error()));
  out = std::move(*text);
  return {};
}

// take_null consumes a null and resets `out`; anything else must read as a u32, and a failed read
// leaves `out` untouched.
JsonStatus read_optional_u32(JsonReader& in, std::optional<std::uint32_t>& out) {
  auto null = in.take_null();
  if (!null) return std::unexpected(std::move(null.error()));
  if (*null) {
    out.reset();
    return {};
  }
  std::uint32_t value = 0;
  if (auto s = in.read_u32(value); !s) return s;
  out = value;
  return {};
}

JsonStatus read_source(JsonReader& in, Source& source) {
  return in.read_record(SOURCE, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return read_text(in, source.id);
      case 1: return read_text(in, source.name);
      default: return read_text(in, source.homepage);
    }
  });
}

JsonStatus read_link(JsonReader& in, Link& link) {
  return in.read_record(LINK, [&](std::size_t field) -> JsonStatus {
    return field == 0 ? read_text(in, link.label) : read_text(in, link.url);
  });
}

JsonStatus read_folder(JsonReader& in, Folder& folder) {
  return in.read_record(FOLDER, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return read_text(in, folder.name);
      case 1: return read_optional_text(in, folder.version);
      case 2: return read_optional_u32(in, folder.interface);
      default: return read_optional_text(in, folder.title);
    }
  });
}

// Each link or folder is appended with emplace_back before it is read, so a failing element leaves
// a half-filled one behind; the error then ends read_catalog, which drops the catalog.
JsonStatus read_download(JsonReader& in, Download& download) {
  return in.read_record(DOWNLOAD, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return read_text(in, download.name);
      case 1: return read_text(in, download.source);
      case 2: return read_text(in, download.url);
      case 3: return read_optional_text(in, download.page);
      case 4: return read_optional_text(in, download.updated);
      case 5: return read_optional_text(in, download.changes);
      case 6: return in.read_array("a sequence", [&] { return read_link(in, download.links.emplace_back()); });
      default: return in.read_array("a sequence", [&] { return read_folder(in, download.folders.emplace_back()); });
    }
  });
}

JsonStatus read_entry(JsonReader& in, Entry& entry) {
  return in.read_record(ENTRY, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return read_text(in, entry.name);
      case 1: return read_text(in, entry.description);
      case 2: return read_optional_text(in, entry.image);
      default: return in.read_array("a sequence", [&] { return read_download(in, entry.downloads.emplace_back()); });
    }
  });
}

// The whole document is one Catalog record; finish is called only after that record has read, and
// its result becomes the document's result.
JsonStatus read_document(JsonReader& in, Catalog& catalog) {
  auto read = in.read_record(CATALOG, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return in.read_u32(catalog.version);
      case 1: return in.read_array("a sequence", [&] { return read_source(in, catalog.sources.emplace_back()); });
      default: return in.read_array("a sequence", [&] { return read_entry(in, catalog.entries.emplace_back()); });
    }
  });
  if (!read) return read;
  return in.finish();
}

}  // namespace

Result<Catalog> read_catalog(std::string_view bytes) {
  JsonReader in(bytes);
  Catalog catalog;
  // Zeroed because the default equals catalog_format_version: a document that reads without ever
  // setting version fails the check below instead of passing it.
  catalog.version = 0;
  // Only the reader's text is kept as the cause; the partly filled catalog is dropped.
  if (auto read = read_document(in, catalog); !read) return std::unexpected(Error::catalog(Cause::of(read.error().text())));
  // Checked only once the whole document has read, so a malformed file of any version reports the
  // read error, not the version.
  if (catalog.version != catalog_format_version) return std::unexpected(Error::catalog_version(catalog.version));
  // Entries with an empty downloads array are dropped after the version check; sources are kept
  // exactly as read.
  std::erase_if(catalog.entries, [](const Entry& entry) { return entry.downloads.empty(); });
  return catalog;
}

}  // namespace tarnwick::core
