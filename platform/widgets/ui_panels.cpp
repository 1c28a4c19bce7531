// Panels from the layout file: a Qt Designer file whose top widget holds one widget per
// panel, told apart by the dynamic property "resource". Controls are found by object name.
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QUiLoader>
#include <qcustomplot.h>

#include <memory>
#include <string>

#include "platform/widgets/eliding_label.h"
#include "platform/widgets/live_plot.h"
#include "platform/widgets/numeric_indicator.h"
#include "platform/widgets/ui_internal.h"
#include "platform/ui_test_hooks.h"

using namespace ui_internal;

namespace {

std::vector<CtrlDef> g_defs;
int g_nextPanel = 1;
std::unique_ptr<QApplication> g_app;
std::string g_loadError;

// Loading the layout file builds every panel it holds, plots included. The panels a load built
// and the tool has not taken yet wait here, so that a start that loads four panels reads and
// builds the file once. A panel loaded a second time, or a file changed since, is built afresh.
struct LoadedLayout {
  QString path;
  QDateTime modified;
  qint64 size = -1;
  std::unique_ptr<QWidget> top;  // holds the panels not taken yet
};
LoadedLayout g_lastLoad;

// The waiting panel `resource` of the last load of `path`, still unchanged on disk; nullptr when
// there is none.
QWidget* waitingPanel(const QString& path, const QFileInfo& info, int resource) {
  if (!g_lastLoad.top || g_lastLoad.path != path || g_lastLoad.modified != info.lastModified() ||
      g_lastLoad.size != info.size())
    return nullptr;
  for (QWidget* w : g_lastLoad.top->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->property("resource").toInt() == resource) return w;
  return nullptr;
}

int loadFailed(const QString& why) {
  g_loadError = why.toStdString();
  return -1;
}

// Creates the plot widget for the graphs and strip charts of the layout file, and the
// numeric indicators.
class PanelLoader : public QUiLoader {
 public:
  // The layout holds Qt's own widgets and the two made here, none from a designer plugin. A
  // loader loads every designer plugin it finds as it is made (Qt Quick's among them, with all
  // its libraries), so it is made while the library paths are empty.
  static std::unique_ptr<PanelLoader> make() {
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    auto loader = std::make_unique<PanelLoader>();
    QCoreApplication::setLibraryPaths(paths);
    return loader;
  }
  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    if (className == QLatin1String("QCustomPlot")) {
      auto* plot = new LivePlot(parent);
      plot->setObjectName(name);
      return plot;
    }
    if (className == QLatin1String("ElidingLabel")) {
      auto* label = new ElidingLabel(parent);
      label->setObjectName(name);
      return label;
    }
    if (className == QLatin1String("NumericIndicator")) {
      auto* box = new NumericIndicator(parent);
      box->setObjectName(name);
      return box;
    }
    return QUiLoader::createWidget(className, parent, name);
  }
};

// Keeps the children of a box without a layout at the box's own size ("fillWithChild"): a
// label whose text changes often then never makes the window lay itself out again.
class FillFilter : public QObject {
 public:
  explicit FillFilter(QWidget* box) : QObject(box), m_box(box) {
    box->installEventFilter(this);
    fill();
  }
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (obj == m_box && ev->type() == QEvent::Resize) fill();
    return QObject::eventFilter(obj, ev);
  }

 private:
  void fill() {
    for (QWidget* child : m_box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      child->setGeometry(m_box->rect());
  }
  QWidget* m_box;
};

// The main panel's close request goes to its callback instead of closing the window.
class CloseFilter : public QObject {
 public:
  // The window owns its filter, so the filter goes when the panel is discarded.
  CloseFilter(int handle, QWidget* window) : QObject(window), m_handle(handle) {}
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::Close) {
      ev->ignore();
      raiseClose(m_handle);
      return true;
    }
    return QObject::eventFilter(obj, ev);
  }

 private:
  int m_handle;
};

// Red text that stands out from the button's colour under a light or a dark palette.
void showAlertText(QWidget* w) {
  const bool dark = w->palette().color(QPalette::Button).lightness() < 128;
  w->setStyleSheet(w->styleSheet() + (dark ? "color:#ff7070;" : "color:#b00000;"));
}

