#pragma once
// Loopback HTTP and HTTPS servers for the network tests, with a certificate
// authority and a server certificate made by openssl at test time. Clients
// trust the authority through the CA seam and reach every host through the
// connect-to seam, so real addresses keep their origins and no packet leaves
// the machine.
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/net/http.h"

namespace tests {

struct TestCertificate {
  std::filesystem::path dir;
  std::filesystem::path ca;    // the authority, for the client's CA seam
  std::filesystem::path cert;  // the server's certificate and key
  std::filesystem::path key;
};

// Made once per test process.
const TestCertificate& test_certificate();

// What a server was asked.
struct SeenRequest {
  std::string host;  // the Host header
  std::string path;
  std::string authorization;  // empty when none was sent
  std::string user_agent;
  std::string accept_encoding;
};

class TestServer {
 public:
  explicit TestServer(bool tls = true);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Handlers go in before start.
  httplib::Server& server() { return *server_; }
  void start();
  int port() const { return port_; }
  // "https://127.0.0.1:PORT" (or http).
  std::string base() const;
  std::vector<SeenRequest> seen() const;
  // Set when the test ends, for handlers that stall until then.
  const std::atomic<bool>& ending() const { return ending_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  bool tls_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::atomic<bool> ending_{false};
};

// Client settings that trust the test authority and send every https
// address to `tls` and every http one on port 80 to `plain` (when given).
tarnwick::net::HttpSettings loopback_settings(tarnwick::net::HttpSettings settings, const TestServer& tls,
                                              const TestServer* plain = nullptr);

}  // namespace tests
