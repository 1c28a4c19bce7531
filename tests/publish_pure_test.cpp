// What goes to the broker: the broker address, the sensor id, the payloads, the rate
// thinning, the alarm edges, the queue bound and the back-off; what the log tells of it.
#include <gtest/gtest.h>

#include <vector>

#include "core/publish_flow.h"
#include "core/publish_format.h"

namespace {

using publish::BrokerUrl;

// One address and the parts it must parse into; the defaults let refused rows give only a name,
// the text and false.
struct UrlCase {
  const char* name;
  const char* text;
  bool ok;
  bool tls = false;
  const char* host = "";
  int port = 0;
  const char* prefix = "";
};

// Worked defaults: mqtt without a port gets 1883, mqtts gets 8883; a bracketed v6 address loses
// its brackets; the prefix must be present and have no empty level, no wildcard and no trailing
// slash.
const UrlCase kUrls[] = {
    {"plain with port", "mqtt://127.0.0.1:1884/plant", true, false, "127.0.0.1", 1884, "plant"},
    {"plain default port", "mqtt://broker.local/plant", true, false, "broker.local", 1883, "plant"},
    {"tls default port", "mqtts://broker/plant", true, true, "broker", 8883, "plant"},
    {"prefix of several levels, trailing slash dropped", "mqtt://h/plant/line3/", true, false,
     "h", 1883, "plant/line3"},
    {"v6 address with port", "mqtt://[::1]:1990/p", true, false, "::1", 1990, "p"},
    {"other scheme", "http://h/p", false},
    {"no prefix", "mqtt://h:1883", false},
    {"empty prefix", "mqtt://h/", false},
    {"empty host", "mqtt://:1883/p", false},
    {"port zero", "mqtt://h:0/p", false},
    {"port too large", "mqtt://h:65536/p", false},
    {"port not a number", "mqtt://h:12a/p", false},
    {"empty port", "mqtt://h:/p", false},
    {"wildcard in prefix", "mqtt://h/plant/#", false},
    {"empty level in prefix", "mqtt://h/a//b", false},
    {"credentials in the address", "mqtt://user:secret@h/p", false},
};

TEST(BrokerUrl, ParsesOrRefuses) {
  for (const UrlCase& c : kUrls) {
    SCOPED_TRACE(c.name);
    BrokerUrl url;
    std::string error;
    // ASSERT ends the whole test at the first row whose accept or refuse is wrong, printing the
    // parser's error.
    ASSERT_EQ(publish::ParseBrokerUrl(c.text, &url, &error), c.ok) << error;
    if (!c.ok) {
      // A refusal must always come with a non-empty error text.
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(url.tls, c.tls);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.prefix, c.prefix);
  }
}

TEST(BrokerUrl, RefusalNeverRepeatsThePassword) {
  std::string error;
  BrokerUrl url;
  // The refusal text may name the fault, but must not contain the password from the address.
  ASSERT_FALSE(publish::ParseBrokerUrl("mqtt://op:hunter2@h/p", &url, &error));
  EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

TEST(SensorId, DefaultIsStableAndUsableAsTopicLevel) {
  publish::SensorIdentity a{"ORVEX virtual sensor V2.20", 220, 1, 350, 100};
  publish::SensorIdentity b = a;
  b.firmware = "another text";  // the text alone does not make another sensor
  // The id is built only from the numbers: board 100, CCD type 1, resolution 350 and version 220
  // give b100-c1-r350-v220, so changing the firmware text keeps the same id.
  EXPECT_EQ(publish::DefaultSensorId(a), "orvex-b100-c1-r350-v220");
  EXPECT_EQ(publish::DefaultSensorId(a), publish::DefaultSensorId(b));
  EXPECT_TRUE(publish::IsValidSensorId(publish::DefaultSensorId(a)));

  struct IdCase {
    std::string id;
    bool valid;
  };
  // Letters, digits, hyphen, underscore and dot are accepted; an empty id, the topic characters /,
  // + and #, a space and a 65-character id are refused.
  const IdCase ids[] = {{"line3-left", true}, {"L3_left.2", true}, {"", false},
                        {"a/b", false},       {"a+b", false},      {"a#", false},
                        {"with space", false}, {std::string(65, 'x'), false}};
  for (const IdCase& c : ids) EXPECT_EQ(publish::IsValidSensorId(c.id), c.valid) << c.id;
}

TEST(Payloads, CarryEveryFieldAsJson) {
  publish::ValuesSample s;
  s.sequence = 41;
  s.receivedMicros = 1797000000123456LL;
  s.wallClock = "2026-12-16T21:00:00.123Z";
  s.raw.leftEdge = 413;
  s.raw.rightEdge = 617;
  s.raw.edges = 2;
  s.raw.measured = 515;
  s.raw.micrometres = -15450;
  s.raw.setPoint = 512;
  s.raw.tolerance = 3;
  // Worked band: measured 515 against set point 512 with tolerance 3 is three away, so
  // in_tolerance is true.
  EXPECT_EQ(publish::ValuesPayload(s),
            "{\"seq\":41,\"time\":\"2026-12-16T21:00:00.123Z\",\"received_us\":1797000000123456,"
            "\"left_edge\":413,\"right_edge\":617,\"edges\":2,\"measured\":515,"
            "\"micrometres\":-15450,\"set_point\":512,\"tolerance\":3,\"in_tolerance\":true}");
  s.raw.measured = 516;  // one past the band
  EXPECT_NE(publish::ValuesPayload(s).find("\"in_tolerance\":false"), std::string::npos);
  // An alarm payload with false has state "out" and carries only the fields needed to judge the
  // crossing.
  EXPECT_EQ(publish::AlarmPayload(s, false),
            "{\"state\":\"out\",\"seq\":41,\"time\":\"2026-12-16T21:00:00.123Z\","
            "\"received_us\":1797000000123456,\"measured\":516,\"set_point\":512,"
            "\"tolerance\":3}");

  // The firmware text is bytes of an unknown code page: the payload stays valid JSON.
  const publish::SensorIdentity id{"V\"2\\\x01\xE9", 220, 1, 350, 100};
  EXPECT_EQ(publish::InfoPayload(id),
            "{\"firmware\":\"V\\\"2\\\\\\u0001\\u00e9\",\"firmware_version\":220,"
            "\"ccd_type\":1,\"ccd_resolution\":350,\"board\":100,\"units\":{"
            "\"left_edge\":\"pixel\",\"right_edge\":\"pixel\",\"edges\":\"count\","
            "\"measured\":\"pixel\",\"micrometres\":\"\\u00b5m\",\"set_point\":\"pixel\","
            "\"tolerance\":\"pixel\",\"received_us\":\"\\u00b5s\"}}");

  // Thinned to a rate, a message also sums up its period.
  const publish::PeriodSummary period{4, 505, 530, 512.25, -175, 450, 6.25};
  s.period = &period;
  const std::string thinned = publish::ValuesPayload(s);
  // With a period summary attached, it follows in_tolerance, and the means are printed with three
  // decimals (512.25 as 512.250).
  EXPECT_NE(thinned.find(",\"in_tolerance\":false,\"period\":{\"replies\":4,\"measured_min\":505,"
                         "\"measured_max\":530,\"measured_mean\":512.250,\"micrometres_min\":-175,"
                         "\"micrometres_max\":450,\"micrometres_mean\":6.250}}"),
            std::string::npos)
      << thinned;
}

TEST(RateThinner, KeepsTheAverageRateWithoutBursts) {
  struct Case {
    const char* name;
    double hz;
    std::vector<double> times;
    std::vector<bool> taken;
  };
  // At 10 Hz a reply is due every 0.1 s: at 0.12 one is taken, 0.16 is too soon, and 0.20 is taken
  // because the schedule runs from 0.1 and 0.2, not from 0.12. After the gap, 1.04 and 1.08 are
  // refused, so missed slots are not made up in a burst.
  const Case cases[] = {
      {"zero takes every reply", 0, {0, 0.001, 0.002}, {true, true, true}},
      {"26 replies a second thinned to 10",
       10,
       {0.00, 0.04, 0.08, 0.12, 0.16, 0.20, 0.24},
       {true, false, false, true, false, true, false}},
      {"after a gap no burst", 10, {0.0, 1.0, 1.04, 1.08, 1.12}, {true, true, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish::RateThinner thinner(c.hz);
    for (size_t i = 0; i < c.times.size(); ++i)
      EXPECT_EQ(thinner.take(c.times[i]), c.taken[i]) << "reply " << i;
  }
}

TEST(PeriodStats, SumsUpOnePeriodAndStartsAfresh) {
  publish::PeriodStats stats;
  rawcsv::RawSample r;
  for (const int m : {510, 498, 530}) {
    r.measured = static_cast<uint16_t>(m);
    // Micrometres are (m - 512) * 25, so 498 gives -350 and 530 gives 450; the mean of the three
    // is 1538 / 3.
    r.micrometres = (m - 512) * 25;
    stats.add(r);
  }
  publish::PeriodSummary p = stats.take();
  EXPECT_EQ(p.replies, 3);
  EXPECT_EQ(p.measuredMin, 498);
  EXPECT_EQ(p.measuredMax, 530);
  EXPECT_DOUBLE_EQ(p.measuredMean, 1538.0 / 3);
  EXPECT_EQ(p.micrometresMin, -350);
  EXPECT_EQ(p.micrometresMax, 450);
  // The next period knows nothing of the last one's extremes.
  r.measured = 600;
  r.micrometres = 2200;
  stats.add(r);
  p = stats.take();
  EXPECT_EQ(p.replies, 1);
  EXPECT_EQ(p.measuredMin, 600);
  EXPECT_EQ(p.micrometresMin, 2200);
  // A take with nothing added since the last one reports zero replies.
  EXPECT_EQ(stats.take().replies, 0);
}

TEST(AlarmDetector, ReportsEachCrossingOnce) {
  using publish::AlarmEdge;
  struct Case {
    const char* name;
    std::vector<bool> in;
    std::vector<AlarmEdge> edges;
  };
  // Only changes are reported: a first reply outside already counts as leaving, and each return
  // gives Back once.
  const Case cases[] = {
      {"starting inside says nothing", {true, true}, {AlarmEdge::None, AlarmEdge::None}},
      {"starting outside is an alarm", {false, false}, {AlarmEdge::Left, AlarmEdge::None}},
      {"leaves and comes back",
       {true, false, false, true, true, false},
       {AlarmEdge::None, AlarmEdge::Left, AlarmEdge::None, AlarmEdge::Back, AlarmEdge::None,
        AlarmEdge::Left}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish::AlarmDetector detector;
    for (size_t i = 0; i < c.in.size(); ++i) EXPECT_EQ(detector.step(c.in[i]), c.edges[i]) << i;
  }
}

TEST(BoundedQueue, DropsTheOldestAndCountsThem) {
  // With room for 3, pushing 0 to 4 drops 0 and 1, the oldest; the remaining three come out in the
  // order they went in.
  publish::BoundedQueue queue(3);
  for (int i = 0; i < 5; ++i) queue.push({"values", std::to_string(i)});
  EXPECT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue.dropped(), 2);
  publish::Message m;
  std::vector<std::string> left;
  while (queue.pop(&m)) left.push_back(m.payload);
  EXPECT_EQ(left, (std::vector<std::string>{"2", "3", "4"}));
  EXPECT_FALSE(queue.pop(&m));
}

TEST(Backoff, DoublesUpToTheCeilingAndStartsAgainAfterSuccess) {
  // Starting at 0.5 s and doubling, the waits reach the ceiling of 4 and stay there; reset starts
  // again at 0.5.
  publish::Backoff backoff(0.5, 4);
  std::vector<double> waits;
  for (int i = 0; i < 6; ++i) waits.push_back(backoff.next());
  EXPECT_EQ(waits, (std::vector<double>{0.5, 1, 2, 4, 4, 4}));
  backoff.reset();
  EXPECT_EQ(backoff.next(), 0.5);
}

// A broker that is down, then comes and goes every few seconds, fills the log with at most a
// trouble and a connection a minute; the first trouble and the first connection are told at once.
TEST(TroubleReport, TellsATroubleAtOnceThenAtMostOnceAMinute) {
  struct Step {
    double at;
    bool connects;  // else a trouble
    bool told;
  };
  const Step steps[] = {
      {0, false, true},    // the broker is down at the start
      {8, false, false},   // still down
      {59, false, false},
      {60, false, true},   // a minute on: told again
      {61, true, true},    // back: the trouble told before ends in the log
      {63, false, false},  // comes and goes within the minute: nothing more
      {64, true, false},
      {70, false, false},
      {71, true, false},   // connected, and the log's last word is a connection
      {125, false, true},
      {126, true, true},
  };
  // With a minute of 60 s, the trouble at 60 is told again because a full minute has passed since
  // the one at 0, and the one at 125 is more than a minute after 60. A connection is told only
  // when a trouble was told since the last connection told, so 61 and 126 are told but 64 and 71
  // are not.
  publish::TroubleReport report(60);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    EXPECT_EQ(s.connects ? report.connected() : report.trouble(s.at), s.told);
  }
  publish::TroubleReport fresh(60);
  // A fresh report tells its first connection, and a second connection with no trouble between is
  // not told.
  EXPECT_TRUE(fresh.connected());  // the first connection
  EXPECT_FALSE(fresh.connected());
}

}  // namespace
