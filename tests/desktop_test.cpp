// The program as a desktop user starts it: a child process with Qt's own options, from the
// build tree, from an install tree made by `cmake --install`, and from a tree that lacks its
// layout file. Its settings go to a temporary folder, never the user's.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <string>

namespace {

const QString kBuiltProgram = QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor");
const QString kLayoutName = QStringLiteral("ORVEXDizuzO300.uir");

struct Outcome {
  int status = -1;
  QString err;
};

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // No display and no platform in the environment: only `-platform offscreen` on the
  // command line lets the window come up, so the test also shows Qt took its option.
  void start(QProcess& p, const QString& program, QStringList args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    ASSERT_TRUE(p.waitForStarted(10000));
  }
  static Outcome finish(QProcess& p) {
    Outcome o;
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return o;
    }
    o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
  }
  Outcome run(const QString& program, const QStringList& args) {
    QProcess p;
    start(p, program, args);
    return finish(p);
  }

  // Starts the window on the virtual sensor, waits until the start-up conversation has had its
  // first reply (so the panels were loaded), and closes it as the desktop's logout would.
  Outcome runWindowUntilTheSensorAnswers(const QString& program) {
    const QString trace = dir.filePath(QStringLiteral("line.log"));
    QProcess p;
    start(p, program,
          {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
           QStringLiteral("Fusion"), QStringLiteral("--simulate"), QStringLiteral("--trace"), trace});
    QElapsedTimer t;
    t.start();
    while (!traceText(trace).contains(QLatin1String("RX  LineCheck")) &&
           p.state() == QProcess::Running && t.elapsed() < 30000)
      p.waitForFinished(20);
    EXPECT_TRUE(traceText(trace).contains(QLatin1String("RX  LineCheck")))
        << "the window never talked to the sensor: " << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    return finish(p);
  }
  static QString traceText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }

  // A copy of the built program in `<dir>/bin`, the program alone.
  QString programAlone() {
    const QString bin = dir.filePath(QStringLiteral("bin"));
    EXPECT_TRUE(QDir().mkpath(bin));
    const QString program = bin + QStringLiteral("/orvex-zevor");
    EXPECT_TRUE(QFile::copy(kBuiltProgram, program));
    return program;
  }

  QTemporaryDir dir;
};

TEST_F(Desktop, QtsOwnOptionsAreTakenAndOursStillChecked) {
  const QString trace = dir.filePath(QStringLiteral("line.log"));
  struct Row {
    const char* name;
    QStringList args;
    int status;
    const char* err;  // part of standard error
  } rows[] = {
      {"an unknown option of ours is refused", {"-platform", "offscreen", "--bogus"}, 2,
       "unknown option '--bogus'"},
      {"Qt's options do not hide a bad scenario",
       {"-style", "Fusion", "-platform", "offscreen", "--simulate=nonsense"}, 2,
       "unknown scenario 'nonsense'"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Outcome o = run(kBuiltProgram, r.args);
    EXPECT_EQ(o.status, r.status);
    EXPECT_TRUE(o.err.contains(QLatin1String(r.err))) << o.err.toStdString();
    EXPECT_FALSE(o.err.contains(QLatin1String("-style"))) << "-style taken as ours";
  }
}

// The build tree's program, with -platform and -style given: comes up, talks to the sensor,
// ends cleanly on SIGTERM.
TEST_F(Desktop, TheBuiltProgramComesUpWithQtsOptions) {
  const Outcome o = runWindowUntilTheSensorAnswers(kBuiltProgram);
  EXPECT_EQ(o.status, 0) << o.err.toStdString();
  EXPECT_FALSE(o.err.contains(QLatin1String("unknown argument"))) << o.err.toStdString();
}

// A layout file that is missing or broken is named with where it was looked for, instead of
// a silent exit.
TEST_F(Desktop, AMissingOrBrokenLayoutFileIsNamed) {
  const QString program = programAlone();
  const QString bin = QFileInfo(program).absolutePath();
  const QString share = dir.filePath(QStringLiteral("share/orvex-zevor"));
  {
    SCOPED_TRACE("the program alone, with neither folder holding the layout file");
    const Outcome o = run(program, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.contains(kLayoutName + QLatin1String(" is missing"))) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(bin)) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(share)) << o.err.toStdString();
  }
  {
    SCOPED_TRACE("a layout file in share/ without the Run button");
    QFile in(QStringLiteral(ORVEX_SOURCE_DIR "/app/") + kLayoutName);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    text.replace("name=\"BTNRun\"", "name=\"BTNRunRenamed\"");
    ASSERT_TRUE(QDir().mkpath(share));
    QFile out(share + QLatin1Char('/') + kLayoutName);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    const Outcome o = run(program, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.contains(QLatin1String("lacks the control BTNRun"))) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(out.fileName())) << o.err.toStdString();
  }
}

// `cmake --install` into a fresh prefix: the usual paths, and the installed program finds its
// layout file in ../share/orvex-zevor.
TEST_F(Desktop, TheInstallTreeHoldsEverythingAndTheInstalledProgramRuns) {
  const QString prefix = dir.filePath(QStringLiteral("usr"));
  QProcess install;
  install.start(QStringLiteral(ORVEX_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(ORVEX_BINARY_DIR),
                 QStringLiteral("--prefix"), prefix});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

  for (const char* file :
       {"bin/orvex-zevor", "bin/orvex-sensor-sim", "share/orvex-zevor/ORVEXDizuzO300.uir",
        "share/orvex-zevor/brandA.bmp", "share/orvex-zevor/brandD.bmp",
        "share/orvex-zevor/orvex-zevor.png", "share/applications/orvex-zevor.desktop",
        "share/icons/hicolor/128x128/apps/orvex-zevor.png",
        "share/icons/hicolor/16x16/apps/orvex-zevor.png",
        "share/icons/hicolor/256x256/apps/orvex-zevor.png",
        "share/icons/hicolor/scalable/apps/orvex-zevor.svg", "share/man/man1/orvex-zevor.1.gz",
        "share/man/man1/orvex-sensor-sim.1.gz", "share/doc/orvex-zevor/copyright",
        "share/doc/orvex-zevor/changelog.Debian.gz"})
    EXPECT_TRUE(QFileInfo::exists(prefix + QLatin1Char('/') + QLatin1String(file))) << file;
  EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/bin/") + kLayoutName))
      << "the layout file belongs in share/, not beside the installed program";

  const Outcome o = runWindowUntilTheSensorAnswers(prefix + QStringLiteral("/bin/orvex-zevor"));
  EXPECT_EQ(o.status, 0) << o.err.toStdString();
}

}  // namespace
