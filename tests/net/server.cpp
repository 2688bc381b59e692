/*
 * Runs loopback HTTP and HTTPS servers for the network tests, with a certificate authority and
 * server certificate that openssl makes through shell commands. The certificate is made once per
 * process in a temporary folder that is removed at exit. TestServer wraps an httplib server, plain
 * or TLS with that certificate, and records each request's headers under a mutex before normal
 * routing. start binds a free loopback port and listens on its own thread. loopback_settings
 * points a client at the authority and redirects ports 443 and 80 to these servers.
 */
#include "tests/net/server.h"

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "tests/support.h"

namespace tests {
namespace {

// Any nonzero exit status throws with the full command text, so a failed openssl step stops
// certificate making at once instead of leaving a half-made set.
void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

const TestCertificate& test_certificate() {
  // A function-local static, so the folder and files are made on the first call only; every later
  // caller, in any test, gets the same paths.
  static const TestCertificate made = [] {
    TestCertificate c;
    char tmpl[] = "/tmp/tarnwick-cert-XXXXXX";
    c.dir = ::mkdtemp(tmpl);
    c.ca = c.dir / "ca.pem";
    c.cert = c.dir / "server.pem";
    c.key = c.dir / "server.key";
    const auto d = c.dir.string();
    spit(c.dir / "ext.cnf",
         "basicConstraints=CA:FALSE\n"
         "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:github.com,DNS:*.github.com,"
         "DNS:raw.githubusercontent.com,DNS:*.githubusercontent.com,DNS:gitlab.com,DNS:*.gitlab.com,"
         "DNS:storage.example.net,DNS:example.org\n");
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Makes a self-signed authority first, which the next two commands need to sign the server's
    // request.
    run("cd " + d + " && openssl req -x509 " + ec +
        " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Tarnwick Test Authority' 2>/dev/null");
    run("cd " + d + " && openssl req " + ec + " -keyout server.key -out server.csr -subj /CN=localhost 2>/dev/null");
    run("cd " + d +
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
        " -extfile ext.cnf 2>/dev/null");
    // The folder is removed at process exit; calling test_certificate() inside returns the same
    // static, made by then.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(test_certificate().dir, ec);
    });
    return c;
  }();
  return made;
}

TestServer::TestServer(bool tls) : tls_(tls) {
  if (tls) {
    const auto& c = test_certificate();
    server_ = std::make_unique<httplib::SSLServer>(c.cert.c_str(), c.key.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Runs before any route. Returning Unhandled lets the request go on to its handler, so recording
  // never changes an answer.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    std::lock_guard lock(mutex_);
    seen_.push_back({req.get_header_value("Host"), req.path, req.get_header_value("Authorization"),
                     req.get_header_value("User-Agent"), req.get_header_value("Accept-Encoding")});
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

void TestServer::start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server could not bind");
  // Listening runs on its own thread; the loop below waits until it is running, so a request sent
  // right after start finds the server up.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer() {
  // Set before stop so that handlers waiting on ending() can return, and the join below does not
  // wait on them.
  ending_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestServer::base() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_); }

std::vector<SeenRequest> TestServer::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

tarnwick::net::HttpSettings loopback_settings(tarnwick::net::HttpSettings settings, const TestServer& tls,
                                              const TestServer* plain) {
  settings.ca_file = test_certificate().ca;
  settings.connect_to.push_back(":443:127.0.0.1:" + std::to_string(tls.port()));
  if (plain) settings.connect_to.push_back(":80:127.0.0.1:" + std::to_string(plain->port()));
  return settings;
}

}  // namespace tests
