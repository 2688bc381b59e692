// The file picker: against a fake portal served on a private session bus,
// then through fake zenity and kdialog scripts, then with neither.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/file_picker.h"
#include "platform/process.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using platform::FileFilter;
using platform::PickError;

// Sets an environment variable for the scope of a test.
struct ScopedEnv {
  std::string name;
  // Holds the prior value when the variable was set, so the destructor can restore it, or unset
  // the variable when it was absent.
  std::optional<std::string> old;
  ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
    if (const char* v = std::getenv(name.c_str())) old = v;
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

// A portal's file chooser on a private bus: answers each call with its
// request path, then the Response signal with `uri` (or a cancel).
class FakePortal {
 public:
  // What the fake portal recorded for one OpenFile or SaveFile call, read from the title argument
  // and the options dictionary.
  struct Call {
    std::string method;
    std::string title;
    bool directory = false;
    std::string current_name;
  };

  // The bus lives on a socket file in the test's folder, so the daemon is private to this test.
  explicit FakePortal(const fs::path& dir) : address_("unix:path=" + (dir / "bus").string()) {
    daemon_ = *platform::spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_},
                               {.quiet = true});
    // Waits up to 200 tries of 10 ms, two seconds, for the daemon to create its socket before
    // connecting.
    for (int i = 0; i < 200 && !fs::exists(dir / "bus"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    DBusError error;
    dbus_error_init(&error);
    conn_ = dbus_connection_open_private(address_.c_str(), &error);
    EXPECT_TRUE(conn_ && dbus_bus_register(conn_, &error)) << (error.message ? error.message : "");
    // Claims the portal's well-known name so the picker's calls reach this connection;
    // DO_NOT_QUEUE makes the request fail instead of waiting in line.
    dbus_bus_request_name(conn_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    dbus_error_free(&error);
    thread_ = std::thread([this] { serve(); });
  }
  // The serving thread is stopped and joined before the connection it reads from is closed, then
  // the daemon is ended and reaped.
  ~FakePortal() {
    stop_ = true;
    thread_.join();
    dbus_connection_close(conn_);
    dbus_connection_unref(conn_);
    ::kill(daemon_, SIGTERM);
    (void)platform::wait_for(daemon_);
  }

  const std::string& address() const { return address_; }
  // Sets the answer for the following calls; nullopt makes each of them a cancel.
  void answer(std::optional<std::string> uri) {
    std::lock_guard lock(mutex_);
    uri_ = std::move(uri);
  }
  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void serve() {
    while (!stop_) {
      // Blocks at most 50 ms, so a set stop_ is seen within about that time.
      dbus_connection_read_write(conn_, 50);
      while (DBusMessage* m = dbus_connection_pop_message(conn_)) {
        if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile") ||
            dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "SaveFile")) {
          handle(m);
        }
        dbus_message_unref(m);
      }
    }
  }

  // Reads the arguments as parent window, title and an a{sv} options dictionary, replies with the
  // request object path, then emits the Response signal on that path.
  void handle(DBusMessage* m) {
    Call call{dbus_message_get_member(m)};
    std::string token;
    DBusMessageIter it, dict;
    dbus_message_iter_init(m, &it);
    dbus_message_iter_next(&it);  // parent window
    const char* title = nullptr;
    dbus_message_iter_get_basic(&it, &title);
    call.title = title;
    dbus_message_iter_next(&it);
    dbus_message_iter_recurse(&it, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
      DBusMessageIter entry, variant;
      dbus_message_iter_recurse(&dict, &entry);
      const char* key = nullptr;
      dbus_message_iter_get_basic(&entry, &key);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &variant);
      const std::string k = key;
      // handle_token names the request path and current_name is the suggested file name; both are
      // string variants.
      if (k == "handle_token" || k == "current_name") {
        const char* v = nullptr;
        dbus_message_iter_get_basic(&variant, &v);
        (k == "handle_token" ? token : call.current_name) = v;
      } else if (k == "directory") {
        dbus_bool_t v = false;
        dbus_message_iter_get_basic(&variant, &v);
        call.directory = v;
      }
    }
    // The request path uses the caller's unique bus name without its leading ':' and with dots as
    // underscores, so ":1.42" becomes "1_42".
    std::string sender = dbus_message_get_sender(m) + 1;
    for (char& c : sender) {
      if (c == '.') c = '_';
    }
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    DBusMessage* reply = dbus_message_new_method_return(m);
    const char* p = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
    dbus_connection_send(conn_, reply, nullptr);
    dbus_message_unref(reply);

