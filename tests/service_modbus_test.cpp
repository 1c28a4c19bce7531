// The service's Modbus server against clients that misbehave, and its answers' validity: a
// bare-socket client sends what no library sends, the virtual sensor is made silent, and the
// kernel's own socket list says where the service listens.
#include <arpa/inet.h>
#include <netdb.h>
#include <signal.h>

#include <set>

#include "tests/support/raw_modbus.h"
#include "tests/support/service_fixture.h"

namespace {

constexpr int kReadCoils = 1, kReadInputs = 2, kReadHolding = 3, kReadInput = 4,
              kWriteRegister = 6;

// Polls `read` until it gives `want`, for at most `seconds`.
template <typename Read>
bool eventually(Read read, std::vector<int> want, double seconds = 20.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until)
    if (read() == want) return true;
  return false;
}

// Waits until the sensor has received a frame with `order`.
bool receivedOrder(const sim::VirtualSensor& sensor, int order, double seconds = 10.0) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until)
    if (countOrders(sensor.receivedFrames(), order) > 0) return true;
  return false;
}

// The addresses the kernel lists as listening on TCP `port` ("127.0.0.1", "::1", ...).
std::set<std::string> listeningOn(int port) {
  std::set<std::string> found;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
      const std::vector<std::string> w = words(line);
      if (w.size() < 4 || w[3] != "0A") continue;  // LISTEN
      const std::string local = w[1];
      const size_t colon = local.find(':');
      if (std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
      const std::string hex = local.substr(0, colon);
      char text[INET6_ADDRSTRLEN] = {};
      if (hex.size() == 8) {
        in_addr a{};
        a.s_addr = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));  // as the kernel stores it
        inet_ntop(AF_INET, &a, text, sizeof text);
      } else {
        in6_addr a{};
        for (int i = 0; i < 4; ++i) {
          const uint32_t part = static_cast<uint32_t>(std::stoul(hex.substr(8 * i, 8), nullptr, 16));
          std::memcpy(a.s6_addr + 4 * i, &part, 4);
        }
        inet_ntop(AF_INET6, &a, text, sizeof text);
      }
      found.insert(text);
    }
  }
  return found;
}

// What the system's resolver gives for `name`.
std::set<std::string> resolved(const char* name) {
  std::set<std::string> out;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0) return out;
  for (addrinfo* i = found; i; i = i->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* a = i->ai_family == AF_INET
                        ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(i->ai_addr)->sin_addr)
                        : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(i->ai_addr)->sin6_addr);
    inet_ntop(i->ai_family, a, text, sizeof text);
    out.insert(text);
  }
  freeaddrinfo(found);
  return out;
}

class ServiceModbus : public Service {
 protected:
  // The service polling, writable, with `more` options.
  void startPolling(QStringList more = {}) {
    start(QStringList{"--modbus-writable"} + more);
    ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
    ASSERT_TRUE(polling()) << log;
  }
  // The service still runs and still polls.
  void expectServing() {
    ASSERT_EQ(service.state(), QProcess::Running) << log;
    const long long seq = sequence();
    EXPECT_TRUE(polling(seq + 3)) << log;
  }
};

// A write keeps its client waiting while the sensor is busy with it: a second writer is told
// busy, and the first hanging up before its answer must not take the service down.
TEST_F(ServiceModbus, TwoWritersAndAHangUpLeaveTheServiceAnswering) {
  startPolling();
  sensor->clearReceived();
  RawModbus a, b;
  ASSERT_TRUE(a.connect(modbusPort));
  ASSERT_TRUE(b.connect(modbusPort));
  ASSERT_TRUE(a.send(RawModbus::frame(1, 1, kWriteRegister, 6, 600)));
  ASSERT_TRUE(receivedOrder(*sensor, kWriteRamPage));  // A's write is on the line
  EXPECT_EQ(b.request(1, kWriteRegister, 6, 700), std::vector<int>{-6});
  a.close();  // before its answer
  expectServing();
  // The write went through all the same; the registers show it.
  EXPECT_TRUE(eventually([&] { return registers({"hr", "6", "1"}); }, {600})) << log;
}

// A request cut off at any byte and then a hang-up: no byte count leaves the service stuck or
// dead, and a whole write whose client went is carried out and its answer dropped.
TEST_F(ServiceModbus, AHangUpAtEveryByteOfAWriteLeavesTheServiceAnswering) {
  startPolling();
  const std::vector<uint8_t> write = RawModbus::frame(1, 1, 16, 6, 2, {520, 90});
  for (size_t cut = 1; cut <= write.size(); ++cut) {
    RawModbus c;
    ASSERT_TRUE(c.connect(modbusPort));
    ASSERT_TRUE(c.send(std::vector<uint8_t>(write.begin(), write.begin() + cut)));
  }
  expectServing();
  EXPECT_TRUE(eventually([&] { return registers({"hr", "6", "2"}); }, {520, 90})) << log;
}

