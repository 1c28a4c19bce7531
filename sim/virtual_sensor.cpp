#include "sim/virtual_sensor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "core/frame_codec.h"
#include "sim/pty_line.h"
#include "sim/scenarios.h"
#include "sim/sensor_model.h"

namespace sim {

using Clock = std::chrono::steady_clock;

namespace {

// 19200 baud with a start and a stop bit: ten bit times, 520.8 us, per byte.
constexpr auto kByteTime = std::chrono::nanoseconds(520833);
constexpr int kPacedChunk = 8;          // bytes handed to the line at a time when paced
constexpr size_t kLogLimit = 10000;     // requests kept in the wire log
constexpr int kRxCapacity = 1024;       // bytes of an unfinished request kept at most
constexpr int kPollMs = 50;
constexpr int kNoClientPauseMs = 20;    // the master reports hang-up at once; do not spin
constexpr auto kStaleInput = std::chrono::milliseconds(500);  // a half request is dropped
const uint8_t kStray[] = {0x7E, 0xFF, 0x13};
const uint8_t kExtra[] = {0xEE, 0xEE, 0xEE, 0xEE};

struct FaultEntry {
  Fault fault;
  const char* name;
};
const FaultEntry kFaults[] = {
    {Fault::None, "none"},           {Fault::Silent, "silent"},
    {Fault::WrongSync, "wrong-sync"}, {Fault::DropReply, "drop-reply"},
    {Fault::ShortReply, "short-reply"}, {Fault::Delay, "delay"},
    {Fault::StrayBytes, "stray-bytes"}, {Fault::LongReply, "long-reply"},
    {Fault::DelayOnce, "delay-once"},   {Fault::WrongOrder, "wrong-order"},
    {Fault::UnackedWrites, "unacked-writes"}, {Fault::LostWrites, "lost-writes"},
};

}  // namespace

const char* faultName(Fault fault) {
  for (const FaultEntry& f : kFaults)
    if (f.fault == fault) return f.name;
  return "none";
}

bool faultFromName(const std::string& name, Fault* fault) {
  for (const FaultEntry& f : kFaults) {
    if (name == f.name) {
      *fault = f.fault;
      return true;
    }
  }
  return false;
}

struct VirtualSensor::Impl {
  explicit Impl(const Options& o)
      : options(o),
        model(scenarioIdentity(o.scenario), o.procedureMs / 1000.0),
        epoch(Clock::now()) {}

  double seconds(Clock::time_point t) const {
    return std::chrono::duration<double>(t - epoch).count();
  }

  void run();
  void consume(Clock::time_point now);
  void answer(const frame::Request& request, Clock::time_point lineEnd);
  bool sleepUntil(Clock::time_point when);  // false once stopping
  void send(const Reply& reply, Clock::time_point start, bool paced);

  // Guarded by mutex: options, model, log.
  mutable std::mutex mutex;
  Options options;
  SensorModel model;
  std::deque<ReceivedFrame> log;

  PtyLine line;
  std::thread thread;
  std::mutex stopMutex;
  std::condition_variable stopCv;
  bool stopping = false;
  const Clock::time_point epoch;

  // Receive state, sensor thread only.
  uint8_t rx[kRxCapacity];
  int rxLength = 0;
  Clock::time_point rxFirst;     // arrival of the oldest byte kept
  Clock::time_point rxLast;      // arrival of the newest byte
  Clock::time_point rxLineEnd;   // when the last request would have finished on a real line
  Clock::time_point txLineEnd;   // when the last reply would have finished on a real line
  Clock::time_point lastReplyOut;  // when the last byte of the last reply was written

  std::FILE* wireTimes = nullptr;  // see Options::wireTimesFile; sensor thread only
  void noteRequest(uint16_t order, Clock::time_point firstByte);
  bool clientPresent = false;  // no client holds the slave until one is seen
  std::atomic<int> hangUps{0};
};

void VirtualSensor::Impl::noteRequest(uint16_t order, Clock::time_point firstByte) {
  if (!wireTimes) return;
  const auto ns = [](Clock::time_point t) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
  };
  std::fprintf(wireTimes, "%u %lld %lld\n", static_cast<unsigned>(order), ns(firstByte), ns(lastReplyOut));
}

bool VirtualSensor::Impl::sleepUntil(Clock::time_point when) {
  std::unique_lock<std::mutex> lock(stopMutex);
  return !stopCv.wait_until(lock, when, [this] { return stopping; });
}

