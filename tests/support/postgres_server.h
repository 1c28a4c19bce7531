// A PostgreSQL 15 server of a test's own: initdb into a temporary folder, pg_ctl on a Unix
// socket in that folder and a free port on 127.0.0.1, stopped and removed when the object goes
// (also when the test failed). The role `orvex` logs in over TCP with a password that only a
// pgpass file (PGPASSFILE) gives, as in a plant. PostgreSQL refuses to run as root, so as root
// the server's programs run as the `postgres` user through runuser. Header only.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <string>

class PostgresServer {
 public:
  static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

  PostgresServer() {
    static int n = 0;
    m_dir = (std::filesystem::temp_directory_path() /
             ("orvex-pg-" + std::to_string(::getpid()) + "-" + std::to_string(++n))).string();
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    m_port = freePort();
  }
  ~PostgresServer() {
    stop();
    std::filesystem::remove_all(m_dir);
  }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  static bool available() { return std::filesystem::exists(std::string(kBin) + "/initdb"); }

  // initdb and the first start; false with the programs' output in `error`.
  bool start(std::string* error) {
    const std::string pw = m_dir + "/password";
    std::ofstream(pw) << kPassword << "\n";
    // The pgpass file the client reads: owner only, or libpq ignores it.
    std::ofstream(pgpass()) << "127.0.0.1:" << m_port << ":*:orvex:" << kPassword << "\n";
    std::filesystem::permissions(pgpass(), std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
    if (::geteuid() == 0) {
      const passwd* pg = ::getpwnam("postgres");
      if (!pg) {
        *error = "running as root and there is no postgres user to run the server";
        return false;
      }
      if (::chown(m_dir.c_str(), pg->pw_uid, pg->pw_gid) != 0 ||
          ::chown(pw.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
        *error = "cannot hand the folder to the postgres user";
        return false;
      }
    }
    if (!run("initdb", {"-D", QString::fromStdString(data()), "-U", "orvex", "-A", "trust",
                        "--auth-host=scram-sha-256", "--pwfile", QString::fromStdString(pw),
                        "-E", "UTF8", "--no-sync"},
             error))
      return false;
    return resume(error);
  }
  // Starts the server again after stop() (the same data, the same port).
  bool resume(std::string* error) {
    const QString options = QString("-k %1 -p %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                .arg(QString::fromStdString(m_dir)).arg(m_port);
    if (!run("pg_ctl", {"-D", QString::fromStdString(data()), "-l",
                        QString::fromStdString(m_dir + "/server.log"), "-o", options, "-w", "start"},
             error))
      return false;
    m_running = true;
    return true;
  }
  void stop() {
    if (!m_running) return;
    std::string ignored;
    run("pg_ctl", {"-D", QString::fromStdString(data()), "-m", "fast", "-w", "stop"}, &ignored);
    m_running = false;
  }

  int port() const { return m_port; }
  std::string pgpass() const { return m_dir + "/client.pgpass"; }
  std::string target() const {
    return "postgresql://orvex@127.0.0.1:" + std::to_string(m_port) + "/postgres";
  }

 private:
  static constexpr const char* kPassword = "s3cret-Only-In-Pgpass";

  std::string data() const { return m_dir + "/data"; }

  bool run(const char* program, const QStringList& args, std::string* error) {
    QProcess p;
    const QString path = QString(kBin) + "/" + program;
    if (::geteuid() == 0)
      p.start("runuser", QStringList{"-u", "postgres", "--", path} + args);
    else
      p.start(path, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      *error = std::string(program) + " failed: " + p.readAllStandardError().toStdString() +
               p.readAllStandardOutput().toStdString();
      return false;
    }
    return true;
  }

  static int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(fd);
    return port;
  }

  std::string m_dir;
  int m_port = 0;
  bool m_running = false;
};