bool kindMatches(QWidget* w, CtrlKind kind) {
  switch (kind) {
    case CTRL_GRAPH:
    case CTRL_STRIPCHART:
      return qobject_cast<QCustomPlot*>(w) != nullptr;
    case CTRL_RING:
      return w->inherits("QComboBox");
    case CTRL_RADIO:
      return w->inherits("QRadioButton");
    case CTRL_CHECKBOX:
    case CTRL_BINARY:
      return w->inherits("QCheckBox");
    case CTRL_TOGGLE:
      return w->inherits("QPushButton");
    case CTRL_COMMAND:  // a push button, or a tool button in a row of small ones
      return w->inherits("QPushButton") || w->inherits("QToolButton");
    case CTRL_NUMERIC:
      return w->inherits("QAbstractSpinBox") || w->inherits("NumericIndicator");
    case CTRL_SLIDE:
      return w->inherits("QAbstractSlider");
    case CTRL_TEXT_BOX:
      return w->inherits("QPlainTextEdit");
    case CTRL_LIST_BOX:
      return w->inherits("QListWidget");
    case CTRL_TEXT_MSG:
    case CTRL_PICTURE:
      return w->inherits("QLabel");
    default:
      return true;
  }
}

}  // namespace

namespace ui_internal {

std::map<int, Panel>& panels() {
  static std::map<int, Panel> all;
  return all;
}

Panel* panel(int handle) {
  auto it = panels().find(handle);
  return (it == panels().end() || !it->second.widget) ? nullptr : &it->second;
}

Ctrl* ctrl(int panelHandle, int control) {
  Panel* p = panel(panelHandle);
  if (!p) return nullptr;
  auto it = p->ctrls.find(control);
  return (it == p->ctrls.end() || !it->second.widget) ? nullptr : &it->second;
}

void raise(int panelHandle, int control, int event) {
  Ctrl* c = ctrl(panelHandle, control);
  if (c && c->callback) c->callback(panelHandle, control, event, c->callbackData, 0, 0);
}

void raiseClose(int panelHandle) {
  Panel* p = panel(panelHandle);
  if (p && p->callback) p->callback(panelHandle, EVENT_CLOSE, p->callbackData, 0, 0);
}

}  // namespace ui_internal

namespace widgets_ui {

void DefineControls(const CtrlDef* defs, int count) { g_defs.assign(defs, defs + count); }

int InitCVIRTEEx(int argc, char** argv) {
  if (!QApplication::instance()) {
    static int s_argc = argc;
    g_app = std::make_unique<QApplication>(s_argc, argv);
    // A dark palette on request, to check and show the window under one.
    if (qEnvironmentVariable("ORVEX_PALETTE") == QLatin1String("dark")) UseDarkPalette();
  }
  return qobject_cast<QApplication*>(QCoreApplication::instance()) ? 1 : 0;
}

int SetProgramIcon(const char* file) {
  const QPixmap image(QString::fromLocal8Bit(file));
  if (image.isNull()) return -1;
  QApplication::setWindowIcon(QIcon(image));
  return 0;
}

int InstallPanelTimer(int panelHandle, double seconds, void (*call)()) {
  Panel* p = panel(panelHandle);
  if (!p || !call) return -1;
  // Parented to the panel, so the timer ends with it.
  auto* timer = new QTimer(p->widget);
  timer->setTimerType(Qt::CoarseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [call] { call(); });
  timer->start(static_cast<int>(seconds * 1000.0));
  return 0;
}

}  // namespace widgets_ui

void UseDarkPalette() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QPalette p;
  const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Link, QColor(100, 160, 255));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
  QApplication::setPalette(p);
}

namespace widgets_ui {

const char* LoadPanelError() { return g_loadError.c_str(); }

void EndUserInterface() {
  ResetUserInterface();
  g_app.reset();
}

int LoadPanel(int parentPanel, const char* layoutFile, int resource) {
  g_loadError.clear();
  const QString path = QString::fromUtf8(layoutFile);
  const QFileInfo info(path);
  QWidget* found = waitingPanel(path, info, resource);
  if (!found) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      return loadFailed(QStringLiteral("cannot read the layout file %1: %2").arg(path, file.errorString()));
    const std::unique_ptr<PanelLoader> loader = PanelLoader::make();
    std::unique_ptr<QWidget> top(loader->load(&file));
    if (!top)
      return loadFailed(QStringLiteral("%1 is not a layout file: %2").arg(path, loader->errorString()));
    g_lastLoad = LoadedLayout{path, info.lastModified(), info.size(), std::move(top)};
    found = waitingPanel(path, info, resource);
  }
  if (!found) return loadFailed(QStringLiteral("the layout file %1 holds no panel %2").arg(path).arg(resource));