void VirtualSensor::Impl::run() {
  while (true) {
    {
      std::lock_guard<std::mutex> lock(stopMutex);
      if (stopping) return;
    }
    const PtyLine::Status status = line.wait(kPollMs);
    const Clock::time_point now = Clock::now();
    if (status == PtyLine::Status::NoClient) {
      rxLength = 0;  // half a request from a client that has gone
      if (clientPresent) ++hangUps;
      clientPresent = false;
      if (!sleepUntil(now + std::chrono::milliseconds(kNoClientPauseMs))) return;
      continue;
    }
    clientPresent = true;
    if (status == PtyLine::Status::Idle) {
      if (rxLength > 0 && now - rxLast > kStaleInput) rxLength = 0;
      continue;
    }
    if (rxLength == kRxCapacity) rxLength = 0;  // garbage without a sync word
    const int n = line.read(rx + rxLength, kRxCapacity - rxLength);
    if (n < 0) {
      rxLength = 0;
      if (!sleepUntil(now + std::chrono::milliseconds(kNoClientPauseMs))) return;
      continue;
    }
    if (n == 0) continue;
    if (rxLength == 0) rxFirst = now;
    rxLength += n;
    rxLast = now;
    consume(now);
  }
}

// Takes every complete request out of the receive buffer. A request starts with the sync
// word 00 55; bytes before it are skipped, and a candidate whose order code the sensor
// does not know is taken for garbage, so the search moves on by one byte.
void VirtualSensor::Impl::consume(Clock::time_point now) {
  int start = 0;
  while (true) {
    while (start < rxLength &&
           !(rx[start] == 0x00 && (start + 1 == rxLength || rx[start + 1] == 0x55)))
      ++start;
    if (rxLength - start < frame::kFrameBytes) break;
    const frame::Request request = frame::DecodeRequest(rx + start);
    if (request.order < 1 || request.order > 13) {
      ++start;
      continue;
    }
    start += frame::kFrameBytes;
    // On a real line the request's 36 bytes take their time; the reply cannot start before
    // they are through, nor before the previous reply has left.
    const Clock::time_point lineStart = std::max(rxFirst, rxLineEnd);
    rxLineEnd = lineStart + frame::kFrameBytes * kByteTime;
    noteRequest(request.order, rxFirst);
    answer(request, rxLineEnd);
    {
      std::lock_guard<std::mutex> lock(stopMutex);
      if (stopping) return;
    }
  }
  std::memmove(rx, rx + start, static_cast<size_t>(rxLength - start));
  rxLength -= start;
  if (start > 0) rxFirst = now;
}

void VirtualSensor::Impl::answer(const frame::Request& request, Clock::time_point lineEnd) {
  Reply reply;
  bool paced;
  Clock::time_point startAt;
  {
    std::lock_guard<std::mutex> lock(mutex);
    ReceivedFrame f{request.sync, request.order, request.sub, {}};
    std::memcpy(f.payload, request.payload, sizeof f.payload);
    log.push_back(f);
    if (log.size() > kLogLimit) log.pop_front();

    const Fault fault = options.fault;
    // A silent sensor is as good as unplugged: the request changes nothing.
    if (fault == Fault::Silent) return;
    const bool pageWrite = request.order == 1 || request.order == 3;
    if (fault == Fault::LostWrites && pageWrite) return;
    const Clock::time_point now = Clock::now();
    model.setProcedureSeconds(options.procedureMs / 1000.0);
    if (!model.handle(request, seconds(now), reply)) return;
    if (fault == Fault::UnackedWrites && pageWrite) return;
    if (fault == Fault::DropReply) {
      options.fault = Fault::None;  // only the next reply is lost
      return;
    }
    if (fault == Fault::WrongSync && reply.isFrame) frame::PutWord(reply.bytes, 0, frame::kRequestSync);
    if (fault == Fault::WrongOrder && reply.isFrame)
      frame::PutWord(reply.bytes, 2, static_cast<uint16_t>(request.order % frame::kLastOrder + 1));
    if (fault == Fault::ShortReply) reply.length -= 1;
    if (fault == Fault::LongReply) {
      std::memcpy(reply.bytes + reply.length, kExtra, sizeof kExtra);
      reply.length += sizeof kExtra;
    }
    if (fault == Fault::StrayBytes) {
      std::memmove(reply.bytes + sizeof kStray, reply.bytes, static_cast<size_t>(reply.length));
      std::memcpy(reply.bytes, kStray, sizeof kStray);
      reply.length += sizeof kStray;
    }
    paced = options.paced;
    startAt = paced ? std::max({lineEnd, txLineEnd, now}) : now;
    if (fault == Fault::Delay || fault == Fault::DelayOnce)
      startAt += std::chrono::milliseconds(options.faultDelayMs);
    if (fault == Fault::DelayOnce) options.fault = Fault::None;
  }
  send(reply, startAt, paced);
}