    // The call is recorded and the answer read in one locked step, so a concurrent answer() cannot
    // fall between them.
    std::optional<std::string> uri;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
      uri = uri_;
    }
    DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args, results, entry, variant, uris;
    dbus_message_iter_init_append(signal, &args);
    // Response code 0 carries the chosen address; 1 tells the client the pick was cancelled, with
    // an empty results dictionary.
    const dbus_uint32_t response = uri ? 0 : 1;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &response);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    // On success the results hold "uris" mapped to a variant of a one-element string array.
    if (uri) {
      const char* key = "uris";
      const char* u = uri->c_str();
      dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
      dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
      dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &u);
      dbus_message_iter_close_container(&variant, &uris);
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&args, &results);
    dbus_connection_send(conn_, signal, nullptr);
    dbus_connection_flush(conn_);
    dbus_message_unref(signal);
  }

  std::string address_;
  pid_t daemon_ = -1;
  DBusConnection* conn_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // Guards uri_ and calls_, shared by the test thread and the serving thread.
  std::mutex mutex_;
  std::optional<std::string> uri_;
  std::vector<Call> calls_;
};

const FileFilter TORRENTS{"Torrent files", {"torrent"}};

TEST(FilePicker, PortalAnswersEachCallAndNoneOnCancel) {
  tests::TempDir dir;
  FakePortal portal(dir.path);
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", portal.address());
  ScopedEnv path("PATH", dir.path.string());  // no fallback tool to reach by mistake
  auto picker = platform::system_file_picker();

  // The portal's file address is percent-decoded into the path, %20 becoming a space.
  portal.answer("file:///games/World%20of%20Warcraft");
  EXPECT_EQ(picker->folder("Choose the client's folder"), platform::Picked(fs::path("/games/World of Warcraft")));
  portal.answer("file:///downloads/wotlk.torrent");
  EXPECT_EQ(picker->open_file("Choose a torrent", TORRENTS), platform::Picked(fs::path("/downloads/wotlk.torrent")));
  portal.answer("file:///home/me/addons.zip");
  EXPECT_EQ(picker->save_file("Export", "addons.zip", {"Zip", {"zip"}}), platform::Picked(fs::path("/home/me/addons.zip")));
  portal.answer(std::nullopt);
  // A cancel is a successful pick holding no path, not an error.
  EXPECT_EQ(picker->folder("Choose"), platform::Picked(std::nullopt));

  const auto calls = portal.calls();
  // folder and open_file both use OpenFile, told apart by the directory option; save_file uses
  // SaveFile with the suggested name.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].method, "OpenFile");
  EXPECT_TRUE(calls[0].directory);
  EXPECT_EQ(calls[0].title, "Choose the client's folder");
  EXPECT_FALSE(calls[1].directory);
  EXPECT_EQ(calls[2].method, "SaveFile");
  EXPECT_EQ(calls[2].current_name, "addons.zip");
}

// A fake tool that records its arguments, one a line, and answers as told.
void fake_tool(const fs::path& dir, const std::string& name, int status, const std::string& answer) {
  // The script writes each argument on its own line to <name>.args, prints the answer and exits
  // with the given status; the answer sits in single quotes inside the script.
  const fs::path script = dir / name;
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir / (name + ".args")).string()
                        << "\"\nprintf '%s\\n' '" << answer << "'\nexit " << status << "\n";
  // Owner read, write and execute, so a PATH lookup can run the script.
  fs::permissions(script, fs::perms::owner_all);
}

