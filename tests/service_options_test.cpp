// The service's settings: the Modbus listening address, the command line and the configuration
// file, where the command line wins and a bad file changes nothing, every number in its range,
// the broker address as the publisher reads it, and no byte of a bad file copied raw into a
// message.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>
#include <vector>

#include "core/ini_text.h"
#include "serve/service_options.h"
#include "tests/support/broker_option_cases.h"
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
      {"[::]:1502", true, "::", 1502},
      {"plc-gw.local:1502", true, "plc-gw.local", 1502},
      {"PLC7:65535", true, "PLC7", 65535},
      {":502", false, "", 0},
      {"0", false, "", 0},
      {"65536", false, "", 0},
      {"502x", false, "", 0},
      {"", false, "", 0},
      // Digits and dots are an address or nothing: never looked up as a name.
      {"999.1.1.1:502", false, "", 0},
      {"0:502", false, "", 0},
      {"1.2.3:502", false, "", 0},
      {"01.2.3.4:502", false, "", 0},
      // IPv6 only in brackets, with a port, and a real address inside.
      {"::1:1502", false, "", 0},
      {"[::1]", false, "", 0},
      {"[::1]1502", false, "", 0},
      {"[::1:1502", false, "", 0},
      {"[gg::1]:1502", false, "", 0},
      {"[127.0.0.1]:1502", false, "", 0},
      // Host names: letters, digits and inner hyphens, no empty label.
      {"-plc:502", false, "", 0},
      {"plc-:502", false, "", 0},
      {"plc_gw:502", false, "", 0},
      {"plc gw:502", false, "", 0},
      {"plc..gw:502", false, "", 0},
      {"plc.gw.:502", false, "", 0},
      {"http://plc:502", false, "", 0},
  };
  for (const ListenCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string address = "unchanged", why;
    int port = -1;
    EXPECT_EQ(ParseModbusListen(c.text, &address, &port, &why), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(address, "unchanged");
      continue;
    }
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
  EXPECT_EQ(o.mqtt.url, "mqtt://broker/plant");
  EXPECT_EQ(o.mqtt.sensorId, "gap1");
  EXPECT_DOUBLE_EQ(o.mqtt.rateHz, 2.5);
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
      // Refused without the password in the message: it would reach the journal.
      {"modbus=127.0.0.1:1502\nhistory=postgresql://orvex:hunter2@db/h\n", "~/.pgpass"},
      {"modbus=127.0.0.1:1502\nhistory=postgresql://db/h?sslmode=disable\n", "history"},
      {"modbus=127.0.0.1:1502\nshifts=06:00,14:00,6:00\n",
       "line 2: shifts: '06:00,14:00,6:00' is not a list of shift starts: shift 3 (\"6:00\") "
       "starts when shift 1 does"},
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
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    EXPECT_EQ(o.modbusPort, 0);
    EXPECT_FALSE(o.modbusWritable);
    EXPECT_EQ(o.shifts.starts, ServiceOptions().shifts.starts);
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

// A message that quotes bad input holds it escaped: nothing a terminal or the journal would
// take as a control sequence, nothing that is not plain ASCII.
bool printable(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      return false;
  return true;
}

struct NumberCase {
  const char* key;
  const char* value;
  bool ok;
};

TEST(ServiceOptions, NumbersOutOfRangeOrNotFiniteAreRefusedOnTheLineAndInTheFile) {
  const NumberCase cases[] = {
      {"modbus-unit", "1", true},          {"modbus-unit", "247", true},
      {"modbus-unit", "0", false},         {"modbus-unit", "248", false},
      {"modbus-unit", "1.0", false},       {"modbus-unit", "-1", false},
      {"modbus-unit", "", false},          {"modbus-unit", "99999999999", false},
      {"modbus-max-clients", "1", true},   {"modbus-max-clients", "256", true},
      {"modbus-max-clients", "0", false},  {"modbus-max-clients", "257", false},
      {"modbus-max-clients", "16x", false},
      {"modbus-idle-timeout", "0.5", true}, {"modbus-idle-timeout", "86400", true},
      {"modbus-idle-timeout", "0", false}, {"modbus-idle-timeout", "86400.5", false},
      {"modbus-idle-timeout", "nan", false}, {"modbus-idle-timeout", "inf", false},
      {"modbus-idle-timeout", "1e999", false}, {"modbus-idle-timeout", "-5", false},
      {"modbus-idle-timeout", "0x10", false},
      {"stale-after", "0.05", true},       {"stale-after", "3600", true},
      {"stale-after", "3601", false},      {"stale-after", "0", false},
      {"stale-after", "infinity", false},  {"stale-after", "NaN", false},
      {"stale-after", "1e-400", false},    // rounds to 0
      {"mqtt-rate", "0", true},            {"mqtt-rate", "2.5", true},
      {"mqtt-rate", "-1", false},          {"mqtt-rate", "inf", false},
      {"mqtt-rate", "nan", false},         {"mqtt-rate", "1e999", false},
      {"history-days", "1", true},         {"history-days", "36500", true},
      {"history-days", "0", false},        {"history-days", "36501", false},
      {"history-days", "1.5", false},
      // The shifts: a list of local start times, any order, none twice.
      {"shifts", "06:00,14:00,22:00", true}, {"shifts", "22:00, 6:00", true},
      {"shifts", "06:00,24:00", false},    {"shifts", "06:00,,22:00", false},
      {"shifts", "06:00,14:00,06:00", false}, {"shifts", "", false},
      // The page's address takes the forms of the Modbus one.
      {"http", "8080", true},              {"http", "[::1]:8080", true},
      {"http", "[::1]", false},            {"http", "0", false},
      {"http-max-clients", "256", true},   {"http-max-clients", "0", false},
      {"http-idle-timeout", "0.5", true},  {"http-idle-timeout", "nan", false},
      {"http-idle-timeout", "86401", false},
  };
  TempDir dir;
  const std::string file = dir.file("n.conf");
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const ParsedCommandLine line = ParseServiceCommandLine({std::string("--") + c.key, c.value});
    EXPECT_EQ(line.error.empty(), c.ok) << line.error;
    if (!c.ok) {
      EXPECT_NE(line.error.find(c.key), std::string::npos) << line.error;
    }

    WriteAll(file, std::string(c.key) + "=" + c.value + "\n");
    ServiceOptions o;
    std::string error;
    EXPECT_EQ(LoadServiceConfig(file, {}, &o, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find(std::string(c.key) + ": '"), std::string::npos) << error;
    }
  }
  // Each lands in its own field.
  const ParsedCommandLine line =
      ParseServiceCommandLine({"--modbus-unit", "7", "--modbus-max-clients", "3",
                               "--modbus-idle-timeout=2.5", "--stale-after", "0.25",
                               "--shifts", "22:00,06:00"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.shifts.starts, (std::vector<int>{22 * 60, 6 * 60}));
  EXPECT_EQ(ServiceOptions().shifts.starts, (std::vector<int>{6 * 60, 14 * 60, 22 * 60}));
  EXPECT_EQ(line.options.modbusUnit, 7);
  EXPECT_EQ(line.options.modbusMaxClients, 3);
  EXPECT_DOUBLE_EQ(line.options.modbusIdleTimeout, 2.5);
  EXPECT_DOUBLE_EQ(line.options.staleAfter, 0.25);
}

struct BadFile {
  std::string text;
  std::vector<const char*> says;  // each must be in the message
};

TEST(ServiceOptions, AKeyGivenTwiceOrJunkInTheFileIsNamedWithItsPlaceAndEscaped) {
  const BadFile files[] = {
      // Twice in two sections: the second would silently win.
      {"modbus=1502\n[service]\nmodbus=1503\n",
       {"'modbus' is given twice", "line 1 and line 3 in [service]"}},
      {"[service]\nport=/dev/ttyS1\nmodbus=1502\nport=/dev/ttyS2\n",
       {"'port' is given twice", "line 2 in [service] and line 4 in [service]"}},
      {"[General]\nmqtt-rate=1\n[service]\nmqtt-rate=1\n",
       {"'mqtt-rate' is given twice", "line 2 in [General] and line 4 in [service]"}},
      {"port=/dev/tty\x01S0\n", {"line 1: a control character (\\x01)", "'port=/dev/tty\\x01S0'"}},
      {"port=/dev/ttyS0\nmodbus=\x1b[31m1502\n", {"line 2: a control character (\\x1b)"}},
      {std::string("port=/dev/ttyS0\0more\n", 21), {"line 1", "\\x00"}},
      {std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), {"line 1", "\\x7fELF\\x02"}},
      {"port=/dev/tty\xff\xfeS0\n", {"line 1: bytes that are not UTF-8 text (\\xff\\xfe)"}},
      {"mqtt-id=caf\xc3\n", {"not UTF-8", "\\xc3"}},     // a character cut short
      {"mqtt-id=\xc0\xaf\n", {"not UTF-8", "\\xc0\\xaf"}},  // an overlong '/'
      {"mqtt-id=\xc2\x9b" "31m\n", {"a control character (\\xc2\\x9b)"}},       // a C1 control
      {"mqtt-id=a\tb\n", {"line 1", "mqtt-id", "control character (\\x09)"}},
      {"[plc]\nport=/dev/ttyS0\n", {"line 1: unknown section [plc]"}},
      {"[service\nport=/dev/ttyS0\n", {"line 1", "must end with ']'"}},
      {"port=/dev/ttyS0\nmodbus 1502\n", {"line 2: neither key=value"}},
      {"=1502\n", {"line 1: no key"}},
      {"mqtt-id=\"gap1\n", {"line 1", "not closed"}},
      {"mqtt-id=\"gap1\" x\n", {"line 1", "after the closing quote"}},
      {"modbus=\x1b]0;owned\x07:1502\n", {"\\x1b]0;owned\\x07"}},
      {"port=/dev/ttyS0\nmodbus-unit=nan\n", {"line 2: modbus-unit: 'nan'"}},
  };
  TempDir dir;
  const std::string file = dir.file("bad.conf");
  for (const BadFile& f : files) {
    SCOPED_TRACE(ini::Escaped(f.text));
    WriteAll(file, f.text);
    ServiceOptions o;
    std::string error;
    ASSERT_FALSE(LoadServiceConfig(file, {}, &o, &error));
    for (const char* part : f.says) EXPECT_NE(error.find(part), std::string::npos) << error;
    EXPECT_TRUE(printable(error)) << error;
    EXPECT_EQ(o.port, "");
  }
}

