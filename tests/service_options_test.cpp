// The service's settings: the Modbus listening address, the command line and the configuration
// file, where the command line wins and a bad file changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/service_options.h"
#include "tests/support/temp_dir.h"

namespace {

struct ListenCase {
  const char* text;
  bool ok;
  const char* address;
  int port;
};

TEST(ServiceOptions, ModbusListenAddressDefaultsToLoopbackOnly) {
  const ListenCase cases[] = {
      {"1502", true, "127.0.0.1", 1502},        // no address: this computer only
      {"0.0.0.0:502", true, "0.0.0.0", 502},    // every network: the user's explicit choice
      {"[::1]:1502", true, "::1", 1502},
      {"plc-gw.local:1502", true, "plc-gw.local", 1502},
      {":502", false, "", 0},
      {"0", false, "", 0},
      {"65536", false, "", 0},
      {"502x", false, "", 0},
      {"", false, "", 0},
  };
  for (const ListenCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string address = "unchanged";
    int port = -1;
    EXPECT_EQ(ParseModbusListen(c.text, &address, &port), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(port, c.port);
  }
}

TEST(ServiceOptions, CommandLineOverridesTheFileKeyByKey) {
  TempDir dir;
  const std::string file = dir.file("s.conf");
  WriteAll(file, "port=/dev/ttyS9\nmodbus=0.0.0.0:1502\nmodbus-writable=true\n"
                 "[service]\nmqtt=mqtt://broker/plant\nmqtt-rate=2.5\n");
  ParsedCommandLine line = ParseServiceCommandLine(
      {"--port", "/dev/ttyUSB0", "--config", file, "--mqtt-id", "gap1"});
  ASSERT_EQ(line.error, "");
  ServiceOptions o = line.options;
  std::string error;
  ASSERT_TRUE(LoadServiceConfig(file, line.given, &o, &error)) << error;
  EXPECT_EQ(o.port, "/dev/ttyUSB0");
  EXPECT_EQ(o.modbusAddress, "0.0.0.0");
  EXPECT_EQ(o.modbusPort, 1502);
  EXPECT_TRUE(o.modbusWritable);
  EXPECT_EQ(o.mqttUrl, "mqtt://broker/plant");
  EXPECT_EQ(o.mqttId, "gap1");
  EXPECT_DOUBLE_EQ(o.mqttRate, 2.5);
  EXPECT_EQ(o.configFile, file);
}

TEST(ServiceOptions, ABadFileIsRefusedWholeAndChangesNothing) {
  TempDir dir;
  const struct {
    const char* text;
    const char* reason;
  } files[] = {
      {"modbus=127.0.0.1:1502\nmodbus-writable=maybe\n", "modbus-writable"},
      {"modbus=127.0.0.1:1502\nmqtt-password=secret\n", "unknown key 'mqtt-password'"},
      {"modbus=localhost\n", "modbus"},
      {"mqtt-rate=-1\n", "mqtt-rate"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.text);
    const std::string file = dir.file("bad.conf");
    WriteAll(file, f.text);
    ServiceOptions o;
    o.port = "/dev/ttyUSB0";
    std::string error;
    EXPECT_FALSE(LoadServiceConfig(file, {}, &o, &error));
    EXPECT_NE(error.find(f.reason), std::string::npos) << error;
    EXPECT_EQ(o.modbusPort, 0);
    EXPECT_FALSE(o.modbusWritable);
  }
  ServiceOptions o;
  std::string error;
  EXPECT_FALSE(LoadServiceConfig(dir.file("missing.conf"), {}, &o, &error));
  EXPECT_NE(error.find("no such file"), std::string::npos);
}

TEST(ServiceOptions, CommandLineMistakesAreNamed) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--port"}, "--port needs a value"},
      {{"--modbus", "x"}, "is not [ADDRESS:]PORT"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"ttyUSB0"}, "unexpected argument"},
      {{"--config"}, "--config needs a FILE"},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine line = ParseServiceCommandLine(c.args);
    EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
  }
  ServiceOptions o;
  std::string error;
  o.port = "/dev/ttyUSB0";
  o.modbusWritable = true;
  EXPECT_FALSE(CheckServiceOptions(o, &error));  // writable without a server
  EXPECT_FALSE(CheckServiceOptions(ServiceOptions(), &error));  // no sensor
}

}  // namespace
