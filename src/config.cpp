/*
 * Reads and writes the launcher's TOML settings file, and gives the folder-keyed maps their
 * ordering. Reading opens the file, checks that it is UTF-8, parses it as TOML and maps the table
 * onto Config key by key; the first value of the wrong type or a missing required field fails the
 * whole read, and unknown keys are skipped. Writing lays Config out as text in a fixed order,
 * writes it to a temporary file beside the target and renames that over the target. SettingsSaves
 * runs one write at a time and lets a write that a later ticket has overtaken do nothing.
 */
#include "src/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>

#include "core/atomic_write.h"
#include "core/text.h"
#include "core/toml_read.h"
#include "core/toml_write.h"
#include "platform/folders.h"
#include "platform/fsync.h"

namespace tarnwick {

namespace fs = std::filesystem;
using core::Error;

// ---------------------------------------------------------------------------
// Folder comparison

namespace {

// Splits on both "/" and "\", drops empty and "." parts, and marks a leading separator with a "/"
// component. Example: "c:\Games\.\wow\" gives {"C:", "Games", "wow"}, and "/a//b" gives {"/", "a",
// "b"}. Running i up to s.size() lets the last part be taken without a trailing separator. ".." is
// kept as written.
std::vector<std::string> folder_components(const fs::path& p) {
  const std::string& s = p.native();
  std::vector<std::string> out;
  if (!s.empty() && (s[0] == '/' || s[0] == '\\')) out.emplace_back("/");
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '/' || s[i] == '\\') {
      std::string part = s.substr(start, i - start);
      start = i + 1;
      if (part.empty() || part == ".") continue;
      // A drive letter's case doesn't count.
      if (out.empty() && part.size() == 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]))) {
        part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
      }
      out.push_back(std::move(part));
    }
  }
  return out;
}

}  // namespace

// Orders paths by their components one by one, and a path that is a prefix of another comes first.
// Example: "/a" {"/","a"} against "/a/b" {"/","a","b"} gives -1. As a map key, "C:\x" and "c:/x/"
// are the same key.
int compare_folders(const fs::path& a, const fs::path& b) {
  const auto ca = folder_components(a);
  const auto cb = folder_components(b);
  for (std::size_t i = 0; i < ca.size() && i < cb.size(); ++i) {
    if (const int c = ca[i].compare(cb[i]); c != 0) return c < 0 ? -1 : 1;
  }
  if (ca.size() == cb.size()) return 0;
  return ca.size() < cb.size() ? -1 : 1;
}

// The lookup goes through FolderLess, so any spelling of the folder finds its entry. A folder with
// no entry gets a Launch whose strings are all empty.
Launch launch_settings_for(const std::map<fs::path, Launch, FolderLess>& launch, const fs::path& folder) {
  auto it = launch.find(folder);
  return it == launch.end() ? Launch{} : it->second;
}

fs::path settings_path() {
  // An empty TARNWICK_CONFIG counts as unset.
  if (const char* p = std::getenv("TARNWICK_CONFIG"); p && *p) return p;
  return platform::roaming_dir() / "tarnwick" / "config.toml";
}