void VirtualSensor::Impl::send(const Reply& reply, Clock::time_point start, bool paced) {
  if (!paced) {
    if (Clock::now() < start && !sleepUntil(start)) return;
    line.write(reply.bytes, reply.length);
    lastReplyOut = Clock::now();
    return;
  }
  // Each chunk leaves when its last byte would have been through a 19200-baud line.
  int sent = 0;
  while (sent < reply.length) {
    const int chunk = std::min(kPacedChunk, reply.length - sent);
    if (!sleepUntil(start + (sent + chunk) * kByteTime)) return;
    if (!line.write(reply.bytes + sent, chunk)) break;
    sent += chunk;
  }
  lastReplyOut = Clock::now();
  txLineEnd = start + reply.length * kByteTime;
}

VirtualSensor::VirtualSensor(const Options& options) : d(new Impl(options)) {}

VirtualSensor::~VirtualSensor() { stop(); }

bool VirtualSensor::start() {
  if (d->thread.joinable()) return true;
  if (!d->line.open()) return false;
  {
    std::lock_guard<std::mutex> lock(d->stopMutex);
    d->stopping = false;
  }
  d->rxLength = 0;
  d->rxLineEnd = d->txLineEnd = d->lastReplyOut = Clock::now();
  if (!d->options.wireTimesFile.empty() && !d->wireTimes)
    d->wireTimes = std::fopen(d->options.wireTimesFile.c_str(), "w");
  d->thread = std::thread([this] { d->run(); });
  return true;
}

void VirtualSensor::stop() {
  {
    std::lock_guard<std::mutex> lock(d->stopMutex);
    d->stopping = true;
  }
  d->stopCv.notify_all();
  if (d->thread.joinable()) d->thread.join();
  d->line.close();
  if (d->wireTimes) std::fclose(d->wireTimes);
  d->wireTimes = nullptr;
}

std::string VirtualSensor::slavePath() const { return d->line.slavePath(); }

std::vector<std::string> VirtualSensor::scenarioNames() {
  std::vector<std::string> names;
  for (const Scenario& s : allScenarios()) names.push_back(s.name);
  return names;
}

bool VirtualSensor::hasScenario(const std::string& name) { return findScenario(name) != nullptr; }

std::string VirtualSensor::scenarioDescription(const std::string& name) {
  const Scenario* s = findScenario(name);
  return s ? s->description : std::string();
}

Identity VirtualSensor::scenarioIdentity(const std::string& name) {
  const Scenario* s = findScenario(name);
  return s ? s->identity : allScenarios().front().identity;
}

void VirtualSensor::setFault(Fault fault, int delayMs) {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->options.fault = fault;
  d->options.faultDelayMs = delayMs;
}

void VirtualSensor::setPaced(bool paced) {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->options.paced = paced;
}

void VirtualSensor::setIdentity(const Identity& identity) {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->model.setIdentity(identity);
}

Identity VirtualSensor::identity() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->model.identity();
}

std::vector<ReceivedFrame> VirtualSensor::receivedFrames() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return std::vector<ReceivedFrame>(d->log.begin(), d->log.end());
}

void VirtualSensor::clearReceived() {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->log.clear();
}

void VirtualSensor::setRamPage(int page, const uint16_t words[15]) {
  std::lock_guard<std::mutex> lock(d->mutex);
  std::memcpy(d->model.ram(page), words, sizeof(uint16_t) * frame::kPayloadWords);
}

void VirtualSensor::ramPage(int page, uint16_t words[15]) const {
  std::lock_guard<std::mutex> lock(d->mutex);
  std::memcpy(words, d->model.ram(page), sizeof(uint16_t) * frame::kPayloadWords);
}

void VirtualSensor::setEepromPage(int page, const uint16_t words[15]) {
  std::lock_guard<std::mutex> lock(d->mutex);
  std::memcpy(d->model.eeprom(page), words, sizeof(uint16_t) * frame::kPayloadWords);
}

void VirtualSensor::eepromPage(int page, uint16_t words[15]) const {
  std::lock_guard<std::mutex> lock(d->mutex);
  std::memcpy(words, d->model.eeprom(page), sizeof(uint16_t) * frame::kPayloadWords);
}

void VirtualSensor::setObjectFrozen(bool frozen) {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->model.setObjectFrozen(frozen, d->seconds(Clock::now()));
}

void VirtualSensor::setTrackingState(int trkFlag) {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->model.forceTracking(trkFlag, d->seconds(Clock::now()));
}

void VirtualSensor::thresholdCurve(uint16_t out[256]) const {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->model.thresholdCurve(out);
}

bool VirtualSensor::inCalibrationMode() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->model.inCalibrationMode();
}

void VirtualSensor::injectBytes(const std::vector<uint8_t>& bytes) {
  d->line.write(bytes.data(), static_cast<int>(bytes.size()));
}

int VirtualSensor::hangUpsSeen() const { return d->hangUps.load(); }

}  // namespace sim
