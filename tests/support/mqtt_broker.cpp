#include "tests/support/mqtt_broker.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

bool accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool TestBroker::start(const std::string& folder) {
  stop();
  if (m_port == 0) m_port = FreeTcpPort();
  const std::string conf = folder + "/mosquitto.conf";
  const passwd* pw = getpwuid(getuid());
  const std::string passwords = folder + "/passwords";
  if (!m_user.empty() &&
      std::system(("mosquitto_passwd -b -c '" + passwords + "' '" + m_user + "' '" + m_password +
                   "' >> '" + folder + "/broker.log' 2>&1").c_str()) != 0)
    return false;
  std::ofstream(conf) << "listener " << m_port << " 127.0.0.1\n"
                      << (m_user.empty() ? "allow_anonymous true\n"
                                         : "allow_anonymous false\npassword_file " + passwords + "\n")
                      // Sessions outlive a restart, so a subscriber misses nothing while the
                      // broker was away.
                      << "persistence true\n"
                      << "persistence_location " << folder << "/\n"
                      << "queue_qos0_messages true\n"
                      // Started by root it would become user mosquitto, who cannot write here.
                      << "user " << (pw ? pw->pw_name : "root") << "\n";
  if (m_tlsPort)
    std::ofstream(conf, std::ios::app) << "listener " << m_tlsPort << " 127.0.0.1\n"
                                       << "certfile " << m_certFile << "\n"
                                       << "keyfile " << m_keyFile << "\n";
  m_pid = fork();
  if (m_pid == 0) {
    const std::string log = folder + "/broker.log";
    freopen(log.c_str(), "a", stdout);
    freopen(log.c_str(), "a", stderr);
    execl("/usr/sbin/mosquitto", "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (m_pid < 0) return false;
  return WaitUntil([&] {
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return true;  // it died: reported below
    }
    return accepts(m_port);
  }, 10.0) && m_pid > 0;
}

void TestBroker::stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

int TestBroker::addTlsListener(const std::string& certFile, const std::string& keyFile) {
  m_certFile = certFile;
  m_keyFile = keyFile;
  m_tlsPort = FreeTcpPort();
  return m_tlsPort;
}

void TestBroker::requireLogin(const std::string& user, const std::string& password) {
  m_user = user;
  m_password = password;
}

bool MakeTestCertificates(const std::string& folder) {
  const std::string d = "'" + folder + "'";
  const std::string key = std::string(" ") + kTestKeyOptions + " ";
  const std::string script =
      "cd " + d + " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext && "
      "openssl req -x509" + key + "-keyout ca.key -out ca.crt -days 1 -subj /CN=orvex-test-ca && "
      "openssl req" + key + "-keyout server.key -out server.csr -subj /CN=127.0.0.1 && "
      "openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial "
      "-out server.crt -days 1 -extfile san.ext && chmod 644 server.key";
  return std::system(("(" + script + ") > " + d + "/openssl.log 2>&1").c_str()) == 0;
}

int FreeTcpPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

std::string TestBroker::url(const std::string& prefix) const {
  return "mqtt://127.0.0.1:" + std::to_string(m_port) + "/" + prefix;
}

TestSubscriber::~TestSubscriber() {
  if (!m_mosq) return;
  mosquitto_disconnect(m_mosq);
  mosquitto_loop_stop(m_mosq, true);
  mosquitto_destroy(m_mosq);
}

void TestSubscriber::onConnect(mosquitto* m, void* self, int rc) {
  if (rc == 0)
    mosquitto_subscribe(m, nullptr, static_cast<TestSubscriber*>(self)->m_filter.c_str(), 1);
}

void TestSubscriber::onSubscribe(mosquitto*, void* self, int, int, const int*) {
  auto* s = static_cast<TestSubscriber*>(self);
  std::lock_guard<std::mutex> lock(s->m_mutex);
  ++s->m_subscriptions;
  s->m_changed.notify_all();
}

bool TestSubscriber::start(int port, const std::string& filter) {
  mosquitto_lib_init();
  m_filter = filter;
  static int n = 0;
  const std::string id = "orvex-test-" + std::to_string(getpid()) + "-" + std::to_string(++n);
  // A session of its own on the broker: what arrives while it reconnects is kept for it.
  m_mosq = mosquitto_new(id.c_str(), false, this);
  if (!m_mosq) return false;
  mosquitto_connect_callback_set(m_mosq, &TestSubscriber::onConnect);
  mosquitto_subscribe_callback_set(m_mosq, &TestSubscriber::onSubscribe);
  mosquitto_message_callback_set(
      m_mosq, [](mosquitto*, void* self, const mosquitto_message* msg) {
        auto* s = static_cast<TestSubscriber*>(self);
        std::lock_guard<std::mutex> lock(s->m_mutex);
        s->m_messages.push_back(
            {msg->topic, std::string(static_cast<const char*>(msg->payload),
                                     static_cast<size_t>(msg->payloadlen)),
             msg->retain});
        s->m_changed.notify_all();
      });
  mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
  if (mosquitto_connect(m_mosq, "127.0.0.1", port, 10) != MOSQ_ERR_SUCCESS) return false;
  if (mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS) return false;
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_subscriptions > 0; });
}

bool TestSubscriber::waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                             double seconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&] { return done(m_messages); });
}

std::vector<ReceivedMessage> TestSubscriber::messages() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_messages;
}

std::vector<std::string> TestSubscriber::payloads(const std::string& topic) {
  std::vector<std::string> out;
  for (const ReceivedMessage& m : messages())
    if (m.topic == topic) out.push_back(m.payload);
  return out;
}
