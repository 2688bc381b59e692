#pragma once
// The core library's one error type. Each case carries what it concerns, has
// an English text for the log and maps to a window text in the application.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/client_version.h"
#include "core/locale.h"
#include "core/text.h"

namespace tarnwick::core {

// A lower-level failure (the operating system, an archive reader, the TOML or
// JSON reader ...): its own one-line text and, optionally, its own cause.
struct Cause {
  std::string text;
  std::shared_ptr<const Cause> next;

  static Cause of(std::string text) { return Cause{std::move(text), nullptr}; }
  static Cause of(std::error_code ec);
};

enum class ErrorKind : std::uint8_t {
  Io,
  NotAClient,
  UnknownVersion,
  NoHeaders,
  UnsupportedVersion,
  UnknownArchive,
  Zip,
  SevenZip,
  Rar,
  UnsafeEntry,
  NoAddon,
  Changed,
  InAddOns,
  Checksum,
  NotInRelease,
  Undownloaded,
  Torrent,
  Mpq,
  Foreign,
  NoLanguage,
  InvalidName,
  NoLocale,
  PlayedLocale,
  OutsideWtf,
  Catalog,
  CatalogVersion,
  Mods,
  ModsVersion,
  ConfigRead,
  ConfigWrite,
  NotAnExport,
  ExportVersion,
  Launch,
};

inline constexpr int ERROR_KIND_COUNT = 33;

struct Error {
  ErrorKind kind = ErrorKind::Io;
  // Io, NotAClient, UnknownVersion, NoHeaders, InAddOns, Mpq (the archive),
  // OutsideWtf, NotAnExport.
  std::filesystem::path path;
  // UnsafeEntry (entry), Checksum / NotInRelease (file), Undownloaded (url),
  // Torrent / Mpq / NotAnExport (reason), InvalidName (name), Launch (problem),
  // Mods (the JSON reader's text).
  std::string text;
  std::string setting;               // Launch
  std::vector<std::string> names;    // Changed, Foreign
  Version version;                   // UnsupportedVersion
  Locale locale = Locale::enUS;      // NoLocale, PlayedLocale
  std::uint32_t format_version = 0;  // CatalogVersion, ModsVersion, ExportVersion
  // The lower-level failure: Io (the I/O error), Zip, SevenZip, Rar, Catalog,
  // ConfigRead, ConfigWrite.
  std::optional<Cause> source;
  // The system's code of an Io failure, when it came from one.
  std::error_code code;

  static Error io(std::filesystem::path path, std::error_code ec);
  static Error io(std::filesystem::path path, std::string message);
  static Error not_a_client(std::filesystem::path folder);
  static Error unknown_version(std::filesystem::path file);
  static Error no_headers(std::filesystem::path file);
  static Error unsupported_version(Version v);
  static Error unknown_archive();
  static Error zip(Cause reader_error);
  static Error seven_zip(Cause reader_error);
  static Error rar(Cause reader_error);
  static Error unsafe_entry(std::string entry);
  static Error no_addon();
  static Error changed(std::vector<std::string> folders);
  static Error in_addons(std::filesystem::path folder);
  static Error checksum(std::string file);
  static Error not_in_release(std::string file);
  static Error undownloaded(std::string url);
  static Error torrent(std::string reason);
  static Error mpq(std::filesystem::path archive, std::string reason);
  static Error foreign(std::vector<std::string> files);
  static Error no_language();
  static Error invalid_name(std::string name);
  static Error no_locale(Locale l);
  static Error played_locale(Locale l);
  static Error outside_wtf(std::filesystem::path path);
  static Error catalog(Cause json_error);
  static Error catalog_version(std::uint32_t v);
  static Error mods(std::string json_error);
  static Error mods_version(std::uint32_t v);
  static Error config_read(Cause toml_error);
  static Error config_write(Cause toml_error);
  static Error not_an_export(std::filesystem::path path, std::string reason);
  static Error export_version(std::uint32_t v);
  static Error launch(std::string setting, std::string problem);
};

template <typename T>
using Result = std::expected<T, Error>;

// The English text, for the log and for other texts.
std::string core_error_display(const Error& error);
// The next link of the error's chain, when it has one.
std::optional<Cause> cause(const Error& error);
// An Error met as the cause of another failure: its English text, then its causes.
Cause as_cause(const Error& error);

// A path as text, with U+FFFD in place of bytes that are not UTF-8.
std::string path_text(const std::filesystem::path& path);
// A name as a quoted literal: "a\"b".
std::string quoted_name(std::string_view name);
// Names joined by ", ".
std::string join_names(const std::vector<std::string>& names);

}  // namespace tarnwick::core
