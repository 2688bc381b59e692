/*
 * Keeps a running game's activity shown on Discord over its local Unix socket.
 * keep_discord_presence loops forever. In each round, open_discord tries the candidate sockets in
 * order, and converse shakes hands, sends the activity, then reads frames until the pipe ends or
 * fails. After any end the loop waits setup.retry and starts over. write_discord_frame and
 * read_discord_frame do the framing through the encode and decode helpers, and map socket errors
 * to FrameFault so converse can tell a clean end from a failure.
 */
#include "src/game/discord.h"

#include <sys/socket.h>
#include <unistd.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <cstdlib>
#include <optional>

#include "core/error.h"
#include "platform/folders.h"
#include "platform/log.h"

namespace tarnwick {

using nlohmann::json;

namespace {

// Awaited operations return their error code in a tuple instead of throwing.
constexpr auto await_tuple = asio::experimental::as_tuple(asio::use_awaitable);

// EOF maps to EndOfPipe, and a broken pipe or reset maps to BrokenPipe; converse treats both as a
// clean end and only Other as a failure.
FrameError frame_error_of(const std::error_code& ec) {
  if (ec == asio::error::eof) return {FrameFault::EndOfPipe, "the pipe ended"};
  if (ec == asio::error::broken_pipe || ec == asio::error::connection_reset) return {FrameFault::BrokenPipe, ec.message()};
  return {FrameFault::Other, ec.message()};
}

// The socket of the first candidate that answers, or none.
asio::awaitable<std::optional<std::pair<DiscordSocket, std::filesystem::path>>> open_discord(const PresenceSetup& setup) {
  auto executor = co_await asio::this_coro::executor;
  for (const auto& path : setup.sockets) {
    DiscordSocket socket(executor);
    auto [ec] = co_await socket.async_connect(asio::local::stream_protocol::endpoint(path.string()), await_tuple);
    // In a shared folder, the peer's uid from SO_PEERCRED must equal ours. Failing to read it is
    // handled like a failed connect, and a different uid skips to the next candidate.
    if (!ec && setup.shared_folder) {
      // In a folder every user may write to, anyone could pose as Discord.
      ucred peer{};
      socklen_t size = sizeof peer;
      if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &peer, &size) < 0) {
        ec = std::error_code(errno, std::system_category());
      } else if (peer.uid != ::getuid()) {
        TLOG_TRACE("tarnwick::discord", "No Discord at {}: {}", core::path_text(path), "it belongs to another user");
        continue;
      }
    }
    if (ec) {
      TLOG_TRACE("tarnwick::discord", "No Discord at {}: {}", core::path_text(path), ec.message());
      continue;
    }
    co_return std::make_pair(std::move(socket), path);
  }
  co_return std::nullopt;
}

json handshake_payload(const std::string& client_id) { return json{{"client_id", client_id}, {"v", 1u}}; }

json activity_payload(const json& activity, std::uint32_t pid) {
  return json{{"args", {{"activity", activity}, {"pid", pid}}}, {"cmd", "SET_ACTIVITY"}, {"nonce", "1"}};
}

// One connection, from the handshake to its end: none when it ended
// cleanly, else the text of what ended it.
asio::awaitable<std::optional<std::string>> converse(DiscordSocket& socket, const PresenceSetup& setup) {
  // (Built apart from the awaits: brace lists inside a co_await trip g++ 12.)
  const json handshake = handshake_payload(setup.client_id);
  if (auto sent = co_await write_discord_frame(socket, 0, handshake); !sent) co_return sent.error().text;
  auto ready = co_await read_discord_frame(socket);
  if (!ready) co_return ready.error().text;
  // Opcode 2 is Discord closing with a reason. Anything else that is not opcode 1 with evt READY
  // fails, and the failure text shows the raw payload.
  if (ready->opcode == 2) co_return "Discord refused it: " + discord_refusal_reason(ready->payload);
  if (ready->opcode != 1 || !discord_member_is(ready->payload, "evt", "READY")) co_return "Discord answered " + ready->payload.dump();

  const json activity_command = activity_payload(setup.activity, setup.pid);
  if (auto sent = co_await write_discord_frame(socket, 1, activity_command); !sent) co_return sent.error().text;

  // Opcode 1 frames are only logged; opcode 2 ends cleanly; opcode 3 is answered with opcode 4
  // carrying the same payload; other opcodes are ignored.
  for (;;) {
    auto frame = co_await read_discord_frame(socket);
    if (!frame) {
      if (frame.error().fault == FrameFault::Other) co_return frame.error().text;
      co_return std::nullopt;
    }
    switch (frame->opcode) {
      case 1:
        if (discord_member_is(frame->payload, "evt", "ERROR")) {
          const auto data = frame->payload.is_object() && frame->payload.contains("data") ? frame->payload["data"] : json();
          TLOG_WARN("tarnwick::discord", "Discord refused to show the game: {}", discord_refusal_reason(data));
        } else if (discord_member_is(frame->payload, "cmd", "SET_ACTIVITY")) {
          TLOG_INFO("tarnwick::discord", "Discord shows the game");
        }
        break;
      case 2: co_return std::nullopt;
      case 3:
        if (auto sent = co_await write_discord_frame(socket, 4, frame->payload); !sent) co_return sent.error().text;
        break;
      default: break;
    }
  }
}

}  // namespace

