/*
 * Reads, writes and migrates the client marker kept as TOML in the client folder. Reading loads
 * the bytes, parses TOML and walks the torrent, mods and verified sections through Record, which
 * reads a field by name or by position; any malformed part makes the whole file unreadable.
 * Writing builds the text table by table with TableWriter, and TRY_WRITE stops at the first field
 * that cannot be written. update_client_marker runs read, change and write under one mutex, moving
 * an unreadable file aside first. read_mod_marker moves an older per-mod file into the marker the
 * first time it is read.
 */
#include "core/clients/marker.h"

#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "core/atomic_write.h"
#include "core/regular_file.h"
#include "core/toml_read.h"
#include "core/toml_write.h"
#include "platform/log.h"

namespace tarnwick::core {
namespace {

constexpr std::string_view LOG = "tarnwick::clients";

// A record given as a table (by field name) or as an array (by position in
// field order); the launcher writes only tables.
struct Record {
  // Exactly one of the two pointers is set, as record_of builds it; field relies on that when it
  // falls through to `array`.
  const toml::table* table = nullptr;
  const toml::array* array = nullptr;

  const toml::node* field(std::size_t index, std::string_view name) const {
    if (table) return table->get(name);
    // A position past the end of the array reads as a missing field.
    return index < array->size() ? array->get(index) : nullptr;
  }
};

// Any node that is neither a table nor an array is not a record.
std::optional<Record> record_of(const toml::node* node) {
  if (!node) return std::nullopt;
  if (const auto* t = node->as_table()) return Record{t, nullptr};
  if (const auto* a = node->as_array()) return Record{nullptr, a};
  return std::nullopt;
}

std::optional<std::string> string_of(const toml::node* node) {
  if (!node) return std::nullopt;
  if (const auto* s = node->as_string()) return s->get();
  return std::nullopt;
}

std::optional<std::uint64_t> count_of(const toml::node* node) {
  if (!node) return std::nullopt;
  const auto* i = node->as_integer();
  // Negative integers are refused, so the cast to unsigned never wraps.
  if (!i || i->get() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(i->get());
}

// Both fields are required; extra fields in a table are ignored.
std::optional<Stamp> read_stamp(const toml::node* node) {
  const auto r = record_of(node);
  if (!r) return std::nullopt;
  const auto length = count_of(r->field(0, "length"));
  const auto modified = count_of(r->field(1, "modified"));
  if (!length || !modified) return std::nullopt;
  return Stamp{*length, *modified};
}

std::optional<StampMap> read_stamps(const toml::node* node) {
  const auto* t = node ? node->as_table() : nullptr;
  if (!t) return std::nullopt;
  StampMap out;
  // One bad stamp fails the whole map instead of being skipped.
  for (const auto& [key, value] : *t) {
    auto stamp = read_stamp(&value);
    if (!stamp) return std::nullopt;
    out.emplace(std::string(key.str()), *stamp);
  }
  return out;
}

std::optional<Origin> read_origin(const toml::node* node) {
  const auto r = record_of(node);
  if (!r) return std::nullopt;
  auto name = string_of(r->field(0, "name"));
  auto info_hash = string_of(r->field(1, "info_hash"));
  auto source = string_of(r->field(2, "source"));
  auto client = string_of(r->field(3, "client"));
  // All four strings are required; one missing or mistyped field drops the whole origin.
  if (!name || !info_hash || !source || !client) return std::nullopt;
  return Origin{std::move(*name), std::move(*info_hash), std::move(*source), std::move(*client)};
}

std::optional<Verified> read_verified(const toml::node* node) {
  const auto r = record_of(node);
  if (!r) return std::nullopt;
  auto info_hash = string_of(r->field(0, "info_hash"));
  auto files = read_stamps(r->field(1, "files"));
  if (!info_hash || !files) return std::nullopt;
  return Verified{std::move(*info_hash), std::move(*files)};
}

// version and url are required; set_up, instead and files may be absent, but a field present with
// the wrong type fails the record.
std::optional<ModMarker> read_mod(const Record& r) {
  ModMarker m;
  auto version = string_of(r.field(0, "version"));
  auto url = string_of(r.field(1, "url"));
  if (!version || !url) return std::nullopt;
  m.version = std::move(*version);
  m.url = std::move(*url);
  if (const auto* set_up = r.field(2, "set_up")) {
    const auto* b = set_up->as_boolean();
    if (!b) return std::nullopt;
    m.set_up = b->get();
  }
  if (const auto* instead = r.field(3, "instead")) {
    const auto text = string_of(instead);
    if (!text) return std::nullopt;
    m.instead = parse_locale(*text);  // a text that is no code reads as absent
  }
  if (const auto* files = r.field(4, "files")) {
    auto stamps = read_stamps(files);
    if (!stamps) return std::nullopt;
    m.files = std::move(*stamps);
  }
  return m;
}

// Each section is optional, but a section present and malformed makes the whole marker unreadable.
std::optional<ClientMarker> read_marker(const toml::table& top) {
  ClientMarker marker;
  if (const auto* torrent = top.get("torrent")) {
    marker.torrent = read_origin(torrent);
    if (!marker.torrent) return std::nullopt;
  }
  if (const auto* mods = top.get("mods")) {
    const auto* t = mods->as_table();
    if (!t) return std::nullopt;
    for (const auto& [id, value] : *t) {
      const auto r = record_of(&value);
      auto mod = r ? read_mod(*r) : std::nullopt;
      if (!mod) return std::nullopt;
      marker.mods.emplace(std::string(id.str()), std::move(*mod));
    }
  }
  if (const auto* verified = top.get("verified")) {
    marker.verified = read_verified(verified);
    if (!marker.verified) return std::nullopt;
  }
  return marker;
}

// Missing and Unreadable differ only for update_client_marker: a missing file starts a fresh
// marker, while an unreadable one is first moved aside.
enum class FileState { Missing, Unreadable, Read };

struct LoadedMarker {
  FileState state = FileState::Missing;
  ClientMarker marker;
};

LoadedMarker load_marker(const std::filesystem::path& file) {
  const auto bytes = read_regular_file(file);
  if (!bytes) {
    // Only "no such file" counts as missing; every other read error makes the file unreadable.
    if (bytes.error().code == std::errc::no_such_file_or_directory) return {};
    return {FileState::Unreadable, {}};
  }
  // toml++ refuses text that is not UTF-8.
  const auto table = parse_toml(*bytes);
  auto marker = table ? read_marker(*table) : std::nullopt;
  if (!marker) return {FileState::Unreadable, {}};
  return {FileState::Read, std::move(*marker)};
}

std::filesystem::path marker_path(const std::filesystem::path& client) {
  return client / std::filesystem::path(std::string(CLIENT_MARKER_NAME));
}

std::string not_utf8(std::string_view text) {
  return fmt::format("{} is not valid UTF-8", toml_string(lossy_utf8(text)));
}

// Appends one table: a blank line before every table but the first.
class TableWriter {
 public:
  // Parts are joined by '.' after toml_key, and a part that can't be written gives its message.
  std::expected<void, std::string> header(std::initializer_list<std::string_view> path) {
    if (!out_.empty()) out_ += '\n';
    out_ += '[';
    bool first = true;
    for (auto part : path) {
      if (!toml_can_write(part)) return std::unexpected(not_utf8(part));
      if (!first) out_ += '.';
      out_ += toml_key(part);
      first = false;
    }
    out_ += "]\n";
    return {};
  }
  std::expected<void, std::string> string(std::string_view key, std::string_view value) {
    if (!toml_can_write(value)) return std::unexpected(not_utf8(value));
    line(key, toml_string(value));
    return {};
  }
  std::expected<void, std::string> integer(std::string_view key, std::uint64_t value) {
    // TOML integers are signed 64-bit, so larger unsigned values are refused with a message
    // instead of being written.
    if (value > TOML_INTEGER_MAX) return std::unexpected(fmt::format("integer {} is out of range for TOML", value));
    line(key, fmt::format("{}", value));
    return {};
  }
  void boolean(std::string_view key, bool value) { line(key, value ? "true" : "false"); }
  std::string take() { return std::move(out_); }

 private:
  void line(std::string_view key, std::string_view value) {
    out_ += key;
    out_ += " = ";
    out_ += value;
    out_ += '\n';
  }
  std::string out_;
};

// Returns the failed expression's message from the enclosing function, which must itself return an
// expected with a string error.
#define TRY_WRITE(expr)                                                        \
  do {                                                                         \
    if (auto tried_ = (expr); !tried_) return std::unexpected(tried_.error()); \
  } while (false)

// Each stamp gets its own table at `path`, holding length and modified.
std::expected<void, std::string> write_stamp(TableWriter& w, std::initializer_list<std::string_view> path,
                                             const Stamp& stamp) {
  TRY_WRITE(w.header(path));
  TRY_WRITE(w.integer("length", stamp.length));
  TRY_WRITE(w.integer("modified", stamp.modified));
  return {};
}

}  // namespace

// A function-local static: one mutex for the whole process, built on first use.
std::mutex& marker_lock() {
  static std::mutex lock;
  return lock;
}

// With no '/', '.' or upper case allowed, the id always forms a single file-name part in the
// client folder.
bool is_safe_mod_id(std::string_view mod_id) {
  if (mod_id.empty()) return false;
  for (char c : mod_id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

std::optional<std::filesystem::path> per_mod_marker_file(const std::filesystem::path& client, std::string_view mod_id) {
  if (!is_safe_mod_id(mod_id)) return std::nullopt;
  return client / (".tarnwick-" + std::string(mod_id) + ".toml");
}

std::optional<std::uint64_t> modified_nanoseconds(std::int64_t seconds, std::int64_t nanoseconds) {
  if (seconds < 0 || nanoseconds < 0 || nanoseconds >= 1'000'000'000) return std::nullopt;
  const auto s = static_cast<std::uint64_t>(seconds);
  const auto ns = static_cast<std::uint64_t>(nanoseconds);
  // Written as a division so the test itself can't overflow: it holds exactly when s * 10^9 + ns
  // would pass TOML_INTEGER_MAX. For example, 1 s and 500 ns give 1000000500.
  if (s > (TOML_INTEGER_MAX - ns) / 1'000'000'000ull) return std::nullopt;
  return s * 1'000'000'000ull + ns;
}

std::optional<Stamp> stamp_of_file(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  // stat follows links, so the stamp is the target's size and time.
  const auto modified = modified_nanoseconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (!modified) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(st.st_size), *modified};
}

// Any read or parse failure gives the empty marker, with no sign of the failure.
ClientMarker read_client_marker(const std::filesystem::path& client) { return load_marker(marker_path(client)).marker; }

std::expected<std::string, std::string> serialize_client_marker(const ClientMarker& marker) {
  TableWriter w;
  // Sections are written as torrent, then mods in byte order of id, then verified; the order of
  // fields matches the positions the reader uses for arrays.
  if (const auto& t = marker.torrent) {
    TRY_WRITE(w.header({"torrent"}));
    TRY_WRITE(w.string("name", t->name));
    TRY_WRITE(w.string("info_hash", t->info_hash));
    TRY_WRITE(w.string("source", t->source));
    TRY_WRITE(w.string("client", t->client));
  }
  for (const auto& [id, mod] : marker.mods) {
    TRY_WRITE(w.header({"mods", id}));
    TRY_WRITE(w.string("version", mod.version));
    TRY_WRITE(w.string("url", mod.url));
    // set_up is written even when false, while instead is written only when set.
    w.boolean("set_up", mod.set_up);
    if (mod.instead) TRY_WRITE(w.string("instead", locale_code(*mod.instead)));
    for (const auto& [path, stamp] : mod.files) TRY_WRITE(write_stamp(w, {"mods", id, "files", path}, stamp));
  }
  if (const auto& v = marker.verified) {
    TRY_WRITE(w.header({"verified"}));
    TRY_WRITE(w.string("info_hash", v->info_hash));
    // An empty file map still gets its header, because read_verified needs a files table to be
    // present.
    if (v->files.empty()) TRY_WRITE(w.header({"verified", "files"}));
    for (const auto& [path, stamp] : v->files) TRY_WRITE(write_stamp(w, {"verified", "files", path}, stamp));
  }
  return w.take();
}

Result<void> update_client_marker(const std::filesystem::path& client,
                                  const std::function<void(ClientMarker&)>& change) {
  const std::filesystem::path file = marker_path(client);
  // The lock is taken before the load, so the read, the change and the write of two updates in
  // this process can't interleave.
  std::lock_guard lock(marker_lock());
  LoadedMarker loaded = load_marker(file);
  if (loaded.state == FileState::Unreadable) {
    // What the file held would be lost to this update: keep it for the user.
    std::filesystem::path broken = file;
    broken += ".broken";
    // When the rename fails, nothing has been changed yet; once it succeeds, `loaded.marker` is
    // still empty, so the change starts from a fresh marker.
    if (::rename(file.c_str(), broken.c_str()) != 0) {
      return std::unexpected(Error::io(broken, std::error_code(errno, std::system_category())));
    }
    TLOG_WARN(LOG, "Could not read the client marker {}; kept it as {} and started a new one", path_text(file),
              path_text(broken));
  }
  change(loaded.marker);
  if (loaded.marker.empty()) {
    // ENOENT is accepted, so a change that leaves the marker empty succeeds even when no file was
    // ever written.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
      return std::unexpected(Error::io(file, std::error_code(errno, std::system_category())));
    }
    return {};
  }
  auto text = serialize_client_marker(loaded.marker);
  if (!text) return std::unexpected(Error::config_write(Cause::of(text.error())));
  return write_atomically(file, *text);
}

std::optional<ModMarker> read_mod_marker(const std::filesystem::path& client, std::string_view mod_id) {
  {
    auto marker = read_client_marker(client);
    if (auto it = marker.mods.find(std::string(mod_id)); it != marker.mods.end()) return std::move(it->second);
  }
  const auto file = per_mod_marker_file(client, mod_id);
  if (!file) return std::nullopt;
  const auto bytes = read_regular_file(*file);
  if (!bytes) return std::nullopt;
  const auto table = parse_toml(*bytes);
  if (!table) return std::nullopt;
  // The per-mod file's top table is read as one mod record, by field name.
  auto mod = read_mod(Record{&*table, nullptr});
  if (!mod) return std::nullopt;

  const std::string id(mod_id);
  // The older file is removed only after the fold succeeds, and a failed removal is ignored. When
  // the fold fails, the file stays and is tried again on the next call, while the record is still
  // returned.
  const auto folded = update_client_marker(client, [&](ClientMarker& m) { m.mods.insert_or_assign(id, *mod); });
  if (folded) {
    std::error_code ignored;
    std::filesystem::remove(*file, ignored);
  } else {
    TLOG_DEBUG(LOG, "Could not fold {} into the client marker: {}", path_text(*file),
               core_error_display(folded.error()));
  }
  return mod;
}

}  // namespace tarnwick::core