// The set point is read back before the answer leaves: the first read after the answer on the
// same connection holds it, in the holding and in the input registers.
TEST_F(ServiceModbus, RegisterSixHoldsTheWrittenValueInTheFirstReadAfterTheAnswer) {
  startPolling();
  RawModbus c;
  ASSERT_TRUE(c.connect(modbusPort));
  for (int value : {600, 480, 555}) {
    ASSERT_EQ(c.request(1, kWriteRegister, 6, value), std::vector<int>{0}) << log;
    EXPECT_EQ(c.request(1, kReadHolding, 6, 1), std::vector<int>{value});
    EXPECT_EQ(c.request(1, kReadInput, 6, 1), std::vector<int>{value});
  }
}

struct UnitRow {
  const char* name;
  int unit;
  bool answered;
};
class UnitIds : public ServiceModbus, public ::testing::WithParamInterface<UnitRow> {};

// 1 (the configured unit), 0 and 255 (the id Modbus TCP recommends for a device addressed
// directly) are served; any other id is a device behind no gateway: exception 0x0B.
TEST_P(UnitIds, AreAnsweredOrRefusedWithGatewayTargetFailed) {
  start();
  ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
  RawModbus c;
  ASSERT_TRUE(c.connect(modbusPort));
  const std::vector<int> r = c.request(GetParam().unit, kReadInput, 12, 2);
  if (GetParam().answered)
    EXPECT_EQ(r.size(), 2u);
  else
    EXPECT_EQ(r, std::vector<int>{-0x0B});
}

