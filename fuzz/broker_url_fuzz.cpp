// Any text read as a broker address. Properties: a refused address says why without
// repeating any of the text (it may hold a password); a taken one has a host, a port from 1
// to 65535 and a topic prefix without wildcards or empty levels, and written out again in
// its plain form it reads back the same.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "core/publish_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  publish::BrokerUrl url;
  url.port = -1;
  std::string error;
  if (!publish::ParseBrokerUrl(text, &url, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(url.port == -1);  // untouched
    // A user name and password put into the address by mistake never show.
    FUZZ_CHECK(error.find('@') == std::string::npos);
    if (text.find('@') != std::string::npos) FUZZ_CHECK(error.find(text) == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(!url.host.empty());
  FUZZ_CHECK(url.port >= 1 && url.port <= 65535);
  FUZZ_CHECK(!url.prefix.empty());
  FUZZ_CHECK(url.prefix.find_first_of("+#") == std::string::npos);
  FUZZ_CHECK(url.prefix.front() != '/' && url.prefix.back() != '/');
  FUZZ_CHECK(url.prefix.find("//") == std::string::npos);
  FUZZ_CHECK(url.host.find('@') == std::string::npos);

  const bool v6 = url.host.find(':') != std::string::npos;
  const std::string plain = std::string(url.tls ? "mqtts://" : "mqtt://") +
                            (v6 ? "[" + url.host + "]" : url.host) + ":" +
                            std::to_string(url.port) + "/" + url.prefix;
  publish::BrokerUrl again;
  std::string why;
  // A host that holds '/' or a bracket cannot be written back plainly; it came from [..].
  if (url.host.find_first_of("/[]") != std::string::npos) return 0;
  FUZZ_CHECK(publish::ParseBrokerUrl(plain, &again, &why));
  FUZZ_CHECK(again.tls == url.tls && again.host == url.host && again.port == url.port &&
             again.prefix == url.prefix);
  return 0;
}
