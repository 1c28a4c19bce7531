// The built program run as a script runs it: a child process without a display.
#pragma once
#include <QProcess>
#include <QStringList>
#include <string>

struct ToolOutcome {
  int status = -1;  // the exit status; -1 when it crashed or hung
  std::string out, err;
};

// Runs orvex-zevor with `args` and waits for it to end (at most a minute).
ToolOutcome RunToolProcess(const QStringList& args);
// Waits for a started program to end (at most a minute, then it is killed) and takes its output.
ToolOutcome FinishToolProcess(QProcess& p);
