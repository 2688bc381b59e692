/*
 * Builds Error values and turns them into English text. Each named constructor starts from a
 * default Error of one kind through make and fills only the fields that kind uses, so the other
 * fields keep their defaults. core_error_display picks its text by kind and reads just those
 * fields. cause and as_cause turn an Error into a chain of Cause links: the first link's text is
 * that display, and its next link is the stored source, for the kinds that keep one.
 */
#include "core/error.h"

#include "core/text.h"

#include <fmt/format.h>

namespace tarnwick::core {

// The text is the system's message for the code; this link has no further cause.
Cause Cause::of(std::error_code ec) { return Cause{ec.message(), nullptr}; }

namespace {

// Every other field keeps its default: an empty path and text, Locale::enUS, format_version 0, no
// source and an empty error_code.
Error make(ErrorKind kind) {
  Error e;
  e.kind = kind;
  return e;
}

Error with_path(ErrorKind kind, std::filesystem::path p) {
  Error e = make(kind);
  e.path = std::move(p);
  return e;
}

Error with_text(ErrorKind kind, std::string t) {
  Error e = make(kind);
  e.text = std::move(t);
  return e;
}

Error with_source(ErrorKind kind, Cause c) {
  Error e = make(kind);
  e.source = std::move(c);
  return e;
}

Error with_version(ErrorKind kind, std::uint32_t v) {
  Error e = make(kind);
  e.format_version = v;
  return e;
}

Error with_locale(ErrorKind kind, Locale l) {
  Error e = make(kind);
  e.locale = l;
  return e;
}

}  // namespace

// Unlike the overload taking a message, this one keeps the error_code, so callers can still test
// for a code such as ENOENT after the failure has become an Error.
Error Error::io(std::filesystem::path p, std::error_code ec) {
  Error e = with_path(ErrorKind::Io, std::move(p));
  e.code = ec;
  e.source = Cause::of(ec);
  return e;
}
// code stays an empty error_code here; only the message survives, as the source's text.
Error Error::io(std::filesystem::path p, std::string message) {
  Error e = with_path(ErrorKind::Io, std::move(p));
  e.source = Cause::of(std::move(message));
  return e;
}
Error Error::not_a_client(std::filesystem::path f) { return with_path(ErrorKind::NotAClient, std::move(f)); }
Error Error::unknown_version(std::filesystem::path f) { return with_path(ErrorKind::UnknownVersion, std::move(f)); }
Error Error::no_headers(std::filesystem::path f) { return with_path(ErrorKind::NoHeaders, std::move(f)); }
Error Error::unsupported_version(Version v) {
  Error e = make(ErrorKind::UnsupportedVersion);
  e.version = v;
  return e;
}
Error Error::unknown_archive() { return make(ErrorKind::UnknownArchive); }
Error Error::zip(Cause c) { return with_source(ErrorKind::Zip, std::move(c)); }
Error Error::seven_zip(Cause c) { return with_source(ErrorKind::SevenZip, std::move(c)); }
Error Error::rar(Cause c) { return with_source(ErrorKind::Rar, std::move(c)); }
Error Error::unsafe_entry(std::string entry) { return with_text(ErrorKind::UnsafeEntry, std::move(entry)); }
Error Error::no_addon() { return make(ErrorKind::NoAddon); }
Error Error::changed(std::vector<std::string> folders) {
  Error e = make(ErrorKind::Changed);
  e.names = std::move(folders);
  return e;
}
Error Error::in_addons(std::filesystem::path f) { return with_path(ErrorKind::InAddOns, std::move(f)); }
Error Error::checksum(std::string file) { return with_text(ErrorKind::Checksum, std::move(file)); }
Error Error::not_in_release(std::string file) { return with_text(ErrorKind::NotInRelease, std::move(file)); }
Error Error::undownloaded(std::string url) { return with_text(ErrorKind::Undownloaded, std::move(url)); }
Error Error::torrent(std::string reason) { return with_text(ErrorKind::Torrent, std::move(reason)); }
// Mpq uses both path (the archive) and text (the reason); the display joins them as "path:
// reason".
Error Error::mpq(std::filesystem::path archive, std::string reason) {
  Error e = with_path(ErrorKind::Mpq, std::move(archive));
  e.text = std::move(reason);
  return e;
}
Error Error::foreign(std::vector<std::string> files) {
  Error e = make(ErrorKind::Foreign);
  e.names = std::move(files);
  return e;
}
Error Error::no_language() { return make(ErrorKind::NoLanguage); }
Error Error::invalid_name(std::string name) { return with_text(ErrorKind::InvalidName, std::move(name)); }
Error Error::no_locale(Locale l) { return with_locale(ErrorKind::NoLocale, l); }
Error Error::played_locale(Locale l) { return with_locale(ErrorKind::PlayedLocale, l); }
Error Error::outside_wtf(std::filesystem::path p) { return with_path(ErrorKind::OutsideWtf, std::move(p)); }
Error Error::catalog(Cause c) { return with_source(ErrorKind::Catalog, std::move(c)); }
Error Error::catalog_version(std::uint32_t v) { return with_version(ErrorKind::CatalogVersion, v); }
Error Error::mods(std::string json_error) { return with_text(ErrorKind::Mods, std::move(json_error)); }
Error Error::mods_version(std::uint32_t v) { return with_version(ErrorKind::ModsVersion, v); }
Error Error::config_read(Cause c) { return with_source(ErrorKind::ConfigRead, std::move(c)); }
Error Error::config_write(Cause c) { return with_source(ErrorKind::ConfigWrite, std::move(c)); }
Error Error::not_an_export(std::filesystem::path p, std::string reason) {
  Error e = with_path(ErrorKind::NotAnExport, std::move(p));
  e.text = std::move(reason);
  return e;
}
Error Error::export_version(std::uint32_t v) { return with_version(ErrorKind::ExportVersion, v); }
// The problem goes into text and the setting's name into setting; the display shows them as
// "invalid <setting>: <problem>".
Error Error::launch(std::string setting, std::string problem) {
  Error e = with_text(ErrorKind::Launch, std::move(problem));
  e.setting = std::move(setting);
  return e;
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

// Escapes quotes, backslashes and control characters so that invisible bytes in a name show up in
// messages. Other bytes, including UTF-8 sequences, are copied unchanged.
std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
          // C1 control characters, U+0080 to U+009F.
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(name[i + 1]));
          ++i;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\"";
  return out;
}

