// Control values, attributes and events on Qt widgets. Setting a value from the program never
// raises a callback (signals are blocked), as the tool expects of SetCtrlVal.
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QPointer>
#include <QShortcut>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cstring>

#include <qcustomplot.h>

#include "platform/widgets/numeric_indicator.h"
#include "platform/widgets/ui_internal.h"
#include "platform/ui_test_hooks.h"

using namespace ui_internal;

namespace {

// Ids of controls made by NewCtrl count up from here, one per call.
int g_nextDynamicId = 100000;

// A label named after a slide with "_value" shows the slide's value.
void refreshSlideLabel(QAbstractSlider* sl) {
  // A slide without a parent has no sibling label to look up.
  if (!sl->parentWidget()) return;
  if (auto* lb = sl->parentWidget()->findChild<QLabel*>(sl->objectName() + QStringLiteral("_value")))
    lb->setText(QString::number(sl->value()));
}

// Only the low 24 bits are used, giving "#rrggbb"; any higher byte is dropped.
QString colorName(int rgb) { return QColor(QRgb(rgb & 0xFFFFFF)).name(); }

// A click on a text message is its commit, once the tool has given it a callback.
class ClickFilter : public QObject {
 public:
  // The filter is a child of the widget, so it is deleted with it.
  ClickFilter(QWidget* w, int panel, int control) : QObject(w), m_panel(panel), m_control(control) {
    w->installEventFilter(this);
  }
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(ev)->button() == Qt::LeftButton) {
      Ctrl* c = ctrl(m_panel, m_control);
      // The control is looked up at each click, so a callback given after the filter was made
      // still gets the commit, and a control without one gets nothing.
      if (c && c->callback) raise(m_panel, m_control, EVENT_COMMIT);
    }
    // Returns the base result, so the label still receives the release.
    return QObject::eventFilter(obj, ev);
  }

 private:
  int m_panel, m_control;
};

// Colours that stand out from the list's background under a light and a dark palette.
QColor markColor(const QWidget* w, int mark) {
  // A Base colour with lightness below 128 counts as a dark palette.
  const bool dark = w->palette().color(QPalette::Base).lightness() < 128;
  switch (mark) {
    case LIST_MARK_ERROR: return dark ? QColor(0xff, 0x80, 0x80) : QColor(0xb0, 0x00, 0x00);
    case LIST_MARK_WARNING: return dark ? QColor(0xff, 0xc8, 0x50) : QColor(0x8a, 0x50, 0x00);
    case LIST_MARK_DIM: return w->palette().color(QPalette::Disabled, QPalette::Text);
    default: return w->palette().color(QPalette::Text);
  }
}

// Sets the value of any value-holding widget from a double.
int setNumber(Ctrl* c, double v) {
  QWidget* w = c->widget;
  // Blocks the widget's signals until the function returns, so a value set by the program raises
  // no callback.
  const QSignalBlocker block(w);
  if (auto* ind = qobject_cast<NumericIndicator*>(w)) {
    ind->setValue(v);
  } else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
    // The int cast drops any fraction.
    sb->setValue(static_cast<int>(v));
  } else if (auto* db = qobject_cast<QDoubleSpinBox*>(w)) {
    // The box shows a rounded value; the exact one is kept so that reading the control back
    // gives what was put in (1023/1024 must not come back as 0.9990).
    db->setValue(v);
    db->setProperty("exactValue", v);
    // shownValue is the box's value after its own rounding; getNumber compares it with the current
    // value to tell whether the user has changed the box since.
    db->setProperty("shownValue", db->value());
  } else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
    sl->setValue(static_cast<int>(v));
    refreshSlideLabel(sl);
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    const int byData = cb->findData(static_cast<int>(v));
    // A ring is matched by item data first; only when no item holds v is v taken as an index.
    cb->setCurrentIndex(byData >= 0 ? byData : static_cast<int>(v));
  } else if (auto* ab = qobject_cast<QAbstractButton*>(w)) {
    ab->setChecked(v != 0);
    if (c->kind == CTRL_BINARY) refreshSwitchText(w);
  } else if (auto* lb = qobject_cast<QLabel*>(w)) {
    lb->setText(QString::number(v));
  } else {
    return -1;
  }
  return 0;
}

