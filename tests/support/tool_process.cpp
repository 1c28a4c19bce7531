/*
 * Runs the built program as a child without any display variables and collects its exit status and
 * output, with a minute's limit.
 */
#include "tests/support/tool_process.h"

#include <QProcess>
#include <QProcessEnvironment>

ToolOutcome RunToolProcess(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The display variables are removed so the program runs as it would from a script with no
  // screen.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  p.setProcessEnvironment(env);
  p.setProgram(QStringLiteral(ORVEX_BINARY_DIR "/orvex-zevor"));
  p.setArguments(args);
  p.start();
  // A program that does not start gives the default outcome: status -1 and no output.
  if (!p.waitForStarted(10000)) return ToolOutcome();
  return FinishToolProcess(p);
}

ToolOutcome FinishToolProcess(QProcess& p) {
  ToolOutcome o;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return o;
  }
  // A crash gives -1, while a normal exit keeps its own code.
  o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  o.out = p.readAllStandardOutput().toStdString();
  o.err = p.readAllStandardError().toStdString();
  return o;
}
