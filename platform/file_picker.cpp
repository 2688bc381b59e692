/*
 * Asks the desktop for a folder, a file to open or a name to save under. pick tries the file
 * chooser portal over a private session-bus connection, then zenity, then kdialog, each run
 * through run_captured. The first chooser that answers decides, whether with a path, with no
 * choice or with a failure; only a chooser that can't be reached moves the request on to the next.
 * The portal sends OpenFile or SaveFile with a handle token and then waits for the Response signal
 * on the request's object path. It takes the first address in the results and turns it into a
 * local path with path_of_file_uri.
 */
#include "platform/file_picker.h"

#include <dbus/dbus.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/captured.h"
#include "platform/log.h"
#include "platform/process.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Target name under which this file's debug lines are logged.
constexpr const char* LOG = "platform::file_picker";
// A person may take long to choose; the tools are ended only after a day.
constexpr std::chrono::milliseconds TOOL_LIMIT = std::chrono::hours(24);

// One dialog request. filter is borrowed and null for none; proposed_name is used only when save
// is set.
struct Request {
  std::string title;
  bool directory = false;
  bool save = false;
  std::string proposed_name;
  const FileFilter* filter = nullptr;
};

// --- The desktop portal -------------------------------------------------------

struct Connection {
  // A private connection must be closed before its last reference is dropped, so the destructor
  // does both.
  DBusConnection* c = nullptr;
  ~Connection() {
    if (c) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
    }
  }
};

// Drops the message's reference when it goes out of scope, on every return path.
struct Message {
  DBusMessage* m = nullptr;
  ~Message() {
    if (m) dbus_message_unref(m);
  }
};

// Adds one a{sv} entry holding a single basic value. value points at the value itself, so for a
// string it points at the char pointer.
void append_entry(DBusMessageIter* dict, const char* key, int type, const char* signature, const void* value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// filters: a(sa(us)), each pattern a glob (0) such as "*.torrent".
void append_filters(DBusMessageIter* dict, const FileFilter& filter) {
  // Builds one "filters" entry with a single filter: its name and one glob pattern per extension,
  // e.g. "torrent" becomes (0, "*.torrent"). Containers are closed innermost first.
  DBusMessageIter entry, variant, filters, one, patterns, pattern;
  const char* key = "filters";
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
  dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &one);
  const char* name = filter.name.c_str();
  dbus_message_iter_append_basic(&one, DBUS_TYPE_STRING, &name);
  dbus_message_iter_open_container(&one, DBUS_TYPE_ARRAY, "(us)", &patterns);
  for (const auto& ext : filter.extensions) {
    const std::string glob = "*." + ext;
    const char* text = glob.c_str();
    const dbus_uint32_t kind = 0;
    dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
    dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
    dbus_message_iter_append_basic(&pattern, DBUS_TYPE_STRING, &text);
    dbus_message_iter_close_container(&patterns, &pattern);
  }
  dbus_message_iter_close_container(&one, &patterns);
  dbus_message_iter_close_container(&filters, &one);
  dbus_message_iter_close_container(&variant, &filters);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// The rule narrows signals to this one request path. The error argument is null, so a failed match
// is not reported.
void add_response_match(DBusConnection* c, const std::string& path) {
  const std::string rule = "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" + path + "'";
  dbus_bus_add_match(c, rule.c_str(), nullptr);
}

// The first address of the answer's "uris", if it has one.
std::optional<std::string> first_uri(DBusMessageIter* results) {
  // results must be an a{sv}. Entries are walked until the "uris" key, and only its first string
  // is returned; a wrong type or an empty array gives none.
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return std::nullopt;
  DBusMessageIter dict;
  dbus_message_iter_recurse(results, &dict);
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
    DBusMessageIter entry, variant;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    if (std::string_view(key) != "uris") continue;
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) return std::nullopt;
    DBusMessageIter uris;
    dbus_message_iter_recurse(&variant, &uris);
    if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) return std::nullopt;
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&uris, &uri);
    return std::string(uri);
  }
  return std::nullopt;
}