std::vector<std::string> recorded(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FilePicker, WithoutPortalZenityThenKdialogGetTheirArguments) {
  tests::TempDir dir;
  // The bus address points at a socket that never exists, so the portal cannot be reached.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path / "no-bus").string());
  ScopedEnv path("PATH", dir.path.string() + ":/bin:/usr/bin");
  // /usr/bin may hold a real zenity or kdialog: the fake ones come first on PATH.
  fake_tool(dir.path, "zenity", 0, "/games/wotlk");
  auto picker = platform::system_file_picker();
  EXPECT_EQ(picker->folder("Pick"), platform::Picked(fs::path("/games/wotlk")));
  EXPECT_EQ(recorded(dir.path / "zenity.args"),
            (std::vector<std::string>{"--file-selection", "--title=Pick", "--directory"}));
  // The script is unchanged, so the save answer is the same path as before; only the recorded
  // arguments show the save options.
  EXPECT_EQ(picker->save_file("Save", "a.zip", {"Zip", {"zip"}}), platform::Picked(fs::path("/games/wotlk")));
  EXPECT_EQ(recorded(dir.path / "zenity.args"),
            (std::vector<std::string>{"--file-selection", "--title=Save", "--save", "--confirm-overwrite",
                                      "--filename=a.zip", "--file-filter=Zip | *.zip"}));
  fake_tool(dir.path, "zenity", 1, "");
  EXPECT_EQ(picker->open_file("Open", TORRENTS), platform::Picked(std::nullopt)) << "status 1 is a cancel";

  // With zenity gone, the picker made earlier reaches kdialog, so the tool is not fixed when the
  // picker is created.
  fs::remove(dir.path / "zenity");
  fake_tool(dir.path, "kdialog", 0, "/downloads/wotlk.torrent");
  // Nested inside the earlier PATH override; the destructors run in reverse order, so the original
  // PATH comes back last.
  ScopedEnv only_fakes("PATH", dir.path.string());
  EXPECT_EQ(picker->open_file("Open", TORRENTS), platform::Picked(fs::path("/downloads/wotlk.torrent")));
  EXPECT_EQ(recorded(dir.path / "kdialog.args"),
            (std::vector<std::string>{"--title", "Open", "--getopenfilename", ".", "Torrent files (*.torrent)"}));
  picker->folder("Where");
  EXPECT_EQ(recorded(dir.path / "kdialog.args"), (std::vector<std::string>{"--title", "Where", "--getexistingdirectory", "."}));
}

TEST(FilePicker, WithNeitherTheErrorSaysSo) {
  tests::TempDir dir;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path / "no-bus").string());
  ScopedEnv path("PATH", dir.path.string());
  const auto picked = platform::system_file_picker()->folder("Pick");
  ASSERT_FALSE(picked);
  // No portal and no tool is reported as NoChooser, distinct from a cancel.
  EXPECT_EQ(picked.error().kind, PickError::Kind::NoChooser);
}

TEST(FilePicker, FileAddresses) {
  // Percent escapes are decoded to bytes, multi-byte ones included; a localhost host is accepted,
  // while another scheme or another host gives nullopt.
  EXPECT_EQ(platform::path_of_file_uri("file:///a/b%20c/%C3%A9.txt"), fs::path("/a/b c/\xC3\xA9.txt"));
  EXPECT_EQ(platform::path_of_file_uri("file://localhost/x"), fs::path("/x"));
  EXPECT_EQ(platform::path_of_file_uri("https://example.invalid/x"), std::nullopt);
  EXPECT_EQ(platform::path_of_file_uri("file://server/share"), std::nullopt);
}

}  // namespace