TEST(ServiceOptions, FileTakesCommentsQuotesCrLfAByteOrderMarkAndUtf8Text) {
  TempDir dir;
  const std::string file = dir.file("good.conf");
  WriteAll(file,
           "\xEF\xBB\xBF; written on a Windows machine\r\n"
           "# the test stand\r\n"
           "port \t= /dev/serial/by-id/usb-Pr\xC3\xBC" "fstand\r\n"
           "\r\n"
           "[SERVICE]\r\n"
           "mqtt-user = \" line 3 \"\r\n"
           "mqtt-ca=\"C:\\\\certs\\\\\\\"ca\\\".pem\"\r\n"
           "modbus=[::1]:1502\r\n");
  ServiceOptions o;
  std::string error;
  ASSERT_TRUE(LoadServiceConfig(file, {}, &o, &error)) << error;
  EXPECT_EQ(o.port, "/dev/serial/by-id/usb-Pr\xC3\xBC" "fstand");
  EXPECT_EQ(o.mqtt.user, " line 3 ");
  EXPECT_EQ(o.mqtt.caFile, "C:\\certs\\\"ca\".pem");
  EXPECT_EQ(o.modbusAddress, "::1");
  EXPECT_EQ(o.modbusPort, 1502);
}

// The broker's options by the one rule every door shares, on the command line and in the file:
// a taken value lands in its field and passes the whole check, a refused one is named with
// its key (and its line in the file) and the rule's message.
TEST(ServiceOptions, BrokerOptionsFollowTheSharedRuleOnTheLineAndInTheFile) {
  TempDir dir;
  const std::string file = dir.file("broker.conf");
  for (const BrokerOptionCase& c : BrokerOptionCases()) {
    SCOPED_TRACE(c.name);
    const ParsedCommandLine line =
        ParseServiceCommandLine({"--simulate", std::string("--") + c.key, c.value});
    // A control character cannot stand in the file at all: the file's own reading refuses it
    // first, so those rows are the command line's alone.
    const bool fileHoldsIt = ini::FindJunk(c.value, false) == std::string::npos;
    WriteAll(file, std::string(c.key) + "=\"" + c.value + "\"\n");
    ServiceOptions fromFile;
    fromFile.simulate = true;
    std::string fileError;
    const bool fileTaken = LoadServiceConfig(file, {}, &fromFile, &fileError);
    if (!*c.message) {
      ASSERT_EQ(line.error, "");
      ASSERT_TRUE(fileTaken) << fileError;
      std::string error;
      EXPECT_TRUE(CheckServiceOptions(line.options, &error)) << error;
      EXPECT_TRUE(line.options.mqtt == fromFile.mqtt);
      continue;
    }
    EXPECT_EQ(line.error.rfind(std::string("--") + c.key + ": ", 0), 0u) << line.error;
    EXPECT_NE(line.error.find(c.message), std::string::npos) << line.error;
    EXPECT_FALSE(fileTaken);
    if (fileHoldsIt) {
      EXPECT_NE(fileError.find(std::string("line 1: ") + c.key + ": "), std::string::npos)
          << fileError;
      EXPECT_NE(fileError.find(c.message), std::string::npos) << fileError;
    }
    for (const std::string& error : {line.error, fileError})
      EXPECT_EQ(error.find(kCasePassword), std::string::npos) << error;
  }
}

