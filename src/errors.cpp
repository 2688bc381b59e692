/*
 * Turns core errors into text for the user. error_message maps each ErrorKind to a message id and
 * the named arguments that message needs, and error_text renders that in the current language.
 * error_chain_text appends the chain of causes after it. push_error_toast keeps the short toast
 * list, and picker_error_text and format_size cover file-picker failures and byte counts.
 */
#include "src/errors.h"

#include <cstdio>

#include "platform/log.h"

namespace tarnwick {

using core::Error;
using core::ErrorKind;

// s wraps text and n wraps numbers; src is the first cause's text, or empty when there is none;
// path is e.path as text. A kind the switch does not handle falls through to an ErrorMessage with
// an empty id.
ErrorMessage error_message(const Error& e) {
  const auto s = [](std::string v) { return MessageValue(std::move(v)); };
  const auto n = [](double v) { return MessageValue(v); };
  const auto src = [&] { return e.source ? e.source->text : std::string(); };
  const auto path = [&] { return s(core::path_text(e.path)); };
  switch (e.kind) {
    case ErrorKind::Io: return {"error-io", {{"path", path()}, {"error", s(src())}}};
    case ErrorKind::NotAClient: return {"error-not-a-client", {{"path", path()}}};
    case ErrorKind::UnknownVersion: return {"error-unknown-version", {{"path", path()}}};
    case ErrorKind::NoHeaders: return {"error-no-headers", {{"path", path()}}};
    case ErrorKind::UnsupportedVersion:
      return {"error-unsupported-version", {{"version", s(core::version_text(e.version))}}};
    case ErrorKind::UnknownArchive: return {"error-unknown-archive", {}};
    case ErrorKind::Zip: return {"error-zip", {{"error", s(src())}}};
    case ErrorKind::SevenZip: return {"error-seven-zip", {{"error", s(src())}}};
    case ErrorKind::Rar: return {"error-rar", {{"error", s(src())}}};
    case ErrorKind::UnsafeEntry: return {"error-unsafe-entry", {{"entry", s(e.text)}}};
    case ErrorKind::NoAddon: return {"error-no-addon", {}};
    case ErrorKind::Changed: return {"error-changed", {{"folders", s(core::join_names(e.names))}}};
    case ErrorKind::InAddOns: return {"error-in-addons", {{"path", path()}}};
    case ErrorKind::Checksum: return {"error-checksum", {{"file", s(e.text)}}};
    case ErrorKind::NotInRelease: return {"error-not-in-release", {{"file", s(e.text)}}};
    case ErrorKind::Undownloaded: return {"error-undownloaded", {{"url", s(e.text)}}};
    case ErrorKind::Torrent: return {"error-torrent", {{"reason", s(e.text)}}};
    case ErrorKind::Mpq: return {"error-mpq", {{"archive", path()}, {"reason", s(e.text)}}};
    case ErrorKind::Foreign:
      // Foreign passes the number of names as a numeric count beside the joined names.
      return {"error-foreign",
              {{"count", n(static_cast<double>(e.names.size()))}, {"files", s(core::join_names(e.names))}}};
    case ErrorKind::NoLanguage: return {"error-no-language", {}};
    case ErrorKind::InvalidName: return {"error-invalid-name", {{"name", s(e.text)}}};
    case ErrorKind::NoLocale: return {"error-no-locale", {{"locale", s(std::string(core::locale_code(e.locale)))}}};
    case ErrorKind::PlayedLocale:
      return {"error-played-locale", {{"locale", s(std::string(core::locale_code(e.locale)))}}};
    case ErrorKind::OutsideWtf: return {"error-outside-wtf", {{"path", path()}}};
    case ErrorKind::Catalog: return {"error-catalog", {{"error", s(src())}}};
    case ErrorKind::CatalogVersion: return {"error-catalog-version", {{"version", n(e.format_version)}}};
    case ErrorKind::Mods: return {"error-mods", {{"error", s(e.text)}}};
    case ErrorKind::ModsVersion: return {"error-mods-version", {{"version", n(e.format_version)}}};
    case ErrorKind::ConfigRead: return {"error-config-read", {{"error", s(src())}}};
    case ErrorKind::ConfigWrite: return {"error-config-write", {{"error", s(src())}}};
    case ErrorKind::NotAnExport: return {"error-not-an-export", {{"path", path()}, {"reason", s(e.text)}}};
    case ErrorKind::ExportVersion: return {"error-export-version", {{"version", n(e.format_version)}}};
    case ErrorKind::Launch: return {"error-launch", {{"setting", s(e.setting)}, {"problem", s(e.text)}}};
  }
  return {};
}

// Messages without arguments go through message_text instead of message_text_with.
std::string error_text(const Error& error) {
  auto m = error_message(error);
  return m.args.empty() ? message_text(m.id) : message_text_with(m.id, m.args);
}

namespace {

// Walks the causes from next. A cause with empty text, or whose text already appears anywhere in
// the text built so far, is skipped, so wrapped errors do not repeat themselves. For example,
// "Could not read x" with causes "denied" and "denied" becomes "Could not read x: denied".
std::string append_causes(std::string text, const core::Cause* next) {
  for (; next; next = next->next.get()) {
    if (next->text.empty() || text.find(next->text) != std::string::npos) continue;
    text += ": ";
    text += next->text;
  }
  return text;
}

}  // namespace

std::string error_chain_text(const Error& error) {
  auto c = core::cause(error);
  return append_causes(error_text(error), c ? &*c : nullptr);
}

// Starts from the cause's own text and appends its successors.
std::string error_chain_text(const core::Cause& error) { return append_causes(error.text, error.next.get()); }

// Every message is logged, even a duplicate. A message equal to one already listed is then
// dropped. At MAX_TOASTS the oldest is erased first, so with 5 toasts a new distinct one leaves 5,
// the first one gone.
void push_error_toast(Toasts& toasts, std::string message) {
  TLOG_WARN("tarnwick::errors", "{}", message);
  for (const auto& t : toasts) {
    if (t == message) return;
  }
  if (toasts.size() >= MAX_TOASTS) toasts.erase(toasts.begin());
  toasts.push_back(std::move(message));
}

std::string picker_error_text(const platform::PickError& error) {
  if (error.kind == platform::PickError::Kind::NoChooser) return message_text("setup-no-picker");
  return error.text;
}

std::string format_size(std::uint64_t bytes) {
  constexpr std::uint64_t MiB = 1024ull * 1024;
  constexpr std::uint64_t GiB = MiB * 1024;
  // Below 1 MiB the count rounds up to whole KB: 0 gives "0 KB", 1 gives "1 KB", and 1025 gives "2
  // KB".
  if (bytes < MiB) return fmt::format("{} KB", (bytes + 1023) / 1024);
  // glibc's printf rounds the exact binary value, ties to even.
  char buf[64];
  // Larger sizes show one decimal in MB, or in GB from 1 GiB up; for example, 1572864 bytes gives
  // "1.5 MB".
  if (bytes < GiB) std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / static_cast<double>(MiB));
  else std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(bytes) / static_cast<double>(GiB));
  return buf;
}

}  // namespace tarnwick