  QWidget* parentWidget = nullptr;
  if (parentPanel != 0) {
    Panel* pp = panel(parentPanel);
    if (!pp) return loadFailed(QStringLiteral("no parent panel %1").arg(parentPanel));
    parentWidget = pp->widget;
  }
  const int handle = g_nextPanel++;
  Panel p;
  p.resource = resource;
  p.parent = parentPanel;
  for (const CtrlDef& d : g_defs) {
    if (d.resource != resource) continue;
    QWidget* w = found->findChild<QWidget*>(QString::fromLatin1(d.name));
    // A refused panel stays with the load, which frees it.
    if (!w)
      return loadFailed(QStringLiteral("the layout file %1 lacks the control %2")
                            .arg(path, QString::fromLatin1(d.name)));
    if (!kindMatches(w, d.kind))
      return loadFailed(QStringLiteral("the control %1 in the layout file %2 is a %3 of the wrong kind")
                            .arg(QString::fromLatin1(d.name), path,
                                 QString::fromLatin1(w->metaObject()->className())));
    // A text message shows its text as it is: a firmware text that begins with a tag is
    // not rich text.
    if (d.kind == CTRL_TEXT_MSG)
      if (auto* label = qobject_cast<QLabel*>(w)) label->setTextFormat(Qt::PlainText);
    if (w->property("alertText").toBool()) showAlertText(w);
    Ctrl c;
    c.widget = w;
    c.kind = d.kind;
    p.ctrls[d.id] = c;
  }
  for (QWidget* box : found->findChildren<QWidget*>())
    if (box->property("fillWithChild").toBool()) new FillFilter(box);
  // Axis labels come from the layout file's "xLabel" and "yLabel" properties of each graph.
  for (QCustomPlot* plot : found->findChildren<QCustomPlot*>()) {
    plot->xAxis->setLabel(plot->property("xLabel").toString());
    plot->yAxis->setLabel(plot->property("yLabel").toString());
    const QFont small(plot->font().family(), 8);
    plot->xAxis->setLabelFont(small);
    plot->yAxis->setLabelFont(small);
    plot->xAxis->setTickLabelFont(small);
    plot->yAxis->setTickLabelFont(small);
    // Optional start ranges ("yMin", "yMax", "xMin", "xMax") and a bare y axis ("yTicks" false).
    const QVariant yMin = plot->property("yMin"), yMax = plot->property("yMax");
    if (yMin.isValid() && yMax.isValid()) plot->yAxis->setRange(yMin.toDouble(), yMax.toDouble());
    const QVariant xMin = plot->property("xMin"), xMax = plot->property("xMax");
    if (xMin.isValid() && xMax.isValid()) plot->xAxis->setRange(xMin.toDouble(), xMax.toDouble());
    if (plot->property("yTicks").isValid() && !plot->property("yTicks").toBool()) {
      plot->yAxis->setTicks(false);
      plot->yAxis->setTickLabels(false);
      plot->yAxis->grid()->setVisible(false);
    }
  }
  if (!parentWidget || !placeInPageArea(parentWidget, found)) found->setParent(parentWidget);
  if (parentWidget) {
    found->hide();
  } else {
    found->setWindowTitle(found->property("title").toString());
    found->installEventFilter(new CloseFilter(handle, found));
  }
  found->setAttribute(Qt::WA_DeleteOnClose, false);
  p.widget = found;
  panels()[handle] = p;
  for (auto& [id, c] : panels()[handle].ctrls) connectEvents(handle, id, c);
  return handle;
}

int NewPanel(int parentPanel, const char* title, int top, int left, int height, int width) {
  QWidget* parentWidget = nullptr;
  if (parentPanel != 0) {
    Panel* pp = panel(parentPanel);
    if (!pp) return -1;
    parentWidget = pp->widget;
  }
  auto* w = new QWidget(parentWidget);
  w->setGeometry(left, top, width, height);
  const int handle = g_nextPanel++;
  if (parentWidget) {
    w->hide();
  } else {
    w->setWindowTitle(QString::fromUtf8(title ? title : ""));
    w->installEventFilter(new CloseFilter(handle, w));
  }
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  Panel p;
  p.parent = parentPanel;
  p.widget = w;
  panels()[handle] = p;
  return handle;
}