// The portal's answer; none when there is no session bus or no portal that takes the call.
std::optional<Picked> ask_portal(const Request& request) {
  DBusError error;
  dbus_error_init(&error);
  // A private connection, so closing it here touches no shared bus connection.
  Connection bus{dbus_bus_get_private(DBUS_BUS_SESSION, &error)};
  if (!bus.c) {
    TLOG_DEBUG(LOG, "No session bus: {}", error.message ? error.message : "");
    dbus_error_free(&error);
    return std::nullopt;
  }
  // Without this, a dropped bus would end the whole program.
  dbus_connection_set_exit_on_disconnect(bus.c, false);
  static std::atomic<unsigned> serial{0};
  // The counter gives each call within the process its own token, and so its own request path.
  const std::string token = "tarnwick" + std::to_string(++serial);
  // The request path is predicted from the unique name: ":1.42" becomes "1_42", giving
  // ".../request/1_42/" followed by the token.
  std::string sender = dbus_bus_get_unique_name(bus.c) + 1;  // without the leading ':'
  for (char& ch : sender) {
    if (ch == '.') ch = '_';
  }
  std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
  // The match is added before the call so that a Response sent right after the reply is not
  // missed.
  add_response_match(bus.c, handle);

  // Folders use OpenFile with the "directory" option.
  Message call{dbus_message_new_method_call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                            "org.freedesktop.portal.FileChooser", request.save ? "SaveFile" : "OpenFile")};
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(call.m, &args);
  // An empty parent window identifier.
  const char* parent = "";
  const char* title = request.title.c_str();
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  const char* token_text = token.c_str();
  append_entry(&dict, "handle_token", DBUS_TYPE_STRING, "s", &token_text);
  const dbus_bool_t yes = TRUE;
  append_entry(&dict, "modal", DBUS_TYPE_BOOLEAN, "b", &yes);
  if (request.directory) append_entry(&dict, "directory", DBUS_TYPE_BOOLEAN, "b", &yes);
  const char* name = request.proposed_name.c_str();
  if (request.save && !request.proposed_name.empty()) append_entry(&dict, "current_name", DBUS_TYPE_STRING, "s", &name);
  if (request.filter) append_filters(&dict, *request.filter);
  dbus_message_iter_close_container(&args, &dict);

  // Blocks until the reply, which carries the request object path that is actually used.
  Message reply{dbus_connection_send_with_reply_and_block(bus.c, call.m, DBUS_TIMEOUT_USE_DEFAULT, &error)};
  if (!reply.m) {
    TLOG_DEBUG(LOG, "The portal did not take the call: {}", error.message ? error.message : "");
    dbus_error_free(&error);
    return std::nullopt;
  }
  const char* returned = nullptr;
  // When the returned path differs from the predicted one, it replaces it for matching and gets
  // its own match rule.
  if (dbus_message_get_args(reply.m, &error, DBUS_TYPE_OBJECT_PATH, &returned, DBUS_TYPE_INVALID) && handle != returned) {
    handle = returned;
    add_response_match(bus.c, handle);
  }
  dbus_error_free(&error);

  // The answer may have come in with the call's reply already: look at what
  // is queued before waiting for more.
  do {
    // Each popped message is wrapped so that it is released, including the ones skipped as not
    // this request's Response. read_write with -1 blocks until there is traffic.
    while (DBusMessage* raw = dbus_connection_pop_message(bus.c)) {
      Message signal{raw};
      if (!dbus_message_is_signal(raw, "org.freedesktop.portal.Request", "Response")) continue;
      const char* path = dbus_message_get_path(raw);
      if (!path || handle != path) continue;
      DBusMessageIter it;
      // An answer without a uint32 code keeps 2 and is treated as a failure.
      dbus_uint32_t response = 2;
      if (dbus_message_iter_init(raw, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
        dbus_message_iter_get_basic(&it, &response);
        dbus_message_iter_next(&it);
      }
      // Code 1 means closed without a choice; any other non-zero code is a failure, and 0 goes on
      // to read the results.
      if (response == 1) return Picked(std::nullopt);
      if (response != 0) return Picked(std::unexpected(PickError{PickError::Kind::Failed, "the file chooser failed"}));
      const auto uri = first_uri(&it);
      // Success with no "uris" counts as no choice.
      if (!uri) return Picked(std::nullopt);
      const auto chosen = path_of_file_uri(*uri);
      if (!chosen) return Picked(std::unexpected(PickError{PickError::Kind::Failed, "not a local file: " + *uri}));
      return Picked(*chosen);
    }
  } while (dbus_connection_read_write(bus.c, -1));
  // Reached only when read_write reports that the connection is gone.
  return Picked(std::unexpected(PickError{PickError::Kind::Failed, "the session bus closed"}));
}

// --- zenity and kdialog -----------------------------------------------------------