// Reads the same widget kinds setNumber writes. Any other widget returns -1 and leaves *out as it
// was.
int getNumber(Ctrl* c, double* out) {
  QWidget* w = c->widget;
  if (auto* ind = qobject_cast<NumericIndicator*>(w)) {
    *out = ind->value();
  } else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
    *out = sb->value();
  } else if (auto* db = qobject_cast<QDoubleSpinBox*>(w)) {
    const QVariant exact = db->property("exactValue");
    // The exact value holds only while the box still shows what setNumber put there: 1023/1024 in
    // a 4-decimal box shows 0.999, and until the user edits it, the read gives 0.9990234375.
    const bool untouched = exact.isValid() && db->property("shownValue").toDouble() == db->value();
    *out = untouched ? exact.toDouble() : db->value();
  } else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
    *out = sl->value();
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // Item data when the current item has any, else the index; this reverses setNumber's lookup.
    const QVariant d = cb->currentData();
    *out = d.isValid() ? d.toInt() : cb->currentIndex();
  } else if (auto* ab = qobject_cast<QAbstractButton*>(w)) {
    *out = ab->isChecked() ? 1 : 0;
  } else if (auto* lb = qobject_cast<QLabel*>(w)) {
    *out = lb->text().toDouble();
  } else {
    return -1;
  }
  return 0;
}

// A negative colour gives the widget its palette's colour again.
void setColors(QWidget* w, const char* property, int rgb) {
  // Each colour is kept in its own property, and the style sheet is rebuilt from both, so a text
  // colour keeps a background colour set earlier. An empty sheet returns the widget to its
  // palette.
  w->setProperty(property, rgb < 0 ? QVariant() : QVariant(rgb));
  QString css;
  const QVariant fg = w->property("orvexText");
  const QVariant bg = w->property("orvexBack");
  if (fg.isValid()) css += QStringLiteral("color:%1;").arg(colorName(fg.toInt()));
  if (bg.isValid()) css += QStringLiteral("background-color:%1;").arg(colorName(bg.toInt()));
  w->setStyleSheet(css);
}

}  // namespace

namespace ui_internal {

void refreshSwitchText(QWidget* w) {
  auto* box = qobject_cast<QAbstractButton*>(w);
  if (!box) return;
  const QVariant on = w->property("onText");
  const QVariant off = w->property("offText");
  // Both texts must be set; until then the button keeps its own text.
  if (on.isValid() && off.isValid())
    box->setText(box->isChecked() ? on.toString() : off.toString());
}

void connectEvents(int h, int id, Ctrl& c) {
  QWidget* w = c.widget;
  // fire(e) makes a slot that raises event e for this panel and control.
  auto fire = [h, id](int event) { return [h, id, event]() { raise(h, id, event); }; };
  switch (c.kind) {
    case CTRL_COMMAND:
    case CTRL_TOGGLE: {
      auto* b = qobject_cast<QAbstractButton*>(w);
      // pressed gives the left click as the button goes down; clicked gives the commit on release.
      QObject::connect(b, &QAbstractButton::pressed, fire(EVENT_LEFT_CLICK));
      QObject::connect(b, &QAbstractButton::clicked, fire(EVENT_COMMIT));
      break;
    }
    case CTRL_RADIO:
    case CTRL_CHECKBOX:
    case CTRL_BINARY: {
      auto* b = qobject_cast<QAbstractButton*>(w);
      if (c.kind == CTRL_BINARY) {
        refreshSwitchText(w);
        // A binary switch's text follows its state, whoever changes it. setNumber blocks signals,
        // so it calls refreshSwitchText itself.
        QObject::connect(b, &QAbstractButton::toggled, [w](bool) { refreshSwitchText(w); });
      }
      QObject::connect(b, &QAbstractButton::toggled, fire(EVENT_VAL_CHANGED));
      QObject::connect(b, &QAbstractButton::clicked, fire(EVENT_COMMIT));
      break;
    }
    case CTRL_RING: {
      auto* cb = qobject_cast<QComboBox*>(w);
      QObject::connect(cb, QOverload<int>::of(&QComboBox::currentIndexChanged),
                       fire(EVENT_VAL_CHANGED));
      // currentIndexChanged fires on every index change, activated only when the user picks an
      // item, even the same one again.
      QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), fire(EVENT_COMMIT));
      break;
    }
    case CTRL_NUMERIC: {
      // Without keyboard tracking a spin box reports a value when the user commits it
      // (Enter, leaving the field, an arrow step): that is the commit the tool acts on.
      auto* sb = qobject_cast<QAbstractSpinBox*>(w);
      if (!sb) break;  // an indicator: the user cannot change it
      sb->setKeyboardTracking(false);
      // A numeric box raises both events together, the value change first.
      auto both = [h, id]() {
        raise(h, id, EVENT_VAL_CHANGED);
        raise(h, id, EVENT_COMMIT);
      };
      if (auto* s = qobject_cast<QSpinBox*>(w))
        QObject::connect(s, QOverload<int>::of(&QSpinBox::valueChanged), both);
      else if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        QObject::connect(d, QOverload<double>::of(&QDoubleSpinBox::valueChanged), both);
      break;
    }
    case CTRL_TEXT_MSG:
      // Text messages have no signal to commit with; the click filter supplies one.
      new ClickFilter(w, h, id);
      break;
    case CTRL_SLIDE: {
      auto* sl = qobject_cast<QAbstractSlider*>(w);
      refreshSlideLabel(sl);
      // Connected first, so the label shows the new value before the callback is raised.
      QObject::connect(sl, &QAbstractSlider::valueChanged, [sl](int) { refreshSlideLabel(sl); });
      QObject::connect(sl, &QAbstractSlider::valueChanged, fire(EVENT_VAL_CHANGED));
      // Dragging raises a value change at each step; the commit comes when the handle is released.
      QObject::connect(sl, &QAbstractSlider::sliderReleased, fire(EVENT_COMMIT));
      break;
    }
    default:
      break;
  }
}

}  // namespace ui_internal