fs::path settings_temp_path(const fs::path& path) {
  fs::path temp = path;
  // "config.toml" becomes "config.toml.partial", and "config" with no extension becomes
  // "config.toml.partial" too.
  temp.replace_extension("toml.partial");
  return temp;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

struct MapError {
  std::string text;
};

template <typename T>
using Mapped = std::expected<T, MapError>;

std::unexpected<MapError> fail(std::string text) { return std::unexpected(MapError{std::move(text)}); }

Mapped<std::string> as_string(const toml::node& node, std::string_view expected = "a string") {
  if (auto v = node.value<std::string>(); v && node.is_string()) return *v;
  return fail(core::toml_invalid_type(node, expected));
}

Mapped<fs::path> as_path(const toml::node& node) {
  auto s = as_string(node, "path string");
  if (!s) return std::unexpected(s.error());
  return fs::path(*s);
}

Mapped<bool> as_bool(const toml::node& node) {
  if (node.is_boolean()) return *node.value<bool>();
  return fail(core::toml_invalid_type(node, "a boolean"));
}

Mapped<const toml::table*> as_table(const toml::node& node, std::string_view expected) {
  if (const auto* t = node.as_table()) return t;
  return fail(core::toml_invalid_type(node, expected));
}

Mapped<const toml::array*> as_array(const toml::node& node) {
  if (const auto* a = node.as_array()) return a;
  return fail(core::toml_invalid_type(node, "a sequence"));
}

// Declares var##_result and var in the enclosing scope, so each name can be used once per block.
// On failure it returns the MapError from the calling function.
#define TRY_MAP(var, expr)                          \
  auto var##_result = (expr);                       \
  if (!var##_result) return std::unexpected(var##_result.error()); \
  auto var = std::move(*var##_result)

// Unknown keys are ignored and missing keys leave empty strings. A known key with a non-string
// value fails the whole config.
Mapped<Launch> map_launch(const toml::node& node) {
  TRY_MAP(table, as_table(node, "struct Launch"));
  Launch launch;
  for (const auto& [key, value] : *table) {
    std::string* field = nullptr;
    if (key.str() == "env") field = &launch.env;
    else if (key.str() == "command") field = &launch.command;
    else if (key.str() == "companion") field = &launch.companion;
    if (!field) continue;
    TRY_MAP(text, as_string(value));
    *field = std::move(text);
  }
  return launch;
}

// name, info_hash, source and folder are required. languages and made are optional.
Mapped<ClientTorrent> map_torrent(const toml::node& node) {
  TRY_MAP(table, as_table(node, "struct ClientTorrent"));
  ClientTorrent t;
  bool has_name = false, has_hash = false, has_source = false, has_folder = false;
  for (const auto& [key, value] : *table) {
    const auto k = key.str();
    if (k == "name" || k == "info_hash" || k == "source") {
      TRY_MAP(text, as_string(value));
      if (k == "name") t.name = std::move(text), has_name = true;
      else if (k == "info_hash") t.info_hash = std::move(text), has_hash = true;
      else t.source = std::move(text), has_source = true;
    } else if (k == "folder") {
      TRY_MAP(folder, as_path(value));
      t.folder = std::move(folder);
      has_folder = true;
    } else if (k == "languages") {
      TRY_MAP(list, as_array(value));
      for (const auto& item : *list) {
        // A non-string item fails the read, but a string that is no locale is only dropped.
        TRY_MAP(code, as_string(item));
        // A text that names no locale is dropped.
        if (auto locale = core::parse_locale(code)) t.languages.push_back(*locale);
      }
    } else if (k == "made") {
      TRY_MAP(made, as_bool(value));
      t.made = made;
    }
  }
  // Reports only the first missing field, checked in the order name, info_hash, source, folder.
  for (auto [present, name] : {std::pair{has_name, "name"}, std::pair{has_hash, "info_hash"},
                               std::pair{has_source, "source"}, std::pair{has_folder, "folder"}}) {
    if (!present) return fail(core::toml_missing_field(*table, name));
  }
  return t;
}

// Unknown top-level keys are skipped. Two launch or torrents keys that spell the same folder
// differently fall on one FolderLess key, so insert_or_assign keeps just one of them.
Mapped<Config> map_config(const toml::table& root) {
  Config config;
  for (const auto& [key, value] : root) {
    const auto k = key.str();
    if (k == "installations") {
      TRY_MAP(list, as_array(value));
      for (const auto& item : *list) {
        TRY_MAP(p, as_path(item));
        config.installations.push_back(std::move(p));
      }
    } else if (k == "selected") {
      TRY_MAP(p, as_path(value));
      config.selected = std::move(p);
    } else if (k == "github_cli" || k == "discord" || k == "minimize") {
      TRY_MAP(b, as_bool(value));
      (k == "github_cli" ? config.github_cli : k == "discord" ? config.discord : config.minimize) = b;
    } else if (k == "language") {
      TRY_MAP(s, as_string(value));
      config.language = std::move(s);
    } else if (k == "launch") {
      TRY_MAP(table, as_table(value, "a map"));
      for (const auto& [folder, entry] : *table) {
        TRY_MAP(launch, map_launch(entry));
        config.launch.insert_or_assign(fs::path(std::string(folder.str())), std::move(launch));
      }
    } else if (k == "sources") {
      TRY_MAP(table, as_table(value, "a map"));
      for (const auto& [addon, source] : *table) {
        TRY_MAP(id, as_string(source));
        config.sources.insert_or_assign(std::string(addon.str()), std::move(id));
      }
    } else if (k == "torrents") {
      TRY_MAP(table, as_table(value, "a map"));
      for (const auto& [folder, entry] : *table) {
        TRY_MAP(torrent, map_torrent(entry));
        config.torrents.insert_or_assign(fs::path(std::string(folder.str())), std::move(torrent));
      }
    } else if (k == "downloads") {
      TRY_MAP(list, as_array(value));
      for (const auto& item : *list) {
        TRY_MAP(torrent, map_torrent(item));
        config.downloads.push_back(std::move(torrent));
      }
    }
  }
  return config;
}

#undef TRY_MAP

}  // namespace

core::Result<Config> parse_settings(std::string_view text) {
  auto table = core::parse_toml(text);
  // TOML errors and mapping errors both come back as ConfigRead.
  if (!table) return std::unexpected(Error::config_read(core::Cause::of(table.error())));
  auto config = map_config(*table);
  if (!config) return std::unexpected(Error::config_read(core::Cause::of(config.error().text)));
  return std::move(*config);
}

core::Result<Config> read_settings(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file gives the defaults, so a first run starts without a settings file.
    if (errno == ENOENT) return Config{};
    return std::unexpected(Error::io(path, std::error_code(errno, std::system_category())));
  }
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is retried and not reported as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::error_code ec(errno, std::system_category());
      ::close(fd);
      return std::unexpected(Error::io(path, ec));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Checked before parsing, so text that is not UTF-8 is an Io error and not a ConfigRead error.
  if (!core::is_valid_utf8(text)) {
    return std::unexpected(Error::io(path, std::string("stream did not contain valid UTF-8")));
  }
  return parse_settings(text);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

struct InvalidPath {};

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A key stays bare only when it is non-empty and made only of ASCII letters, digits, "-" and "_".
// Otherwise it is quoted, which keeps a dot inside a folder from splitting a [launch.<key>]
// header. Example: C:\Games becomes 'C:\Games' as a literal key. /home/x has no backslash, so it
// goes to core::toml_string.
std::string key_text(std::string_view key) {
  bool bare = !key.empty();
  bool backslash_or_quote = false, apostrophe = false, control = false;
  for (unsigned char c : key) {
    if (!(std::isalnum(c) || c == '-' || c == '_') || c >= 0x80) bare = false;
    if (c == '\\' || c == '"') backslash_or_quote = true;
    if (c == '\'') apostrophe = true;
    if (is_control(c)) control = true;
  }
  if (bare) return std::string(key);
  if (backslash_or_quote && !apostrophe && !control) return fmt::format("'{}'", key);
  return core::toml_string(key);
}

// Uses plain double quotes when there is nothing to escape. It uses single-quoted literal text
// when the value has a quote or backslash but no apostrophe and no control character. Every other
// value goes to core::toml_string. Example: it's stays in double quotes, but C:\it's needs
// toml_string.
std::string string_text(std::string_view s) {
  bool needs_literal = false, apostrophe = false, control = false;
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') needs_literal = true;
    if (c == '\'') apostrophe = true;
    if (is_control(c)) control = true;  // line breaks are control characters too
  }
  if (!needs_literal && !control) return fmt::format("\"{}\"", s);
  if (!apostrophe && !control) return fmt::format("'{}'", s);
  return core::toml_string(s);
}

const std::string& path_string(const fs::path& p) {
  // Thrown and not returned, so layout needs no error path; settings_text catches it.
  if (!core::is_valid_utf8(p.native())) throw InvalidPath{};
  return p.native();
}

// Items come already quoted. An empty list gives "[]", a single item stays on one line, and more
// items get one line each with a trailing comma, which TOML accepts.
void list_lines(std::string& out, std::string_view key, const std::vector<std::string>& items) {
  out += fmt::format("{} = ", key);
  if (items.empty()) {
    out += "[]\n";
  } else if (items.size() == 1) {
    out += fmt::format("[{}]\n", items[0]);
  } else {
    out += "[\n";
    for (const auto& item : items) out += fmt::format("    {},\n", item);
    out += "]\n";
  }
}

// The four fields that map_torrent requires are always written. languages is written only when
// non-empty, and made only when true.
void torrent_lines(std::string& out, const ClientTorrent& t) {
  out += fmt::format("name = {}\n", string_text(t.name));
  out += fmt::format("info_hash = {}\n", string_text(t.info_hash));
  out += fmt::format("source = {}\n", string_text(t.source));
  out += fmt::format("folder = {}\n", string_text(path_string(t.folder)));
  if (!t.languages.empty()) {
    std::vector<std::string> codes;
    for (auto l : t.languages) codes.push_back(fmt::format("\"{}\"", core::locale_code(l)));
    list_lines(out, "languages", codes);
  }
  if (t.made) out += "made = true\n";
}

// All top-level keys must come before the first table header. Once [launch.x] has opened, any
// later key would belong to that table. Booleans are written only when true and optionals only
// when set. A Launch with all fields empty still gets its header, so its entry is read back.
std::string layout(const Config& c) {
  std::string out;
  std::vector<std::string> folders;
  for (const auto& f : c.installations) folders.push_back(string_text(path_string(f)));
  list_lines(out, "installations", folders);
  if (c.selected) out += fmt::format("selected = {}\n", string_text(path_string(*c.selected)));
  if (c.github_cli) out += "github_cli = true\n";
  if (c.discord) out += "discord = true\n";
  if (c.minimize) out += "minimize = true\n";
  if (c.language) out += fmt::format("language = {}\n", string_text(*c.language));
  for (const auto& [folder, launch] : c.launch) {
    out += fmt::format("\n[launch.{}]\n", key_text(path_string(folder)));
    if (!launch.env.empty()) out += fmt::format("env = {}\n", string_text(launch.env));
    if (!launch.command.empty()) out += fmt::format("command = {}\n", string_text(launch.command));
    if (!launch.companion.empty()) out += fmt::format("companion = {}\n", string_text(launch.companion));
  }
  if (!c.sources.empty()) {
    out += "\n[sources]\n";
    for (const auto& [addon, source] : c.sources) out += fmt::format("{} = {}\n", key_text(addon), string_text(source));
  }
  for (const auto& [folder, torrent] : c.torrents) {
    out += fmt::format("\n[torrents.{}]\n", key_text(path_string(folder)));
    torrent_lines(out, torrent);
  }
  for (const auto& torrent : c.downloads) {
    out += "\n[[downloads]]\n";
    torrent_lines(out, torrent);
  }
  return out;
}

}  // namespace

