#include "src/wrapper.h"

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/process.h"
#include "src/errors.h"

namespace tarnwick {

std::expected<WrapperRequest, std::string> parse_run_args(const std::vector<std::string>& words) {
  WrapperRequest request;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto& word = words[i];
    if (word == "--discord") {
      request.discord = true;
    } else if (word == "--with") {
      if (i + 1 >= words.size()) return std::unexpected(fmt::format("nothing after {}", "--with"));
      const auto& program = words[++i];
      const auto lossy = core::lossy_utf8(program);
      if (lossy != program) return std::unexpected(fmt::format("{} {} is not UTF-8", "--with", lossy));
      request.companion = program;
    } else if (word == "--") {
      if (i + 1 >= words.size()) return std::unexpected(fmt::format("nothing after {}", "--"));
      request.program = words[i + 1];
      request.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 2, words.end());
      return request;
    } else {
      return std::unexpected(fmt::format("unknown option {}", core::lossy_utf8(word)));
    }
  }
  return std::unexpected(fmt::format("no {} before the game's command", "--"));
}

std::vector<std::filesystem::path> discord_pipe_candidates() {
  std::vector<std::filesystem::path> out;
  const auto dir = platform::runtime_dir();
  for (int n = 0; n < 10; ++n) out.push_back(dir / fmt::format("discord-ipc-{}", n));
  return out;
}

std::string discord_refusal_reason(const nlohmann::json& data) {
  if (data.is_object()) {
    auto it = data.find("message");
    if (it != data.end() && it->is_string()) return it->get<std::string>();
  }
  return "no reason given";
}

int wrapper_exit_code(const std::expected<int, std::error_code>& wait_status) {
  if (!wait_status) {
    TLOG_ERROR("tarnwick::wrapper", "Could not wait for the game: {}",
               error_chain_text(core::Cause::of(wait_status.error())));
    return 1;
  }
  return platform::exit_code_of(*wait_status);
}

namespace {

std::expected<int, std::error_code> run_and_wait(const WrapperRequest& request) {
  std::vector<std::string> argv{request.program};
  argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
  auto pid = platform::spawn(argv);
  if (!pid) return std::unexpected(pid.error());
  return platform::wait_for(*pid);
}

}  // namespace

int run_game_wrapper(const WrapperRequest& request, const std::vector<std::filesystem::path>& /*pipes*/,
                     const std::optional<std::filesystem::path>& /*running_marker*/) {
  // Companions, the chat-app presence and the running marker join the game here
  // once the game-start module owns them; the game itself runs and its status passes on.
  return wrapper_exit_code(run_and_wait(request));
}

int wrapper_main(const std::vector<std::string>& words) {
  auto request = parse_run_args(words);
  if (!request) {
    TLOG_ERROR("tarnwick::wrapper", "Could not run the game: {}", request.error());
    return 2;
  }
  std::optional<std::filesystem::path> marker;
  // The running marker of the current folder is kept by the game-start module.
  return run_game_wrapper(*request, discord_pipe_candidates(), marker);
}

}  // namespace tarnwick
