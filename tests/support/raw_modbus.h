// A Modbus TCP client on a bare socket, for tests that must send what no library sends: a
// request cut off at any byte, a lying length, a foreign protocol id, a hang-up before the
// answer. Waits are for the answer's bytes (poll with a deadline), never fixed sleeps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class RawModbus {
 public:
  RawModbus() = default;
  ~RawModbus();
  RawModbus(const RawModbus&) = delete;
  RawModbus& operator=(const RawModbus&) = delete;

  // Connects to `host` (an IPv4 or IPv6 literal) on `port`.
  bool connect(int port, const char* host = "127.0.0.1");
  void close();
  bool send(const std::vector<uint8_t>& bytes);
  // The next whole answer frame; empty when the server closed the connection or sent nothing
  // within `seconds`.
  std::vector<uint8_t> answer(double seconds = 5.0);
  // Whether the server closed the connection (within `seconds`).
  bool closedByServer(double seconds = 5.0);
  // One request and its answer: the register values, or {-code} for exception `code`, or
  // empty when no answer came.
  std::vector<int> request(int unit, int function, int address, int countOrValue,
                           const std::vector<int>& values = {});

  // A request frame (transaction id `tid`): reads take a count, function 6 a value, 16 the values.
  static std::vector<uint8_t> frame(uint16_t tid, int unit, int function, int address,
                                    int countOrValue, const std::vector<int>& values = {});

 private:
  int m_fd = -1;
  uint16_t m_tid = 1;
};