// Builds the whole text before anything is written, so a path that is not UTF-8 fails as
// ConfigWrite and leaves the existing file untouched.
core::Result<std::string> settings_text(const Config& config) {
  try {
    return layout(config);
  } catch (const InvalidPath&) {
    return std::unexpected(Error::config_write(core::Cause::of("path contains invalid UTF-8 characters")));
  }
}

core::Result<void> write_settings(const fs::path& path, const Config& config) {
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(Error::io(path.parent_path(), ec));
  }
  auto text = settings_text(config);
  if (!text) return std::unexpected(text.error());
  const auto temp = settings_temp_path(path);
  // The settings file is replaced only by the rename, after the temporary holds the whole text. A
  // failed write leaves the old file as it was.
  if (auto r = core::write_and_flush(temp, *text); !r) return r;
  return core::rename_and_flush(temp, path);
}

// Example: tickets 1 and 2 are taken, then write(1) runs. Since 1 < 2, it succeeds without
// writing, and write(2) writes the newer Config. The mutex keeps two writes from sharing the
// temporary file at the same moment.
core::Result<void> SettingsSaves::write(std::uint64_t ticket, const fs::path& path, const Config& config) {
  std::lock_guard lock(mutex_);
  // A later save is on its way with newer settings: it writes instead.
  if (ticket < issued_.load()) return {};
  return write_settings(path, config);
}

}  // namespace tarnwick