namespace widgets_ui {

int SetCtrlVal(int p, int id, int value) {
  Ctrl* c = ctrl(p, id);
  // Each numeric overload passes its value to setNumber as a double.
  return c ? setNumber(c, value) : -1;
}
int SetCtrlVal(int p, int id, unsigned short value) {
  Ctrl* c = ctrl(p, id);
  return c ? setNumber(c, value) : -1;
}
int SetCtrlVal(int p, int id, double value) {
  Ctrl* c = ctrl(p, id);
  return c ? setNumber(c, value) : -1;
}
int SetCtrlVal(int p, int id, float value) {
  Ctrl* c = ctrl(p, id);
  return c ? setNumber(c, static_cast<double>(value)) : -1;
}
int SetCtrlVal(int p, int id, const char* text) {
  Ctrl* c = ctrl(p, id);
  if (!c) return -1;
  // Labels and group titles take the text as Latin-1.
  if (auto* lb = qobject_cast<QLabel*>(c->widget.data())) {
    lb->setText(QString::fromLatin1(text));
    if (lb->property("autoSize").toBool()) lb->adjustSize();  // header lines grow with their text
    return 0;
  }
  if (auto* group = qobject_cast<QGroupBox*>(c->widget.data())) {
    group->setTitle(QString::fromLatin1(text));
    return 0;
  }
  return -1;
}

int GetCtrlVal(int p, int id, int* value) {
  Ctrl* c = ctrl(p, id);
  double v = 0;
  if (!c || getNumber(c, &v) < 0) return -1;
  *value = static_cast<int>(v);
  return 0;
}
int GetCtrlVal(int p, int id, unsigned short* value) {
  Ctrl* c = ctrl(p, id);
  double v = 0;
  if (!c || getNumber(c, &v) < 0) return -1;
  *value = static_cast<unsigned short>(static_cast<long>(v));
  return 0;
}
int GetCtrlVal(int p, int id, double* value) {
  Ctrl* c = ctrl(p, id);
  return (c && getNumber(c, value) == 0) ? 0 : -1;
}
int GetCtrlVal(int p, int id, float* value) {
  Ctrl* c = ctrl(p, id);
  double v = 0;
  if (!c || getNumber(c, &v) < 0) return -1;
  *value = static_cast<float>(v);
  return 0;
}
int GetCtrlVal(int p, int id, char* text, int size) {
  Ctrl* c = ctrl(p, id);
  if (!c || size <= 0) return -1;
  QString s;
  // Any other widget gives an empty string, and the call still returns 0.
  if (auto* lb = qobject_cast<QLabel*>(c->widget.data())) s = lb->text();
  else if (auto* ab = qobject_cast<QAbstractButton*>(c->widget.data())) s = ab->text();
  else if (auto* cb = qobject_cast<QComboBox*>(c->widget.data())) s = cb->currentText();
  else if (auto* te = qobject_cast<QPlainTextEdit*>(c->widget.data())) s = te->toPlainText();
  else if (auto* group = qobject_cast<QGroupBox*>(c->widget.data())) s = group->title();
  const QByteArray bytes = s.toLatin1();
  // The text is cut to size - 1 bytes and always zero-terminated; size 1 gives an empty string.
  const int n = std::min<int>(bytes.size(), size - 1);
  std::memcpy(text, bytes.constData(), n);
  text[n] = 0;
  return 0;
}

int InsertTextBoxLine(int p, int id, int index, const char* text) {
  Ctrl* c = ctrl(p, id);
  auto* te = c ? qobject_cast<QPlainTextEdit*>(c->widget.data()) : nullptr;
  // Only appending, index -1, is handled; any other index returns -1.
  if (!te || index != -1 || !text) return -1;
  QString line = QString::fromLatin1(text);
  // appendPlainText starts a new line itself, so a trailing newline would add an empty line.
  if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
  te->appendPlainText(line);
  return 0;
}

int ResetTextBox(int p, int id, const char* text) {
  Ctrl* c = ctrl(p, id);
  auto* te = c ? qobject_cast<QPlainTextEdit*>(c->widget.data()) : nullptr;
  if (!te || !text) return -1;
  te->setPlainText(QString::fromLatin1(text));
  return 0;
}

int InsertListBoxItem(int p, int id, const char* text, int mark, int keep) {
  Ctrl* c = ctrl(p, id);
  auto* list = c ? qobject_cast<QListWidget*>(c->widget.data()) : nullptr;
  if (!list || !text) return -1;
  QScrollBar* bar = list->verticalScrollBar();
  // Taken before the item is added: only a list already at its bottom scrolls to follow, so a user
  // scrolled up to read stays in place. A list without a scroll bar counts as following.
  const bool following = !bar || bar->value() == bar->maximum();
  auto* entry = new QListWidgetItem(QString::fromLatin1(text));
  entry->setForeground(markColor(list, mark));
  QStyle* style = list->style();
  switch (mark) {
    case LIST_MARK_ERROR: entry->setIcon(style->standardIcon(QStyle::SP_MessageBoxCritical)); break;
    case LIST_MARK_WARNING: entry->setIcon(style->standardIcon(QStyle::SP_MessageBoxWarning)); break;
    case LIST_MARK_HINT: {
      entry->setIcon(style->standardIcon(QStyle::SP_MessageBoxInformation));
      QFont f = entry->font();
      f.setItalic(true);
      entry->setFont(f);
      break;
    }
    default: break;
  }
  list->addItem(entry);
  while (keep > 0 && list->count() > keep) delete list->takeItem(0);
  if (following) list->scrollToBottom();
  return 0;
}

int ClearListBox(int p, int id) {
  Ctrl* c = ctrl(p, id);
  auto* list = c ? qobject_cast<QListWidget*>(c->widget.data()) : nullptr;
  if (!list) return -1;
  list->clear();
  return 0;
}

int DeleteListBoxItem(int p, int id, int index) {
  Ctrl* c = ctrl(p, id);
  auto* list = c ? qobject_cast<QListWidget*>(c->widget.data()) : nullptr;
  // Out-of-range indexes return -1 and delete nothing.
  if (!list || index < 0 || index >= list->count()) return -1;
  delete list->takeItem(index);
  return 0;
}

int ListBoxCount(int p, int id) {
  Ctrl* c = ctrl(p, id);
  auto* list = c ? qobject_cast<QListWidget*>(c->widget.data()) : nullptr;
  return list ? list->count() : -1;
}

int ClipboardPutText(const char* text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || !text) return -1;
  clipboard->setText(QString::fromLatin1(text));
  return 0;
}