INSTANTIATE_TEST_SUITE_P(Table, UnitIds,
                         ::testing::Values(UnitRow{"One", 1, true}, UnitRow{"Zero", 0, true},
                                           UnitRow{"Direct255", 255, true},
                                           UnitRow{"Two", 2, false}, UnitRow{"Other247", 247, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame whose header lies cannot be framed: that connection is closed, the others go on.
struct BadFrameRow {
  const char* name;
  std::vector<uint8_t> frame;
};
class BadFrames : public ServiceModbus, public ::testing::WithParamInterface<BadFrameRow> {};

TEST_P(BadFrames, CloseThatConnectionOnly) {
  start();
  ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
  RawModbus bystander, liar;
  ASSERT_TRUE(bystander.connect(modbusPort));
  ASSERT_TRUE(liar.connect(modbusPort));
  ASSERT_TRUE(liar.send(GetParam().frame));
  EXPECT_TRUE(liar.closedByServer());
  EXPECT_EQ(bystander.request(1, kReadInput, 12, 2).size(), 2u);
}

std::vector<uint8_t> withHeader(int protocol, int length, std::vector<uint8_t> pdu) {
  std::vector<uint8_t> f{0, 9, static_cast<uint8_t>(protocol >> 8), static_cast<uint8_t>(protocol),
                         static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 1};
  f.insert(f.end(), pdu.begin(), pdu.end());
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadFrames,
    ::testing::Values(
        BadFrameRow{"LengthLongerThanTheRead", withHeader(0, 9, {4, 0, 0, 0, 2, 0, 0, 0})},
        BadFrameRow{"LengthShorterThanTheRead", withHeader(0, 4, {4, 0, 0, 0, 2})},
        BadFrameRow{"LengthZero", withHeader(0, 0, {4, 0, 0, 0, 2})},
        BadFrameRow{"ProtocolIdOne", withHeader(1, 6, {4, 0, 0, 0, 2})},
        BadFrameRow{"ByteCountBeyondTheLength", withHeader(0, 11, {16, 0, 6, 0, 2, 8, 1, 0, 0, 50})}),
    [](const auto& info) { return std::string(info.param.name); });

// The PLC's interlock bit: "in tolerance" and "value fresh" drop once the newest value is older
// than the stale age, while the port is still open and the polling loop still waits.
TEST_F(ServiceModbus, InToleranceDropsWhenTheSensorGoesSilent) {
  sensor->setObjectFrozen(true);
  start();
  ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
  ASSERT_TRUE(polling(3)) << log;
  // A tolerance band around whatever the object shows, so the bit is 1 before the silence.
  uint16_t page[15];
  sensor->ramPage(0, page);
  RawModbus c;
  ASSERT_TRUE(c.connect(modbusPort));
  const std::vector<int> measured = c.request(1, kReadInput, 0, 1);
  ASSERT_EQ(measured.size(), 1u);
  page[6] = static_cast<uint16_t>(measured[0]);
  page[7] = 50;
  sensor->setRamPage(0, page);
  ASSERT_TRUE(eventually([&] { return c.request(1, kReadInputs, 0, 4); }, {1, 1, 1, 1})) << log;

  sensor->setFault(sim::Fault::Silent);
  ASSERT_TRUE(eventually([&] { return c.request(1, kReadInputs, 3, 1); }, {0})) << log;
  EXPECT_EQ(c.request(1, kReadInputs, 1, 1), std::vector<int>{0});
  EXPECT_EQ(c.request(1, kReadInput, 8, 1), std::vector<int>{0});
  // Once the loop gives the sensor up, the port is closed: still 0.
  ASSERT_TRUE(waitForLog("stopped answering")) << log;
  EXPECT_EQ(c.request(1, kReadInputs, 0, 4), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(c.request(1, kReadInput, 8, 1), std::vector<int>{0});
}

// A name is bound on every address the resolver gives for it, and nowhere else.
TEST_F(ServiceModbus, LocalhostIsBoundExactlyWhereItResolves) {
  const int port = modbusPort;
  modbusPort = 0;
  start({"--modbus", "localhost:" + QString::number(port)});
  ASSERT_TRUE(waitForLog("modbus: listening on")) << log;
  EXPECT_EQ(listeningOn(port), resolved("localhost")) << log;
}

TEST_F(ServiceModbus, AnIpv6LiteralIsBoundAsGiven) {
  const int port = modbusPort;
  modbusPort = 0;
  start({"--modbus", "[::1]:" + QString::number(port)});
  ASSERT_TRUE(waitForLog("modbus: listening on [::1]:" + std::to_string(port))) << log;
  EXPECT_EQ(listeningOn(port), std::set<std::string>{"::1"});
  modbusPort = port;
  RawModbus c;
  ASSERT_TRUE(c.connect(port, "::1"));
  EXPECT_EQ(c.request(1, kReadCoils, 0, 2).size(), 2u);
}

// Idle clients up to the limit do not lock the PLC out for good: one more is refused (and
// logged), and once the idle ones are closed the next one is served.
TEST_F(ServiceModbus, IdleClientsAtTheLimitLetTheNextInAfterTheIdleTimeout) {
  start({"--modbus-max-clients", "3", "--modbus-idle-timeout", "1"});
  ASSERT_TRUE(waitForLog("<6>connected to ")) << log;
  RawModbus idle[3], late;
  for (RawModbus& c : idle) ASSERT_TRUE(c.connect(modbusPort));
  ASSERT_TRUE(late.connect(modbusPort));  // the kernel takes it; the service closes it
  EXPECT_TRUE(late.closedByServer()) << log;
  EXPECT_TRUE(waitForLog("connection(s) refused")) << log;
  for (RawModbus& c : idle) EXPECT_TRUE(c.closedByServer(10.0)) << log;
  RawModbus plc;
  ASSERT_TRUE(plc.connect(modbusPort));
  EXPECT_EQ(plc.request(1, kReadInput, 12, 2).size(), 2u) << log;
}

// Writes during the start-up conversation are told busy, not failed.
TEST_F(ServiceModbus, AWriteDuringTheStartUpIsBusy) {
  sensor->setFault(sim::Fault::Delay, 300);  // a slow start-up to write into
  start({"--modbus-writable"});
  ASSERT_TRUE(waitForLog("modbus: listening on")) << log;
  RawModbus c;
  ASSERT_TRUE(c.connect(modbusPort));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sensor->receivedFrames().empty() && std::chrono::steady_clock::now() < until) {
  }
  ASSERT_FALSE(sensor->receivedFrames().empty()) << "the start-up did not begin";
  EXPECT_EQ(c.request(1, kWriteRegister, 6, 600), std::vector<int>{-6}) << log;
}

// A write the sensor did not confirm leaves the registers showing what the sensor holds: once
// it answers again, both pages are read back.
TEST_F(ServiceModbus, AnUnconfirmedWriteIsFollowedByAReadBack) {
  startPolling();
  sensor->setFault(sim::Fault::LostWrites);
  RawModbus c;
  ASSERT_TRUE(c.connect(modbusPort));
  EXPECT_EQ(c.request(1, kWriteRegister, 0, 800), std::vector<int>{-4}) << log;
  ASSERT_TRUE(waitForLog("read back after an unconfirmed write")) << log;
  uint16_t ram[15];
  sensor->ramPage(0, ram);
  EXPECT_EQ(c.request(1, kReadHolding, 0, 1), std::vector<int>{ram[0]});
}

// SIGHUP reads the file again while the polling goes on: no reply is given up for it. A stop
// leaves exactly one reply uncounted (the one on the line when it came); each reload used to
// leave one more.
TEST_F(ServiceModbus, SighupKeepsTheReplyInFlight) {
  const std::string conf = dir.file("service.conf");
  WriteAll(conf, "modbus-writable=true\n");
  startPolling({"--config", QString::fromStdString(conf)});
  for (int i = 1; i <= 3; ++i) {
    ::kill(static_cast<pid_t>(service.processId()), SIGHUP);
    ASSERT_TRUE(waitForLog("reload: configuration read again", i)) << log;
    const long long seq = sequence();
    ASSERT_TRUE(polling(seq + 2)) << log;
  }
  EXPECT_EQ(modbus({"wc", "0", "0"}), "ok");
  ASSERT_TRUE(waitForLog("polling stopped")) << log;
  ASSERT_TRUE(eventually([&] { return registers({"di", "2", "1"}); }, {0})) << log;
  std::ifstream in(dir.file("line.log"));
  long long replies = 0;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = words(line);
    replies += w.size() > 2 && w[1] == "RX" && w[2] == "RawValues";
  }
  EXPECT_EQ(replies - sequence(), 1) << log;
}

}  // namespace
