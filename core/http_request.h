// The head of an HTTP/1.1 request as the service's page server takes it: request line and
// headers up to the empty line, never a body (the server only reads). Pure: no Qt, no socket.
// A head that breaks the grammar is Malformed with a reason; one longer than the limit TooLarge.
#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace http {

struct RequestHead {
  std::string method;   // as sent, upper case by the grammar ("GET")
  std::string path;     // the target's path, percent-decoded ("/api/history")
  std::map<std::string, std::string> query;  // decoded; a name given twice keeps the last
  std::map<std::string, std::string> headers;  // names in lower case; repeated ones joined by ", "
  long long contentLength = 0;  // -1: "Transfer-Encoding" sent, a body of unknown length
  bool keepAlive = true;        // HTTP/1.1 unless "Connection: close" (1.0: only with keep-alive)
  bool webSocket = false;       // "Upgrade: websocket" with "Connection: upgrade"
};

enum class HeadResult { Incomplete, Complete, Malformed, TooLarge };

// Reads the head at the start of `data` (`size` bytes buffered so far). Complete: `out` holds
// it and `headBytes` its length with the empty line. Incomplete: more bytes are needed (and
// fewer than `limit` came). Malformed: `why` says what is wrong.
HeadResult ParseHead(const char* data, size_t size, size_t limit, RequestHead* out,
                     size_t* headBytes, std::string* why);

// "a=1&b=x%20y" into its names and values (percent and '+' decoded); false for a bad escape.
bool ParseQuery(const std::string& text, std::map<std::string, std::string>* out);

// The reason phrase of a status code the server sends ("Not Found").
const char* ReasonPhrase(int status);

}  // namespace http