int ClearListCtrl(int p, int id) {
  Ctrl* c = ctrl(p, id);
  auto* cb = c ? qobject_cast<QComboBox*>(c->widget.data()) : nullptr;
  if (!cb) return -1;
  // Blocked so that emptying the ring raises no value-changed callback.
  const QSignalBlocker block(cb);
  cb->clear();
  return 0;
}

int InsertListItem(int p, int id, int index, const char* label, int value) {
  Ctrl* c = ctrl(p, id);
  auto* cb = c ? qobject_cast<QComboBox*>(c->widget.data()) : nullptr;
  if (!cb) return -1;
  const QSignalBlocker block(cb);
  // A negative index appends. value becomes the item's data, which setNumber and getNumber match.
  cb->insertItem(index < 0 ? cb->count() : index, QString::fromUtf8(label), value);
  return 0;
}

int SetCtrlAttribute(int p, int id, int attribute, int value) {
  Ctrl* c = ctrl(p, id);
  if (!c) return -1;
  QWidget* w = c->widget;
  switch (attribute) {
    // Dimmed is the inverse of enabled: any non-zero value disables the control.
    case ATTR_DIMMED: w->setEnabled(value == 0); break;
    case ATTR_VISIBLE:
      w->setVisible(value != 0);
      // growToNeed is called with the control's top-level window, and only when the control is
      // shown.
      if (value && w->property("growsWindow").toBool()) growToNeed(w->window());
      break;
    case ATTR_CTRL_LEFT: w->move(value, w->y()); break;
    case ATTR_CTRL_TOP: w->move(w->x(), value); break;
    case ATTR_CTRL_WIDTH: w->resize(value, w->height()); break;
    case ATTR_CTRL_HEIGHT: w->resize(w->width(), value); break;
    case ATTR_FRAME_COLOR:
      w->setStyleSheet(QStringLiteral("background-color:%1;border:none;").arg(colorName(value)));
      break;
    case ATTR_TEXT_COLOR: setColors(w, "orvexText", value); break;
    case ATTR_TEXT_BGCOLOR: setColors(w, "orvexBack", value); break;
    case ATTR_TEXT_POINT_SIZE: {
      // The layouts' text sizes are character heights in screen pixels (a size 11 line sits
      // 15 pixels below the one before it), so they are kept as pixel sizes.
      QFont f = w->font();
      f.setPixelSize(value);
      w->setFont(f);
      // Resizes the widget to the hint of its new font.
      w->adjustSize();
      break;
    }
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE: {
      auto* spin = qobject_cast<QSpinBox*>(w);
      // Only integer spin boxes take range attributes; other widgets return -1.
      if (!spin) return -1;
      // Narrowing the range can clamp the value; blocking keeps that from raising valueChanged and
      // a callback.
      const QSignalBlocker block(spin);
      if (attribute == ATTR_MIN_VALUE) spin->setMinimum(value);
      else spin->setMaximum(value);
      break;
    }
    default: return -1;
  }
  return 0;
}

