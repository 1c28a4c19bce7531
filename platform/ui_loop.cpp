// The event loop, the reply-wait pump and the pop-ups' scripted answers; the dialogs themselves
// are the backend's.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <deque>

#include "platform/ui_backend.h"
#include "platform/ui_test_hooks.h"

namespace {

QEventLoop* g_loop = nullptr;
bool g_quitPending = false;
int g_quitCode = 0;

std::deque<int> g_confirmAnswers;
std::deque<std::pair<int, std::string>> g_fileAnswers;
PopupCall g_lastConfirm;
PopupCall g_lastFileSelect;
PopupCall g_lastMessage;

// The longest ProcessSystemEvents sleeps when nothing happens.
constexpr int kHeartbeatMs = 10;

}  // namespace

int ProcessSystemEvents() {
  // Handles whatever is pending; when nothing is, sleeps in the event loop until something
  // happens: bytes on the line (readyRead runs the receive handler), user input, a timer, a
  // posted event. Then it returns, so the loop around it sees the handler's flags at once.
  // The loops check their own timeouts (1.5 s) between calls, so when nothing at all happens
  // a coarse heartbeat ends the sleep after about 10 ms. It is single-shot and re-armed on
  // every call: while events keep coming it never fires, and once no loop calls in it fires
  // once more and stays quiet. Nothing ticks while nothing waits.
  static QPointer<QTimer> heartbeat;  // goes with the application object
  if (!heartbeat) {
    heartbeat = new QTimer(QCoreApplication::instance());
    heartbeat->setSingleShot(true);
    heartbeat->setTimerType(Qt::CoarseTimer);
    heartbeat->setInterval(kHeartbeatMs);
  }
  heartbeat->start();
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return 0;
}

void ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void WaitForEvents(double seconds) {
  // Replies are awaited one after the other, each in a few such waits that end at its timeout.
  // The timer that ends them is set again only when it is not running or the end comes more
  // than a millisecond sooner than it would fire. A later end leaves it running: it then fires
  // before that end, the wait returns early and the next wait sets it again, a wake-up once a
  // timeout (1.5 s) where setting it for every reply would cost Qt's timer bookkeeping 26 times
  // a second. It is left running after the wait too (a firing then wakes nobody who waits).
  static QPointer<QTimer> deadline;  // goes with the application object
  if (!deadline) {
    deadline = new QTimer(QCoreApplication::instance());
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
  }
  const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.999);
  if (!deadline->isActive() || ms < deadline->remainingTime() - 1) deadline->start(ms);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

int RunUserInterface() {
  if (g_quitPending) {
    g_quitPending = false;
    return g_quitCode;
  }
  QEventLoop loop;
  g_loop = &loop;
  const int code = loop.exec();
  g_loop = nullptr;
  g_quitPending = false;
  return code;
}

int QuitUserInterface(int returnCode) {
  g_quitCode = returnCode;
  if (g_loop) g_loop->exit(returnCode);
  else g_quitPending = true;
  return 0;
}

int GetProjectDir(char* directory, int size) {
  if (!directory || size <= 0) return -1;
  const QByteArray dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toLocal8Bit();
  const int n = std::min<int>(dir.size(), size - 1);
  std::memcpy(directory, dir.constData(), n);
  directory[n] = 0;
  return 0;
}

int ConfirmPopup(const char* title, const char* message) {
  g_lastConfirm =
      PopupCall{title ? title : "", message ? message : "", "", -1, ++g_lastConfirm.count, ""};
  if (!g_confirmAnswers.empty()) {
    const int a = g_confirmAnswers.front();
    g_confirmAnswers.pop_front();
    return a;
  }
  return CurrentUiBackend().AskConfirm(title ? title : "", message ? message : "");
}

int MessagePopup(const char* title, const char* message) {
  g_lastMessage =
      PopupCall{title ? title : "", message ? message : "", "", -1, ++g_lastMessage.count, ""};
  CurrentUiBackend().ShowMessage(title ? title : "", message ? message : "");
  return 0;
}

int FileSelectPopup(const char* directory, const char* defaultName, const char* filters,
                    const char* title, int buttonLabel, int /*restrictDirectory*/,
                    int restrictExtension, int /*allowCancel*/, int /*allowMakeDirectory*/,
                    char* pathOut, int pathSize) {
  g_lastFileSelect = PopupCall{title ? title : "", defaultName ? defaultName : "",
                               filters ? filters : "", buttonLabel, ++g_lastFileSelect.count,
                               directory ? directory : ""};
  if (!pathOut || pathSize <= 0) return -1;
  pathOut[0] = 0;
  std::string path;
  int result = 0;
  if (!g_fileAnswers.empty()) {
    result = g_fileAnswers.front().first;
    path = g_fileAnswers.front().second;
    g_fileAnswers.pop_front();
  } else {
    result = CurrentUiBackend().AskFileSelect(directory ? directory : "",
                                              defaultName ? defaultName : "",
                                              filters ? filters : "", title ? title : "",
                                              buttonLabel, restrictExtension, &path);
    if (result <= 0) return result;
  }
  const QByteArray bytes = QDir::toNativeSeparators(QString::fromStdString(path)).toLocal8Bit();
  if (bytes.size() >= pathSize) return -1;  // a path that does not fit is refused, not cut
  std::memcpy(pathOut, bytes.constData(), bytes.size());
  pathOut[bytes.size()] = 0;
  return result;
}

void PushConfirmAnswer(int answer) { g_confirmAnswers.push_back(answer); }
void PushFileSelectAnswer(int result, const std::string& path) {
  g_fileAnswers.emplace_back(result, path);
}
PopupCall LastConfirmPopup() { return g_lastConfirm; }
PopupCall LastFileSelectPopup() { return g_lastFileSelect; }
PopupCall LastMessagePopup() { return g_lastMessage; }
int PendingPopupAnswers() {
  return static_cast<int>(g_confirmAnswers.size() + g_fileAnswers.size());
}
