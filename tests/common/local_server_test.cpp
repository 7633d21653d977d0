/*
 * Checks LocalServer's failures and its normal life: construction throws std::runtime_error for
 * TLS files it cannot use, Start throws for a port another server holds, a started server answers
 * on the port it was given over HTTP and, when kServersSpeakTls, HTTPS, and Stop returns while a
 * keep-alive client still holds its connection.
 */
#include "serve/local_server.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace corvane::serve {
namespace {

using testing::Certificates;
using testing::kServersSpeakTls;

TEST(LocalServerTest, RefusesTlsFilesItCannotUse) {
  const auto missing = Certificates().caFile.parent_path() / "missing.pem";
  struct Case {
    const char* name;
    TlsFiles files;
  };
  // Each case spoils one thing; the last pairs the real certificate with the rogue server's key,
  // so existing files alone are not enough.
  const Case cases[] = {
      {"missing certificate", {missing, Certificates().server.privateKey}},
      {"missing key", {Certificates().server.certificate, missing}},
      {"key of another certificate",
       {Certificates().server.certificate, Certificates().rogueServer.privateKey}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(LocalServer{c.files}, std::runtime_error);
  }
}

TEST(LocalServerTest, RefusesAPortInUse) {
  LocalServer first;
  first.Start();
  LocalServer second;
  EXPECT_THROW(second.Start(first.Port()), std::runtime_error);
}

TEST(LocalServerTest, ServesOnTheGivenPortOnceStarted) {
  int port = 0;
  {
    LocalServer probe;
    probe.Start();
    port = probe.Port();
  }
  for (bool tls : {false, true}) {
    if (tls && !kServersSpeakTls) continue;
    SCOPED_TRACE(tls ? "HTTPS" : "HTTP");
    LocalServer server(tls ? std::optional(Certificates().server) : std::nullopt);
    server.Routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    server.Start(port);
    EXPECT_EQ(server.BaseUrl(),
              std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port));

    httplib::Client client(server.BaseUrl());
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    client.set_ca_cert_path(Certificates().caFile.string().c_str());
#endif
    const auto answer = client.Get("/");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->body, "hello");
    server.Stop();
    // A second Stop on a stopped server must return quietly.
    server.Stop();
  }
}

TEST(LocalServerTest, StopsWhileAClientKeepsItsConnection) {
  LocalServer server;
  server.Routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  server.Start();
  httplib::Client client(server.BaseUrl());
  // Keep-alive leaves the client's socket open after the answer, so Stop must end the server while
  // that connection is idle.
  client.set_keep_alive(true);
  ASSERT_TRUE(client.Get("/"));
  server.Stop();
}

}  // namespace
}  // namespace corvane::serve
