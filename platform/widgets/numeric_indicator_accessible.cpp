#include "platform/widgets/numeric_indicator_accessible.h"

#include <QAccessibleWidget>
#include <cmath>

#include "platform/widgets/numeric_indicator.h"

namespace {

// Read-only: the value interface reports the shown number and ignores attempts to set it.
class IndicatorAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit IndicatorAccessible(NumericIndicator* box) : QAccessibleWidget(box, QAccessible::Indicator) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The name is the widget's accessible name when the layout gives one, else the number, so a
  // reader that announces names only still says the value.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->text();
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? box()->text() : name;
    }
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }

  // No value yet ("—"): no number to report.
  QVariant currentValue() const override {
    return box()->hasValue() ? QVariant(box()->text().toDouble()) : QVariant();
  }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return box()->maximum(); }
  QVariant minimumValue() const override { return box()->minimum(); }
  QVariant minimumStepSize() const override { return std::pow(10.0, -box()->decimals()); }

 private:
  NumericIndicator* box() const { return static_cast<NumericIndicator*>(widget()); }
};

QAccessibleInterface* indicatorFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("NumericIndicator") && object && object->isWidgetType())
    return new IndicatorAccessible(static_cast<NumericIndicator*>(object));
  return nullptr;
}

}  // namespace

void InstallIndicatorAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(indicatorFactory);
    return true;
  }();
  (void)installed;
}