// The tool's answer; none when the tool isn't there.
std::optional<Picked> ask_tool(std::vector<std::string> argv) {
  auto run = run_captured(argv, TOOL_LIMIT);
  if (!run) {
    // Only a missing program lets pick fall through to the next tool; any other start error is
    // returned as a failure.
    if (run.error() == std::errc::no_such_file_or_directory) return std::nullopt;
    return Picked(std::unexpected(PickError{PickError::Kind::Failed, run.error().message()}));
  }
  const int code = exit_code_of(run->wait_status);
  // Exit status 1 is taken as the dialog closed without a choice.
  if (code == 1) return Picked(std::nullopt);
  if (code != 0) {
    // The reason is the first line of standard error, or else e.g. "zenity ended with status 5".
    std::string why = run->err.substr(0, run->err.find('\n'));
    if (why.empty()) why = argv[0] + " ended with status " + std::to_string(code);
    return Picked(std::unexpected(PickError{PickError::Kind::Failed, std::move(why)}));
  }
  std::string out = std::move(run->out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // Trailing newlines are trimmed; output that is then empty counts as no choice.
  if (out.empty()) return Picked(std::nullopt);
  return Picked(fs::path(out));
}

Picked pick(const Request& request) {
  // The portal comes first; a tool is tried only when the step before it gave no answer at all.
  if (auto answer = ask_portal(request)) return std::move(*answer);
  const FileFilter* f = request.filter;
  if (auto answer = ask_tool(zenity_arguments(request.title, request.directory, request.save, request.proposed_name, f))) {
    return std::move(*answer);
  }
  if (auto answer =
          ask_tool(kdialog_arguments(request.title, request.directory, request.save, request.proposed_name, f))) {
    return std::move(*answer);
  }
  // Reached when no portal, zenity or kdialog could be reached.
  return std::unexpected(PickError{PickError::Kind::NoChooser, {}});
}

class SystemFilePicker final : public FilePicker {
 public:
  // Each call maps to a Request; folders carry no filter and open calls no proposed name.
  Picked folder(const std::string& title) override { return pick({title, true, false, {}, nullptr}); }
  Picked open_file(const std::string& title, const FileFilter& filter) override {
    return pick({title, false, false, {}, &filter});
  }
  Picked save_file(const std::string& title, const std::string& proposed_name, const FileFilter& filter) override {
    return pick({title, false, true, proposed_name, &filter});
  }
};

// Joins the extensions with spaces, e.g. {"torrent", "txt"} gives "*.torrent *.txt"; an empty list
// gives "".
std::string globs(const FileFilter& filter) {
  std::string out;
  for (const auto& ext : filter.extensions) {
    if (!out.empty()) out += ' ';
    out += "*." + ext;
  }
  return out;
}

// The value of one hex digit in either case, or -1 for any other character.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::shared_ptr<FilePicker> system_file_picker() { return std::make_shared<SystemFilePicker>(); }

std::vector<std::string> zenity_arguments(const std::string& title, bool directory, bool save,
                                          const std::string& proposed_name, const FileFilter* filter) {
  std::vector<std::string> argv{"zenity", "--file-selection", "--title=" + title};
  if (directory) argv.emplace_back("--directory");
  if (save) {
    argv.emplace_back("--save");
    argv.emplace_back("--confirm-overwrite");
    if (!proposed_name.empty()) argv.push_back("--filename=" + proposed_name);
  }
  // e.g. a filter named "Torrents" for "torrent" gives "--file-filter=Torrents | *.torrent".
  if (filter) argv.push_back("--file-filter=" + filter->name + " | " + globs(*filter));
  return argv;
}

std::vector<std::string> kdialog_arguments(const std::string& title, bool directory, bool save,
                                           const std::string& proposed_name, const FileFilter* filter) {
  std::vector<std::string> argv{"kdialog", "--title", title};
  // For a folder, kdialog starts in "."; the filter and the proposed name are ignored.
  if (directory) {
    argv.emplace_back("--getexistingdirectory");
    argv.emplace_back(".");
    return argv;
  }
  argv.emplace_back(save ? "--getsavefilename" : "--getopenfilename");
  // The starting path is the proposed name when saving one, else the current folder.
  argv.push_back(save && !proposed_name.empty() ? proposed_name : ".");
  // e.g. "Torrents (*.torrent)".
  if (filter) argv.push_back(filter->name + " (" + globs(*filter) + ")");
  return argv;
}

std::optional<fs::path> path_of_file_uri(const std::string& uri) {
  constexpr std::string_view scheme = "file://";
  // The scheme match is case-sensitive.
  if (uri.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
  std::string_view rest = std::string_view(uri).substr(scheme.size());
  // "file://localhost/path" names the same file as "file:///path".
  if (rest.starts_with("localhost/")) rest.remove_prefix(9);
  if (!rest.starts_with('/')) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A '%' followed by two hex digits is decoded, e.g. "%20" gives 2*16+0 = 32, a space. A '%'
    // without them is copied unchanged.
    if (rest[i] == '%' && i + 2 < rest.size() + 0 && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return fs::path(out);
}

}  // namespace platform
