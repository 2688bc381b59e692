/*
 * Opens paths and web addresses by running xdg-open and waiting for it to end. Each public
 * function ends in open_path_task, which turns any failure into the window-not-opened text;
 * open_target_task first screens targets from page data with is_web_address and path checks, and
 * refuses the rest at once.
 */
#include "src/app/open.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include "core/text.h"
#include "core/error.h"
#include "platform/process.h"
#include "src/i18n.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

std::string not_opened(const std::string& path, const std::string& error) {
  return message_text_with("window-not-opened", {{"path", path}, {"error", error}});
}

// Runs the opener for one target; the text of what failed, or nothing.
std::optional<std::string> run_opener(const fs::path& target) {
  std::string arg = target.native();
  // An argument that starts with "-" would be read as an option.
  if (arg.starts_with("-")) arg = "./" + arg;
  auto pid = platform::spawn({"xdg-open", arg});
  if (!pid) return fmt::format("could not start xdg-open: {}", pid.error().message());
  auto status = platform::wait_for(*pid);
  if (!status) return fmt::format("could not wait for xdg-open: {}", status.error().message());
  // Only exit code zero counts as opened; any other code is reported with its number.
  const int code = platform::exit_code_of(*status);
  if (code != 0) return fmt::format("xdg-open ended with status {}", code);
  return std::nullopt;
}

// A task that yields the given text at once.
toolkit::Task<std::string> failing_at_once(std::string text) { return toolkit::Task<std::string>::done(std::move(text)); }

}  // namespace

toolkit::Task<std::string> open_path_task(fs::path target, std::optional<std::string>) {
  // The desktop opener has no "open with" of its own: a named program
  // ("notepad" for the realmlist) means the desktop's editor for the file.
  auto shown = std::make_shared<const fs::path>(std::move(target));
  return toolkit::Task<std::string>::stream(
      [shown](toolkit::Emitter<std::string> emit) {
        // Nothing is emitted on success, so an opened target yields no message.
        if (auto failed = run_opener(*shown)) emit(not_opened(core::path_text(*shown), *failed));
      },
      [shown](std::string runtime_text) { return not_opened(core::path_text(*shown), runtime_text); });
}

toolkit::Task<std::string> open_in_browser(const std::string& address) { return open_path_task(fs::path(address)); }

toolkit::Task<std::string> open_with_program(fs::path path, std::optional<std::string> program) {
  return open_path_task(std::move(path), std::move(program));
}

bool is_web_address(const std::string& target) {
  // libcurl's URL parser decides; text it can't parse is no web address.
  CURLU* url = curl_url();
  if (!url) return false;
  bool web = false;
  if (curl_url_set(url, CURLUPART_URL, target.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) {
      const std::string s = core::lower_ascii(scheme);
      web = s == "http" || s == "https";
      curl_free(scheme);
    }
  }
  curl_url_cleanup(url);
  return web;
}

toolkit::Task<std::string> open_target_task(const std::string& target) {
  if (is_web_address(target)) return open_path_task(fs::path(target));
  const fs::path path(target);
  const bool local = path.is_absolute() && target.find("://") == std::string::npos;
  if (!local) return failing_at_once(not_opened(target, "only web addresses and local files are opened"));
  // The extension check ignores case, so "app.DESKTOP" is refused too.
  if (core::lower_ascii(path.extension().native()) == ".desktop") {
    return failing_at_once(not_opened(target, "desktop entries are not opened"));
  }
  return open_path_task(path);
}

}  // namespace tarnwick
