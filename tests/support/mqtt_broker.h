// A real mosquitto broker for the tests, on a free port of 127.0.0.1 only, and a subscriber
// that keeps every message it receives.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

// A TCP port on 127.0.0.1 that is free now (0 when none could be had).
int FreeTcpPort();

class TestBroker {
 public:
  TestBroker() = default;
  ~TestBroker() { stop(); }
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  // Writes its configuration into `folder` and starts the broker; the first start picks a free
  // port, a later one reuses it. True once the broker accepts connections.
  bool start(const std::string& folder);
  // Ends the broker (SIGTERM) and waits for it.
  void stop();
  int port() const { return m_port; }
  std::string url(const std::string& prefix) const;
  // Before start(): a second listener on 127.0.0.1 that speaks TLS with this certificate and
  // key; its port.
  int addTlsListener(const std::string& certFile, const std::string& keyFile);
  // Before start(): no anonymous client; `user` gets in with `password` only.
  void requireLogin(const std::string& user, const std::string& password);

 private:
  pid_t m_pid = -1;
  int m_port = 0;
  int m_tlsPort = 0;
  std::string m_certFile, m_keyFile;
  std::string m_user, m_password;
};

// openssl's options for a new test key without a pass phrase: an EC key, made in a moment where
// an RSA key takes a good part of a second.
constexpr const char* kTestKeyOptions = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

// A CA and a server certificate for 127.0.0.1 signed by it, made with openssl in `folder`
// (ca.crt, server.crt, server.key). False when openssl fails.
bool MakeTestCertificates(const std::string& folder);

struct ReceivedMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
};

class TestSubscriber {
 public:
  TestSubscriber() = default;
  ~TestSubscriber();
  TestSubscriber(const TestSubscriber&) = delete;
  TestSubscriber& operator=(const TestSubscriber&) = delete;

  // Connects to 127.0.0.1:`port` and subscribes to `filter`, again after every reconnection;
  // its session on the broker keeps what arrives while it is away.
  // True once the subscription is confirmed.
  bool start(int port, const std::string& filter);
  // Waits until `done` holds for the messages received so far (checked on every arrival);
  // false after `seconds` without.
  bool waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
               double seconds = 20.0);
  std::vector<ReceivedMessage> messages();
  // The payloads on `topic`, in arrival order.
  std::vector<std::string> payloads(const std::string& topic);

 private:
  static void onConnect(mosquitto* m, void* self, int rc);
  static void onSubscribe(mosquitto* m, void* self, int mid, int count, const int* granted);
  mosquitto* m_mosq = nullptr;
  std::string m_filter;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<ReceivedMessage> m_messages;
  int m_subscriptions = 0;
};

// Waits until `done` holds, checking it every few milliseconds; false after `seconds`.
bool WaitUntil(const std::function<bool()>& done, double seconds = 20.0);