// An empty list gives an empty string, and a single name comes out alone without a separator.
std::string join_names(const std::vector<std::string>& names) { return fmt::format("{}", fmt::join(names, ", ")); }

std::string core_error_display(const Error& e) {
  // Kinds that have no source, or an Error built without one, get an empty text here rather than a
  // failure.
  const auto source_text = [&] { return e.source ? e.source->text : std::string(); };
  switch (e.kind) {
    case ErrorKind::Io: return fmt::format("{}: {}", path_text(e.path), source_text());
    case ErrorKind::NotAClient: return fmt::format("no Wow.exe found in {}", path_text(e.path));
    case ErrorKind::UnknownVersion: return fmt::format("could not read the client version from {}", path_text(e.path));
    case ErrorKind::NoHeaders: return fmt::format("{} has no Windows program headers", path_text(e.path));
    case ErrorKind::UnsupportedVersion:
      return fmt::format("client version {} is not supported; only 3.3.5a is", version_text(e.version));
    case ErrorKind::UnknownArchive: return "unrecognized archive format";
    case ErrorKind::Zip: return fmt::format("zip: {}", source_text());
    case ErrorKind::SevenZip: return fmt::format("7z: {}", source_text());
    case ErrorKind::Rar: return fmt::format("rar: {}", source_text());
    case ErrorKind::UnsafeEntry: return fmt::format("archive entry escapes the extraction directory: {}", e.text);
    case ErrorKind::NoAddon: return "no addon in it: no folder holds a .toc file";
    case ErrorKind::Changed: return fmt::format("it has changed: it no longer holds {}", join_names(e.names));
    case ErrorKind::InAddOns: return fmt::format("{} is in Interface/AddOns already", path_text(e.path));
    case ErrorKind::Checksum: return fmt::format("{} isn't the file its release has", e.text);
    case ErrorKind::NotInRelease: return fmt::format("{} is missing from the download", e.text);
    case ErrorKind::Undownloaded: return fmt::format("{} wasn't downloaded", e.text);
    case ErrorKind::Torrent: return fmt::format("not a usable torrent: {}", e.text);
    case ErrorKind::Mpq: return fmt::format("{}: {}", path_text(e.path), e.text);
    // The verb agrees with the count: {"a.dll"} gives "a.dll in the client folder belongs to
    // something else", and {"a", "b"} gives "a, b in the client folder belong to something else".
    case ErrorKind::Foreign:
      return fmt::format("{} in the client folder {} to something else", join_names(e.names),
                         e.names.size() == 1 ? "belongs" : "belong");
    case ErrorKind::NoLanguage: return "the client has no language data in its Data folder";
    case ErrorKind::InvalidName: return fmt::format("invalid addon folder name: {}", quoted_name(e.text));
    case ErrorKind::NoLocale: return fmt::format("the client has no Data/{} folder", locale_code(e.locale));
    case ErrorKind::PlayedLocale:
      return fmt::format("the game plays in {}: switch it to another language first", locale_code(e.locale));
    case ErrorKind::OutsideWtf:
      return fmt::format("refusing to delete {}: not inside the installation's WTF folder", path_text(e.path));
    case ErrorKind::Catalog: return fmt::format("invalid catalog: {}", source_text());
    case ErrorKind::CatalogVersion:
      return fmt::format(
          "the catalog uses format version {}, which this version of the launcher does not support",
          e.format_version);
    case ErrorKind::Mods: return fmt::format("invalid list of mods: {}", e.text);
    case ErrorKind::ModsVersion:
      return fmt::format(
          "the list of mods uses format version {}, which this version of the launcher does not support",
          e.format_version);
    case ErrorKind::ConfigRead: return fmt::format("invalid config file: {}", source_text());
    case ErrorKind::ConfigWrite: return fmt::format("could not serialize config: {}", source_text());
    case ErrorKind::NotAnExport:
      return fmt::format("{} is not an export of the launcher: {}", path_text(e.path), e.text);
    case ErrorKind::ExportVersion:
      return fmt::format(
          "the export uses format version {}, which this version of the launcher does not support",
          e.format_version);
    case ErrorKind::Launch: return fmt::format("invalid {}: {}", e.setting, e.text);
  }
  // Reached only when kind holds a value outside the listed enumerators.
  return {};
}

// The answer depends on the kind, not on whether source is set: a source stored on any other kind
// is not reported as a cause.
std::optional<Cause> cause(const Error& e) {
  switch (e.kind) {
    case ErrorKind::Io:
    case ErrorKind::Zip:
    case ErrorKind::SevenZip:
    case ErrorKind::Rar:
    case ErrorKind::Catalog:
    case ErrorKind::ConfigRead:
    case ErrorKind::ConfigWrite: return e.source;
    default: return std::nullopt;
  }
}

// For an Io error the first link's text already contains the source's text, and the source then
// follows as its own link. The source is copied into a new shared node, so the chain does not
// point back into the Error.
Cause as_cause(const Error& e) {
  Cause c{core_error_display(e), nullptr};
  if (auto next = cause(e)) c.next = std::make_shared<const Cause>(std::move(*next));
  return c;
}

}  // namespace tarnwick::core
