/*
 * Serves a body of a given size and content type at one path, from a loopback server on a port the
 * system picks. The constructor returns only once the server is listening, and the destructor
 * stops it and joins its thread. Every byte of the body is 'b'.
 */
#pragma once
// A cpp-httplib server on 127.0.0.1 that serves one generated body of a
// given size at one path, for the download benchmarks.
#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

class BodyServer {
 public:
  BodyServer(std::string path, std::size_t size, std::string type) : path_(std::move(path)) {
    server_.Get(path_, [size, type](const httplib::Request&, httplib::Response& res) {
      static const std::string block(1 << 20, 'b');
      // Each call writes at most one 1 MiB block and httplib calls again until size bytes are
      // sent, so a 50 MiB body takes 50 calls.
      res.set_content_provider(size, type, [](size_t, size_t length, httplib::DataSink& sink) {
        return sink.write(block.data(), std::min(length, block.size()));
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BodyServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return fmt::format("http://127.0.0.1:{}{}", port_, path_); }

 private:
  std::string path_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};