int SetCtrlAttribute(int p, int id, int attribute, const char* text) {
  Ctrl* c = ctrl(p, id);
  if (!c) return -1;
  QWidget* w = c->widget;
  switch (attribute) {
    case ATTR_ON_TEXT:
      w->setProperty("onText", QString::fromLatin1(text));
      refreshSwitchText(w);
      break;
    case ATTR_OFF_TEXT:
      w->setProperty("offText", QString::fromLatin1(text));
      refreshSwitchText(w);
      break;
    case ATTR_TOOLTIP:
      w->setToolTip(QString::fromLatin1(text));
      break;
    case ATTR_TEXT_FONT: {
      // The platform's standard application font stands for any named font we do not have.
      QFont f = w->font();
      // Only the family changes; size and style stay as they were.
      f.setFamily(QApplication::font().family());
      w->setFont(f);
      break;
    }
    default: return -1;
  }
  return 0;
}

int GetCtrlAttribute(int p, int id, int attribute, int* value) {
  Ctrl* c = ctrl(p, id);
  if (!c || !value) return -1;
  QWidget* w = c->widget;
  switch (attribute) {
    case ATTR_DIMMED: *value = w->isEnabled() ? 0 : 1; break;
    // Visible to its parent reflects the control's own visible flag, even while its panel is
    // hidden.
    case ATTR_VISIBLE: *value = w->isVisibleTo(w->parentWidget()) ? 1 : 0; break;
    case ATTR_CTRL_LEFT: *value = w->x(); break;
    case ATTR_CTRL_TOP: *value = w->y(); break;
    case ATTR_TEXT_POINT_SIZE:
      *value = w->font().pixelSize() > 0 ? w->font().pixelSize() : w->font().pointSize();
      break;
    case ATTR_PLOT_AREA_WIDTH: {
      auto* plot = qobject_cast<QCustomPlot*>(w);
      if (!plot) return -1;
      // A plot not laid out yet (hidden since start-up) has no plot area: its own width less
      // room for the y axis stands for it.
      const int area = plot->axisRect() ? plot->axisRect()->width() : 0;
      *value = area > 0 ? area : std::max(1, plot->width() - 60);
      break;
    }
    default: return -1;
  }
  return 0;
}

