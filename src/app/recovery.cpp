/*
 * Recovers from a settings file that could not be read. Absolute folder paths are salvaged from
 * its text: from the installations and selected keys when the text parses as TOML, and from every
 * closed quoted string when it does not. They are kept in a RecoveryState together with the
 * trimmed error text. recovery_update then carries out the page's messages: opening the file or
 * its folder, reading it again, quitting or starting afresh.
 */
#include "src/app/recovery.h"

#include "core/regular_file.h"
#include "core/text.h"
#include "core/toml_read.h"
#include "src/app/open.h"

namespace tarnwick {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Absolute as Windows reads it, and `/…` for settings written here.
bool is_absolute_path_text(std::string_view text) {
  // For example, "/home/x" and "\\server\share" are absolute. "//" alone is rejected because the
  // check below needs more than two characters.
  if (text.starts_with('/') && !text.starts_with("//")) return true;
  // UNC (\\server\share), device (\\.\) and verbatim (\\?\) paths are always rooted.
  if (text.size() > 2 && is_separator(text[0]) && is_separator(text[1])) return true;
  // A drive letter needs a separator after its colon, so "C:\Games" counts as absolute and
  // "C:Games" does not.
  const bool letter = text.size() >= 3 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  return letter && text[1] == ':' && is_separator(text[2]);
}

void add_node(std::vector<std::filesystem::path>& folders, const toml::node* node) {
  if (!node) return;
  // A string adds one folder and an array adds each of its string elements. Other elements and
  // other kinds add nothing.
  if (auto s = node->value<std::string>()) return add_salvaged_folder(folders, *s);
  if (const auto* array = node->as_array()) {
    for (const auto& element : *array) {
      if (auto s = element.value<std::string>()) add_salvaged_folder(folders, *s);
    }
  }
}

// Every closed quoted string of a text that is no TOML, in order.
void scan_quoted_strings(std::vector<std::filesystem::path>& folders, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char quote = text[i++];
    // Characters outside quotes are skipped one at a time until a quote opens a string.
    if (quote != '"' && quote != '\'') continue;
    std::string value;
    bool closed = false;
    while (i < text.size()) {
      const char c = text[i++];
      if (c == quote) {
        closed = true;
        break;
      }
      if (c == '\n') break;  // cut by its line end: dropped, scanning goes on after it
      // Only double-quoted strings take escapes: \n and \t become control characters and any other
      // escaped character stands for itself. For example, "C:\\Games" gives C:\Games, while
      // single-quoted text is kept as written.
      if (c == '\\' && quote == '"' && i < text.size()) {
        const char next = text[i++];
        value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        continue;
      }
      value += c;
    }
    if (closed) add_salvaged_folder(folders, value);
  }
}
toolkit::Task<RecoveryMessage> report_failure(toolkit::Task<std::string> task) {
  return std::move(task).map([](std::string text) -> RecoveryMessage { return recovery_msg::OpenFailed{std::move(text)}; });
}
}  // namespace

void add_salvaged_folder(std::vector<std::filesystem::path>& folders, std::string_view candidate) {
  // Relative text is dropped. Duplicates are judged by compare_folders, so the spelling listed
  // first is the one kept.
  if (!is_absolute_path_text(candidate)) return;
  const std::filesystem::path path{std::string(candidate)};
  for (const auto& listed : folders) {
    if (compare_folders(listed, path) == 0) return;
  }
  folders.push_back(path);
}

std::vector<std::filesystem::path> salvage_folders_from_text(std::string_view text) {
  std::vector<std::filesystem::path> folders;
  // Text that is not valid UTF-8 yields no folders at all.
  if (!core::is_valid_utf8(text)) return folders;
  if (auto table = core::parse_toml(text)) {
    add_node(folders, table->get("installations"));
    add_node(folders, table->get("selected"));
  } else {
    scan_quoted_strings(folders, text);
  }
  return folders;
}

RecoveryState salvage_client_folders(const std::filesystem::path& path, const core::Error& error) {
  RecoveryState state;
  state.path = path;
  if (auto text = core::read_regular_file(path)) state.folders = salvage_folders_from_text(*text);
  std::string message = error_chain_text(error);
  // Trailing white space of any kind goes.
  while (!message.empty()) {
    std::size_t start = message.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(message[start]) & 0xC0) == 0x80) --start;
    const auto tail = std::string_view(message).substr(start);
    if (core::trim_space(tail).size() == tail.size()) break;
    message.resize(start);
  }
  state.error = std::move(message);
  return state;
}

RecoveryResult recovery_update(RecoveryState& state, RecoveryMessage message, Toasts& toasts) {
  RecoveryResult result;
  std::visit(
      [&](auto&& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, recovery_msg::ShowFolder>) {
          // A bare file name has no parent, so the file itself is opened instead.
          const auto parent = state.path.parent_path();
          result.task = report_failure(open_path_task(parent.empty() ? state.path : parent));
        } else if constexpr (std::is_same_v<T, recovery_msg::EditFile>) {
          result.task = report_failure(open_path_task(state.path));
        } else if constexpr (std::is_same_v<T, recovery_msg::OpenFailed>) {
          push_error_toast(toasts, std::move(m.text));
        } else if constexpr (std::is_same_v<T, recovery_msg::ReadAgain>) {
          auto config = read_settings(state.path);
          if (config) {
            result.outcome = recovery_outcome::Adopt{std::move(*config)};
          } else {
            // A second failure rebuilds the state from the new error and the file's current text,
            // and marks it retried.
            state = salvage_client_folders(state.path, config.error());
            state.retried = true;
          }
        } else if constexpr (std::is_same_v<T, recovery_msg::Quit>) {
          result.outcome = recovery_outcome::Quit{};
        } else {
          // Every message not handled above starts afresh.
          result.outcome = recovery_outcome::StartAfresh{};
        }
      },
      std::move(message));
  return result;
}

}  // namespace tarnwick
