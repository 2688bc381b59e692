#pragma once
// File and folder pickers: the desktop portal's file chooser over D-Bus when
// the session has one, else zenity, else kdialog. Each call blocks until the
// user answers: run it on the blocking pool, never on the GUI thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One filter of a file dialog: its name and the extensions it lets through ("torrent").
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct PickError {
  enum class Kind : std::uint8_t { NoChooser, Failed };
  Kind kind = Kind::Failed;
  std::string text;  // what went wrong, for Failed
  friend bool operator==(const PickError&, const PickError&) = default;
};

// The chosen path, none when the dialog was closed without a choice, or the error.
using Picked = std::expected<std::optional<std::filesystem::path>, PickError>;

// The one interface the program asks for paths through; tests give their own.
class FilePicker {
 public:
  virtual ~FilePicker() = default;
  virtual Picked folder(const std::string& title) = 0;
  virtual Picked open_file(const std::string& title, const FileFilter& filter) = 0;
  virtual Picked save_file(const std::string& title, const std::string& proposed_name, const FileFilter& filter) = 0;
};

// The desktop's picker: the portal first, then zenity, then kdialog (found on PATH).
std::shared_ptr<FilePicker> system_file_picker();

// The arguments each fallback tool is started with (for the tests and the log).
std::vector<std::string> zenity_arguments(const std::string& title, bool directory, bool save,
                                          const std::string& proposed_name, const FileFilter* filter);
std::vector<std::string> kdialog_arguments(const std::string& title, bool directory, bool save,
                                           const std::string& proposed_name, const FileFilter* filter);

// The path of a file:// address, percent-escapes decoded; none for any other address.
std::optional<std::filesystem::path> path_of_file_uri(const std::string& uri);

}  // namespace platform
