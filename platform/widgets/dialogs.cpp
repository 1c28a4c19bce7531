#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "platform/ui.h"

namespace widgets_ui {

namespace {

// Without a screen nobody can answer a dialog: refuse instead of waiting for ever.
bool headless() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

}  // namespace

int AskConfirm(const char* title, const char* message) {
  if (headless()) return 0;
  const auto answer = QMessageBox::question(QApplication::activeWindow(), QString::fromLatin1(title),
                                            QString::fromLatin1(message),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes ? 1 : 0;
}

void ShowMessage(const char* title, const char* message) {
  if (headless() || !QGuiApplication::instance()) return;
  QMessageBox::critical(QApplication::activeWindow(), QString::fromUtf8(title),
                        QString::fromUtf8(message));
}

int AskFileSelect(const char* directory, const char* defaultName, const char* filters,
                  const char* title, int buttonLabel, int restrictExtension, std::string* path) {
  if (headless()) return 0;
  // "*.dat;*.cfg" becomes one filter entry plus "All files".
  const QString patterns = QString::fromLatin1(filters).replace(';', ' ');
  const QString kind = patterns.contains(QLatin1String(".dat")) ? QStringLiteral("ORVEX parameter files")
                       : patterns.contains(QLatin1String(".csv")) ? QStringLiteral("CSV files")
                                                                  : QStringLiteral("Images");
  const QString filter = QStringLiteral("%1 (%2)").arg(kind, patterns) +
                         (restrictExtension ? QString() : QStringLiteral(";;All files (*)"));
  const QString start = QDir(QString::fromLocal8Bit(directory)).filePath(QString::fromLatin1(defaultName));
  QString chosen;
  if (buttonLabel == VAL_SAVE_BUTTON) {
    chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromLatin1(title),
                                          start, filter, nullptr,
                                          QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty() && restrictExtension && QFileInfo(chosen).suffix().isEmpty()) {
      const QString first = patterns.section(' ', 0, 0);  // "*.dat"
      chosen += first.mid(1);
    }
  } else {
    chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromLatin1(title),
                                          start, filter);
  }
  if (chosen.isEmpty()) return 0;
  *path = chosen.toStdString();
  return QFileInfo::exists(chosen) ? 1 : 2;
}

bool WindowShown() {
  // Drawing into a minimized window costs as much as drawing into a shown one, and nobody
  // sees it.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (const QWidget* w : windows)
    if (w->isVisible() && !w->isMinimized()) return true;
  return windows.isEmpty();  // no widgets at all: nothing to wait for
}

namespace {

// Tells when a window is shown again (restored from the task bar, or shown the first time).
class ShownAgain : public QObject {
 public:
  ShownAgain(QObject* parent, void (*call)()) : QObject(parent), m_call(call) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The state has changed when this comes; the draws wait for the event loop.
    if ((e->type() == QEvent::WindowStateChange || e->type() == QEvent::Show) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && WindowShown())
      m_call();
    return false;
  }

 private:
  void (*m_call)();
};
QPointer<ShownAgain> g_shownAgain;

}  // namespace

void WatchWindowsShown(void (*shownAgain)()) {
  if (g_shownAgain || !QCoreApplication::instance() || !shownAgain) return;
  g_shownAgain = new ShownAgain(QCoreApplication::instance(), shownAgain);
  QCoreApplication::instance()->installEventFilter(g_shownAgain);
}

}  // namespace widgets_ui