int NewCtrl(int p, int kind, const char* label, int top, int left) {
  Panel* pn = panel(p);
  if (!pn) return -1;
  // A null label gives an empty text.
  const QString text = QString::fromUtf8(label ? label : "");
  QWidget* w = nullptr;
  switch (kind) {
    case CTRL_TEXT_MSG: {
      auto* lb = new QLabel(text, pn->widget);
      lb->setProperty("autoSize", true);
      lb->setTextFormat(Qt::PlainText);
      w = lb;
      break;
    }
    case CTRL_TEXT_BOX: {
      auto* box = new QPlainTextEdit(pn->widget);
      box->setReadOnly(true);
      box->setLineWrapMode(QPlainTextEdit::NoWrap);
      QFont mono(QStringLiteral("Monospace"), 9);
      mono.setStyleHint(QFont::TypeWriter);
      box->setFont(mono);
      w = box;
      break;
    }
    case CTRL_COMMAND:
      w = new QPushButton(text, pn->widget);
      break;
    default:
      return -1;
  }
  w->move(left, top);
  w->show();
  const int id = g_nextDynamicId++;
  Ctrl c;
  c.widget = w;
  c.kind = static_cast<CtrlKind>(kind);
  // connectEvents is given the Ctrl stored in the panel, not the local copy.
  pn->ctrls[id] = c;
  connectEvents(p, id, pn->ctrls[id]);
  return id;
}

int DisplayImageFile(int p, int id, const char* file) {
  Ctrl* c = ctrl(p, id);
  auto* lb = c ? qobject_cast<QLabel*>(c->widget.data()) : nullptr;
  if (!lb) return -1;
  QPixmap pix;
  // A file that fails to load leaves the label as it was.
  if (!pix.load(QString::fromUtf8(file))) return -1;
  lb->setPixmap(pix);
  lb->resize(pix.size());
  return 0;
}

int SetCtrlShortcut(int p, int id, const char* keys) {
  Ctrl* c = ctrl(p, id);
  auto* b = c ? qobject_cast<QAbstractButton*>(c->widget.data()) : nullptr;
  if (!b || !keys) return -1;
  const QKeySequence sequence(QString::fromLatin1(keys));
  // The shortcut belongs to the button's window and acts while that window is active.
  auto* shortcut = new QShortcut(sequence, b->window());
  shortcut->setContext(Qt::WindowShortcut);
  QPointer<QAbstractButton> button(b);
  QObject::connect(shortcut, &QShortcut::activated, [button, p, id] {
    // The QPointer is null once the button is deleted, so keys pressed after that, or on a dimmed
    // button, do nothing.
    if (!button || !button->isEnabled()) return;
    if (button->isCheckable()) {
      // A page toggle pressed again stays on, as its page stays shown.
      button->setChecked(true);
      // setChecked alone emits neither pressed nor clicked, so both events are raised directly.
      raise(p, id, EVENT_LEFT_CLICK);
      raise(p, id, EVENT_COMMIT);
    } else {
      // click() emits pressed and clicked, so the connections made in connectEvents raise the
      // events.
      button->click();
    }
  });
  // The keys follow what the tooltip says already, or the button's own text.
  const QString said = b->toolTip().isEmpty() ? b->text().remove(QLatin1Char('&')) : b->toolTip();
  // A button "&Store" with no tooltip and keys "Ctrl+S" gets a tooltip like "Store (Ctrl+S)".
  b->setToolTip(QStringLiteral("%1 (%2)").arg(said, sequence.toString(QKeySequence::NativeText)));
  return 0;
}

}  // namespace widgets_ui