// The program itself: what the publisher or the Modbus server could not use stops the start
// with status 2 and a message, before any sensor is opened.
TEST(ServiceOptionsProgram, RefusesToStartWithStatus2) {
  TempDir dir;
  const QString ftp = QString::fromStdString(dir.file("ftp.conf"));
  const QString junk = QString::fromStdString(dir.file("junk.conf"));
  WriteAll(ftp.toStdString(), "mqtt=ftp://x\n");
  WriteAll(junk.toStdString(), "port=/dev/tty\x1b]0;owned\x07\n");
  const QString shifts = QString::fromStdString(dir.file("shifts.conf"));
  WriteAll(shifts.toStdString(), "# the plant's day\nshifts=06:00,14:00,22:60\n");
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"--simulate", "--mqtt", "http://x/y"}, "--mqtt: the broker address must start"},
      {{"--simulate", "--config", ftp}, "line 1: mqtt: the broker address must start"},
      {{"--simulate", "--mqtt-id", "a b"}, "mqtt-id: 'a b'"},
      {{"--simulate", "--mqtt-rate", "5000"}, "--mqtt-rate: '5000' is not a rate in Hz"},
      // Found before the service starts, not as connections that fail one after another.
      {{"--simulate", "--mqtt", "mqtts://127.0.0.1/plant", "--mqtt-ca",
        QString::fromStdString(dir.file("none.pem"))},
       "<3>mqtt-ca: cannot read the CA file"},
      {{"--simulate", "--config", junk}, "a control character (\\x1b)"},
      {{"--simulate", "--modbus", "999.1.1.1:1502"}, "'999.1.1.1' is neither"},
      {{"--simulate", "--stale-after", "nan"}, "--stale-after: 'nan'"},
      {{"--simulate", "--shifts", "06:00,2pm"}, "--shifts: '06:00,2pm' is not a list of shift"},
      {{"--simulate", "--config", shifts},
       "line 2: shifts: '06:00,14:00,22:60' is not a list of shift starts: shift 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("NOTIFY_SOCKET");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVEX_BINARY_DIR "/serve/orvex-zevord"), c.args);
    ASSERT_TRUE(p.waitForFinished(30000)) << "still running";
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << "a raw escape reached the log";
  }
}

}  // namespace
