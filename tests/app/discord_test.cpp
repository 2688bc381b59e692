// The Discord presence against a fake Discord serving its socket in the test.
#include "src/game/discord.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <thread>

#include "tests/app/log_capture.h"

using namespace tarnwick;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string le32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}

std::string frame(std::uint32_t opcode, std::string_view payload, std::optional<std::uint32_t> length = {}) {
  return le32(opcode) + le32(length.value_or(static_cast<std::uint32_t>(payload.size()))) + std::string(payload);
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ASSERT_GT(n, 0);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string recv_exactly(int fd, std::size_t size) {
  std::string out(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const auto n = ::recv(fd, out.data() + got, size - got, 0);
    if (n <= 0) return out.substr(0, got);
    got += static_cast<std::size_t>(n);
  }
  return out;
}

// One frame as raw bytes: header and payload.
std::string recv_frame(int fd) {
  auto header = recv_exactly(fd, 8);
  if (header.size() < 8) return header;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(static_cast<unsigned char>(header[4 + i])) << (8 * i);
  return header + recv_exactly(fd, length);
}

// Discord's side: a listening socket at a path.
struct FakeDiscord {
  fs::path path;
  int listener = -1;
  explicit FakeDiscord(fs::path at) : path(std::move(at)) {
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener, 4), 0);
  }
  ~FakeDiscord() {
    ::close(listener);
    ::unlink(path.c_str());
  }
  // The next connection, with reads that give up after 5 s; -1 when none came.
  int accept(int ms = 5000) const {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return -1;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
  }
};

const std::string HANDSHAKE = std::string(R"({"client_id":")") + std::string(DISCORD_CLIENT_ID) + R"(","v":1})";
const std::string ACTIVITY =
    R"({"args":{"activity":{"assets":{"large_image":"tarnwick"},"details":"Playing World of Warcraft 3.3.5a",)"
    R"("timestamps":{"start":1700000000123}},"pid":4242},"cmd":"SET_ACTIVITY","nonce":"1"})";
const std::string READY = R"({"cmd":"DISPATCH","data":{"v":1},"evt":"READY"})";

// The presence on its own thread, dropped at the end.
struct Presence {
  asio::io_context context;
  std::thread thread;
  explicit Presence(PresenceSetup setup) {
    asio::co_spawn(context, keep_discord_presence(std::move(setup)), asio::detached);
    thread = std::thread([this] { context.run(); });
  }
  ~Presence() {
    context.stop();
    thread.join();
  }
};

PresenceSetup setup_in(const fs::path& dir) {
  PresenceSetup setup;
  for (int n = 0; n < 10; ++n) setup.sockets.push_back(dir / fmt::format("discord-ipc-{}", n));
  setup.pid = 4242;
  setup.activity = discord_activity(1700000000123);
  setup.retry = std::chrono::milliseconds(100);
  return setup;
}

// Accepts and shakes hands, checking the bytes the presence sends.
int connect_and_show(const FakeDiscord& discord) {
  const int fd = discord.accept();
  EXPECT_GE(fd, 0);
  EXPECT_EQ(recv_frame(fd), frame(0, HANDSHAKE));
  send_all(fd, frame(1, READY));
  EXPECT_EQ(recv_frame(fd), frame(1, ACTIVITY));
  return fd;
}

}  // namespace

TEST(DiscordFrames, EncodeCompactlyInKeyOrderAndParseStrictly) {
  EXPECT_EQ(encode_discord_frame(3, json{{"v", 1u}, {"a", "b"}}).value(), frame(3, R"({"a":"b","v":1})"));
  EXPECT_EQ(discord_activity(5)["timestamps"]["start"].dump(), "5");

  EXPECT_EQ(parse_discord_payload(" {\"a\":1} \t\r\n").value(), json({{"a", 1}}));
  const auto trailing = parse_discord_payload("{} x");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().fault, FrameFault::Other);
  const auto huge = parse_discord_payload("[5e555555]");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().text, "number overflow parsing '5e555555'");
  const auto cut = parse_discord_payload("{\"a\":");
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().fault, FrameFault::EndOfPipe);
}

