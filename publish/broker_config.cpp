#include "publish/broker_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/ini_text.h"

namespace {

// systemd hands a credential over as a file in a folder of the service's own, readable by it
// alone (LoadCredential=mqtt-password:...): the password never shows in the environment.
std::string credentialPassword() {
  const char* dir = std::getenv("CREDENTIALS_DIRECTORY");
  if (!dir || !*dir) return {};
  std::ifstream in(std::string(dir) + "/mqtt-password");
  std::string line;
  if (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  return {};
}

}  // namespace

std::string BrokerPassword(const PasswordSources& sources) {
  if (!sources.given.empty()) return sources.given;
  if (!sources.keychain.empty()) return sources.keychain;
  const std::string credential = credentialPassword();
  if (!credential.empty()) return credential;
  const char* env = std::getenv("ORVEX_MQTT_PASSWORD");
  return env ? env : "";
}

std::string BrokerUser(const std::string& given) {
  if (!given.empty()) return given;
  const char* env = std::getenv("ORVEX_MQTT_USER");
  return env ? env : "";
}

bool BuildPublisherConfig(const publish::BrokerOptions& options, const std::string& password,
                          bool haDiscovery, PublisherConfig* config, std::string* error) {
  if (options.url.empty()) {
    *error = "no broker address";
    return false;
  }
  // Without TLS the CA file is not read; with it, a file that cannot be read would only show
  // as connections that fail one after another.
  if (options.address.tls && !options.caFile.empty()) {
    errno = 0;
    std::ifstream ca(options.caFile);
    if (!ca.good()) {
      const int why = errno;
      *error = "cannot read the CA file " + ini::Escaped(options.caFile) +
               (why ? std::string(": ") + std::strerror(why) : std::string());
      return false;
    }
  }
  config->url = options.address;
  config->user = BrokerUser(options.user);
  config->password = password;
  config->caFile = options.caFile;
  config->sensorId = options.sensorId;
  config->rateHz = options.rateHz;
  config->haDiscovery = haDiscovery;
  return true;
}