int DisplayPanel(int handle) {
  Panel* p = panel(handle);
  if (!p) return -1;
  if (p->parent == 0) fitToScreen(p->widget);
  p->widget->show();
  // The window system adds its frame once the window is shown: fitted again with it, so that
  // the frame too stays on the screen (at scale 2 even an undecorated window has one).
  if (p->parent == 0 && p->widget->frameGeometry().size() != p->widget->size())
    fitToScreen(p->widget);
  if (p->parent != 0) p->widget->raise();  // a page goes on top of its sibling pages
  return 0;
}

int HidePanel(int handle) {
  Panel* p = panel(handle);
  if (!p) return -1;
  p->widget->hide();
  return 0;
}

bool PanelVisible(int handle) {
  Panel* p = panel(handle);
  return p && p->widget->isVisible();
}

int DiscardPanel(int handle) {
  Panel* p = panel(handle);
  if (!p) return -1;
  for (auto& [id, c] : p->ctrls) {
    if (auto* plot = qobject_cast<QCustomPlot*>(c.widget.data())) forgetGraph(plot);
  }
  QWidget* w = p->widget;
  panels().erase(handle);
  // Children of a discarded panel go with it; forget their entries too.
  for (auto it = panels().begin(); it != panels().end();) {
    if (!it->second.widget || it->second.widget->parent() == w ||
        w->isAncestorOf(it->second.widget))
      it = panels().erase(it);
    else
      ++it;
  }
  delete w;
  return 0;
}

int SetPanelAttribute(int handle, int attribute, int value) {
  Panel* p = panel(handle);
  if (!p) return -1;
  QWidget* w = p->widget;
  switch (attribute) {
    case ATTR_LEFT: w->move(value, w->y()); break;
    case ATTR_TOP: w->move(w->x(), value); break;
    case ATTR_WIDTH: w->resize(value, w->height()); break;
    case ATTR_HEIGHT: w->resize(w->width(), value); break;
    default: return -1;
  }
  return 0;
}

int SetPanelTitle(int handle, const char* title) {
  Panel* p = panel(handle);
  if (!p || !title) return -1;
  p->widget->setWindowTitle(QString::fromUtf8(title));
  return 0;
}

int GetPanelAttribute(int handle, int attribute, int* value) {
  Panel* p = panel(handle);
  if (!p || !value) return -1;
  QWidget* w = p->widget;
  switch (attribute) {
    case ATTR_LEFT: *value = w->x(); break;
    case ATTR_TOP: *value = w->y(); break;
    case ATTR_WIDTH: *value = w->width(); break;
    case ATTR_HEIGHT: *value = w->height(); break;
    default: return -1;
  }
  return 0;
}

int InstallCtrlCallback(int panelHandle, int control, CtrlCallbackPtr callback, void* data) {
  Ctrl* c = ctrl(panelHandle, control);
  if (!c) return -1;
  c->callback = callback;
  c->callbackData = data;
  return 0;
}

int InstallPanelCallback(int handle, PanelCallbackPtr callback, void* data) {
  Panel* p = panel(handle);
  if (!p) return -1;
  p->callback = callback;
  p->callbackData = data;
  return 0;
}

}  // namespace widgets_ui

QWidget* CtrlWidget(int panelHandle, int control) {
  Ctrl* c = ctrl(panelHandle, control);
  return c ? c->widget.data() : nullptr;
}

QWidget* PanelWidget(int handle) {
  Panel* p = panel(handle);
  return p ? p->widget.data() : nullptr;
}

QCustomPlot* CtrlPlot(int panelHandle, int control) {
  return qobject_cast<QCustomPlot*>(CtrlWidget(panelHandle, control));
}

void SimulateCtrlEvent(int panelHandle, int control, int event) {
  raise(panelHandle, control, event);
}

void SimulatePanelClose(int handle) { raiseClose(handle); }

void ResetUserInterface() {
  std::vector<int> tops;
  for (auto& [h, p] : panels())
    if (p.parent == 0) tops.push_back(h);
  for (int h : tops) DiscardPanel(h);
  panels().clear();
  g_lastLoad = LoadedLayout();
  WatchCtrlTexts(nullptr);
}