std::vector<std::filesystem::path> discord_pipe_candidates() {
  std::vector<std::filesystem::path> out;
  const auto dir = platform::runtime_dir();
  // Ten candidates, numbered 0 to 9, are tried in that order.
  for (int n = 0; n < 10; ++n) out.push_back(dir / fmt::format("discord-ipc-{}", n));
  return out;
}

bool discord_folder_is_shared() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The folder counts as shared when XDG_RUNTIME_DIR is unset or is not an absolute path.
  return runtime == nullptr || *runtime != '/';
}

std::uint64_t unix_millis_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before 1970 gives 0 instead of wrapping to a huge unsigned value.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

asio::awaitable<std::expected<void, FrameError>> write_discord_frame(DiscordSocket& socket, std::uint32_t opcode,
                                                                    const json& payload) {
  auto frame = encode_discord_frame(opcode, payload);
  if (!frame) co_return std::unexpected(frame.error());
  auto [ec, n] = co_await asio::async_write(socket, asio::buffer(*frame), await_tuple);
  if (ec) co_return std::unexpected(frame_error_of(ec));
  co_return std::expected<void, FrameError>{};
}

asio::awaitable<std::expected<DiscordFrame, FrameError>> read_discord_frame(DiscordSocket& socket) {
  unsigned char header[8];
  // Reads the fixed 8-byte header, decodes the opcode and length from it, then reads exactly that
  // many payload bytes and parses them as JSON.
  auto [ec, n] = co_await asio::async_read(socket, asio::buffer(header), await_tuple);
  if (ec) co_return std::unexpected(frame_error_of(ec));
  const auto decoded = decode_discord_header(header);
  if (!decoded) co_return std::unexpected(decoded.error());
  const auto opcode = decoded->opcode;
  std::string payload(decoded->length, '\0');
  auto [ec2, m] = co_await asio::async_read(socket, asio::buffer(payload), await_tuple);
  if (ec2) co_return std::unexpected(frame_error_of(ec2));
  auto value = parse_discord_payload(payload);
  if (!value) co_return std::unexpected(value.error());
  co_return DiscordFrame{opcode, std::move(*value)};
}

// One timer serves every retry. The socket is closed with its error ignored, so a failed close
// cannot throw, and the next round opens a fresh socket.
asio::awaitable<void> keep_discord_presence(PresenceSetup setup) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (;;) {
    if (auto opened = co_await open_discord(setup)) {
      auto& [socket, path] = *opened;
      TLOG_INFO("tarnwick::discord", "Connected to Discord, through {}", core::path_text(path));
      if (auto failure = co_await converse(socket, setup)) {
        TLOG_WARN("tarnwick::discord", "Could not show the game on Discord: {}", *failure);
      } else {
        TLOG_INFO("tarnwick::discord", "Discord closed the connection");
      }
      std::error_code ignored;
      socket.close(ignored);
    } else {
      TLOG_DEBUG("tarnwick::discord", "Discord isn't running");
    }
    timer.expires_after(setup.retry);
    co_await timer.async_wait(await_tuple);
  }
}

}  // namespace tarnwick
