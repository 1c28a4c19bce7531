// Any bytes as the start of a request to the service's page server. Properties: a whole head
// ends at an empty line inside the bytes and the limit, with a path from the root and a method;
// a refused one says why; a head short of its limit is never called too large, and one at the
// limit without its end never waits for more.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/http_request.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  for (const size_t limit : {size_t{64}, size_t{8192}}) {
    http::RequestHead head;
    size_t used = 0;
    std::string why;
    switch (http::ParseHead(bytes, size, limit, &head, &used, &why)) {
      case http::HeadResult::Complete:
        FUZZ_CHECK(used >= 4 && used <= size && used <= limit);
        FUZZ_CHECK(std::memcmp(bytes + used - 4, "\r\n\r\n", 4) == 0);
        FUZZ_CHECK(!head.method.empty() && !head.path.empty() && head.path[0] == '/');
        FUZZ_CHECK(head.contentLength >= -1);
        break;
      case http::HeadResult::Incomplete:
        FUZZ_CHECK(size < limit);
        break;
      case http::HeadResult::TooLarge:
        FUZZ_CHECK(size >= limit);
        break;
      case http::HeadResult::Malformed:
        FUZZ_CHECK(!why.empty());
        break;
    }
  }
  return 0;
}