TEST(DiscordPresence, ShowsTheGameThroughTheFirstSocketThatAnswersAndKeepsListening) {
  tests::TempDir dir;
  tests::LogCapture log;
  FakeDiscord discord(dir.path / "discord-ipc-3");
  Presence presence(setup_in(dir.path));
  const int fd = connect_and_show(discord);
  for (int n = 0; n < 3; ++n) {
    EXPECT_TRUE(log.has(fmt::format("No Discord at {}: Connection refused", (dir.path / fmt::format("discord-ipc-{}", n)).string())) ||
                log.has(fmt::format("No Discord at {}: No such file or directory", (dir.path / fmt::format("discord-ipc-{}", n)).string())))
        << n;
  }
  EXPECT_TRUE(log.has("Connected to Discord, through " + (dir.path / "discord-ipc-3").string()));

  send_all(fd, frame(1, R"({"cmd":"SET_ACTIVITY","data":{},"evt":null,"nonce":"1"})"));
  EXPECT_TRUE(log.wait_for("Discord shows the game"));

  // A ping is answered with its own payload.
  send_all(fd, frame(3, R"({"x":[1,2]})"));
  EXPECT_EQ(recv_frame(fd), frame(4, R"({"x":[1,2]})"));

  // A refused activity is logged and the connection stays.
  send_all(fd, frame(1, R"({"cmd":"SET_ACTIVITY","data":{"code":4000},"evt":"ERROR"})"));
  EXPECT_TRUE(log.wait_for("Discord refused to show the game: no reason given"));
  send_all(fd, frame(1, R"({"evt":"ERROR","data":{"message":"bad pid"}})"));
  EXPECT_TRUE(log.wait_for("Discord refused to show the game: bad pid"));

  // The largest frame allowed is read whole.
  std::string big = "\"" + std::string(65'536 - 2, 'x') + "\"";
  send_all(fd, frame(1, big));
  send_all(fd, frame(3, "{}"));
  EXPECT_EQ(recv_frame(fd), frame(4, "{}"));

  // One byte more ends the connection; the presence comes back with the same start time.
  send_all(fd, frame(1, "", 65'537));
  EXPECT_TRUE(log.wait_for("Could not show the game on Discord: a frame of 65537 bytes"));
  ::close(fd);
  const int again = connect_and_show(discord);

  // Discord closing the connection is a clean end.
  ::close(again);
  EXPECT_TRUE(log.wait_for("Discord closed the connection"));
  ::close(connect_and_show(discord));
}

TEST(DiscordPresence, ARefusedHandshakeIsTriedAgainAndDiscordMayComeLater) {
  tests::TempDir dir;
  tests::LogCapture log;
  Presence presence(setup_in(dir.path));
  EXPECT_TRUE(log.wait_for("Discord isn't running", 2));

  FakeDiscord discord(dir.path / "discord-ipc-0");
  int fd = discord.accept();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(recv_frame(fd), frame(0, HANDSHAKE));
  send_all(fd, frame(2, R"({"code":4000,"message":"Invalid Client ID"})"));
  EXPECT_TRUE(log.wait_for("Could not show the game on Discord: Discord refused it: Invalid Client ID"));
  ::close(fd);

  fd = discord.accept();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(recv_frame(fd), frame(0, HANDSHAKE));
  send_all(fd, frame(1, R"({"evt":"NOPE"})"));
  EXPECT_TRUE(log.wait_for(R"(Could not show the game on Discord: Discord answered {"evt":"NOPE"})"));
  ::close(fd);

  ::close(connect_and_show(discord));
}

TEST(DiscordPresence, InASharedFolderASocketOfAnotherUserIsPassedOver) {
  if (::getuid() != 0) GTEST_SKIP() << "needs to serve a socket as another user";
  tests::TempDir dir;
  fs::permissions(dir.path, fs::perms::all);
  tests::LogCapture log;
  const auto foreign = dir.path / "discord-ipc-0";
  const pid_t other = ::fork();
  if (other == 0) {
    if (::setgid(65534) < 0 || ::setuid(65534) < 0) ::_exit(1);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, foreign.c_str(), sizeof addr.sun_path - 1);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(s, 4) < 0) ::_exit(1);
    ::sleep(30);
    ::_exit(0);
  }
  ASSERT_TRUE(tests::eventually([&] { return fs::exists(foreign); }));
  FakeDiscord ours(dir.path / "discord-ipc-1");
  auto setup = setup_in(dir.path);
  setup.shared_folder = true;
  {
    Presence presence(setup);
    ::close(connect_and_show(ours));
    EXPECT_TRUE(log.has("No Discord at " + foreign.string() + ": it belongs to another user"));
  }
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

TEST(DiscordPresence, TheWrapperShowsTheGamesProcessAndStartTimeAndLetsGoWithIt) {
  tests::TempDir dir;
  const auto runtime = dir.path / "run";
  fs::create_directories(runtime);
  FakeDiscord discord(runtime / "discord-ipc-3");
  const auto before = unix_millis_now();
  const pid_t wrapper = tests::start_child(
      {TARNWICK_EXE, "--run", "--discord", "--", "sh", "-c", "echo $$ > game.pid; while [ ! -e stop ]; do sleep 0.05; done"},
      dir.path, {"XDG_RUNTIME_DIR=" + runtime.string(), "XDG_CONFIG_HOME=" + (dir.path / "config").string()},
      dir.path / "stderr");
  const int fd = discord.accept();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(recv_frame(fd), frame(0, HANDSHAKE));
  send_all(fd, frame(1, READY));
  const auto sent = recv_frame(fd);
  ASSERT_GT(sent.size(), 8u);
  const auto activity = json::parse(sent.substr(8));
  const auto after = unix_millis_now();
  EXPECT_EQ(activity["cmd"], "SET_ACTIVITY");
  ASSERT_TRUE(tests::eventually([&] { return tests::slurp(dir.path / "game.pid").ends_with("\n"); }));
  EXPECT_EQ(activity["args"]["pid"].get<pid_t>(), tests::read_pid(dir.path / "game.pid"));
  const auto start = activity["args"]["activity"]["timestamps"]["start"].get<std::uint64_t>();
  EXPECT_GE(start, before);
  EXPECT_LE(start, after);

  // The game's end closes the connection.
  tests::spit(dir.path / "stop", "");
  EXPECT_EQ(recv_exactly(fd, 1), "");
  ::close(fd);
  EXPECT_EQ(tests::finish_child(wrapper), 0) << tests::slurp(dir.path / "stderr");
}
