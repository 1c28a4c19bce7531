// The page server's request heads: what makes a head whole, what the query and the
// connection headers come to.
#include <gtest/gtest.h>

#include <cstring>

#include "core/http_request.h"

namespace {

// One row of the head table: a label printed on failure, the raw bytes handed to the parser, and
// the result they must give.
struct Case {
  const char* name;
  const char* bytes;
  http::HeadResult result;
};

TEST(HttpHead, WholeHalfMalformedOrTooLarge) {
  const Case cases[] = {
      {"half a head waits", "GET / HTTP/1.1\r\nHost: x\r\n", http::HeadResult::Incomplete},
      {"a bare request line waits", "GET /api/state HTTP/1.1\r\n", http::HeadResult::Incomplete},
      {"empty lines before a request", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", http::HeadResult::Complete},
      {"a control byte never becomes whole", "GET /\x01", http::HeadResult::Malformed},
      {"two spaces in the request line", "GET  / HTTP/1.1\r\n\r\n", http::HeadResult::Malformed},
      {"a header that folds", "GET / HTTP/1.1\r\n continued\r\n\r\n", http::HeadResult::Malformed},
      {"a length that is no number", "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
       http::HeadResult::Malformed},
  };
  // Each row gets a fresh head, count and reason, with an 8192-byte limit far above any row, so
  // only the bytes decide the result.
  for (const Case& c : cases) {
    http::RequestHead head;
    size_t used = 0;
    std::string why;
    EXPECT_EQ(http::ParseHead(c.bytes, std::strlen(c.bytes), 8192, &head, &used, &why), c.result)
        << c.name;
  }
  // The limit counts from the first byte, whole or not.
  const std::string big = "GET /" + std::string(100, 'a') + " HTTP/1.1\r\n\r\n";
  // The request is 5 + 100 + 13 = 118 bytes, whole and well formed, yet over the 64-byte limit, so
  // the size check must run before completeness.
  http::RequestHead head;
  size_t used = 0;
  std::string why;
  EXPECT_EQ(http::ParseHead(big.data(), big.size(), 64, &head, &used, &why),
            http::HeadResult::TooLarge);
}

TEST(HttpHead, TargetQueryAndConnection) {
  // Two heads back to back: the parser must stop after the first blank line. The path's percent
  // escape and the query's '+' and %2F are decoded, and the two spellings of X-A join under one
  // lower-case key.
  const std::string bytes =
      "GET /api/hist%6Fry?from=10&to=20&note=a+b%2Fc HTTP/1.0\r\nConnection: Keep-Alive\r\n"
      "X-A: 1\r\nx-a: 2\r\n\r\nGET / HTTP/1.1\r\n\r\n";
  http::RequestHead h;
  size_t used = 0;
  std::string why;
  ASSERT_EQ(http::ParseHead(bytes.data(), bytes.size(), 8192, &h, &used, &why),
            http::HeadResult::Complete) << why;
  EXPECT_EQ(bytes.substr(used), "GET / HTTP/1.1\r\n\r\n") << "the next request is left alone";
  EXPECT_EQ(h.path, "/api/history");
  EXPECT_EQ(h.query.at("from"), "10");
  EXPECT_EQ(h.query.at("note"), "a b/c");
  EXPECT_EQ(h.headers.at("x-a"), "1, 2");
  EXPECT_TRUE(h.keepAlive);  // HTTP/1.0 only when asked
  EXPECT_FALSE(h.webSocket);

  // The same head, count and reason are reused for every row, so each parse must set keepAlive and
  // webSocket itself rather than keep the previous row's values.
  const struct {
    const char* headers;
    bool keepAlive, webSocket;
  } rows[] = {
      {"", true, false},
      {"Connection: close\r\n", false, false},
      {"Connection: keep-alive, Upgrade\r\nUpgrade: websocket\r\n", true, true},
      {"Upgrade: websocket\r\n", true, false},  // without Connection: upgrade it is no handshake
  };
  for (const auto& r : rows) {
    const std::string head = std::string("GET /live HTTP/1.1\r\n") + r.headers + "\r\n";
    ASSERT_EQ(http::ParseHead(head.data(), head.size(), 8192, &h, &used, &why),
              http::HeadResult::Complete) << r.headers;
    EXPECT_EQ(h.keepAlive, r.keepAlive) << r.headers;
    EXPECT_EQ(h.webSocket, r.webSocket) << r.headers;
  }
}

}  // namespace
