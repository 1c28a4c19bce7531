// The read-only number boxes, as an outside reader sees them: the value and the shown text are
// properties, and QAccessible presents each box as a read-only indicator whose value and name
// are the shown number. Rounding and clamping are checked through the same readers.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "state/controls.h"
#include "state/globals.h"
#include "platform/widgets/numeric_indicator.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

// What a screen reader gets: the value text, the name and the value interface's number.
struct Read {
  std::string value, name;
  double number = -1;
  bool readOnly = false;
};

Read readAccessibly(QWidget* w) {
  Read r;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  if (!a) return r;
  r.value = a->text(QAccessible::Value).toStdString();
  r.name = a->text(QAccessible::Name).toStdString();
  r.readOnly = a->state().readOnly;
  if (QAccessibleValueInterface* v = a->valueInterface()) r.number = v->currentValue().toDouble();
  return r;
}

struct IndicatorCase {
  const char* name;
  int decimals;
  double minimum, maximum, value;
  const char* shown;
  double kept;
};

void PrintTo(const IndicatorCase& c, std::ostream* os) { *os << c.name; }

class Indicator : public ::testing::TestWithParam<IndicatorCase> {};

TEST_P(Indicator, ShowsRoundedKeepsExactAndTellsOutsideReadersTheShownValue) {
  const IndicatorCase& c = GetParam();
  NumericIndicator box;
  box.setDecimals(c.decimals);
  box.setMinimum(c.minimum);
  box.setMaximum(c.maximum);
  box.setValue(c.value);
  const QObject& outside = box;  // read by property name, as a tool outside the code would
  EXPECT_EQ(outside.property("text").toString().toStdString(), c.shown);
  EXPECT_DOUBLE_EQ(outside.property("value").toDouble(), c.kept);

  const Read r = readAccessibly(&box);
  EXPECT_EQ(r.value, c.shown);
  EXPECT_EQ(r.name, c.shown);
  EXPECT_DOUBLE_EQ(r.number, QString::fromLatin1(c.shown).toDouble());
  EXPECT_TRUE(r.readOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Indicator,
    ::testing::Values(
        IndicatorCase{"WholeNumberDropsTheFraction", 0, 0, 65535, 704.9, "704", 704},
        IndicatorCase{"BelowMinimumIsClamped", 0, 0, 65535, -5, "0", 0},
        IndicatorCase{"AboveMaximumIsClamped", 0, 0, 65535, 70000, "65535", 65535},
        IndicatorCase{"NegativeWholeNumber", 0, -2147483647, 2147483647, -1234, "-1234", -1234},
        IndicatorCase{"FractionShownRoundedKeptExact", 6, -1e9, 1e9, 33.2541567123, "33.254157",
                      33.2541567123},
        IndicatorCase{"TinyNegativeShowsAsZero", 3, -1e9, 1e9, -0.0001, "0.000", -0.0001}),
    [](const ::testing::TestParamInfo<IndicatorCase>& info) { return info.param.name; });

TEST(IndicatorName, TheLayoutsAccessibleNameWinsOverTheNumber) {
  NumericIndicator box;
  box.setAccessibleName(QStringLiteral("Measured value"));
  box.setValue(42);
  const Read r = readAccessibly(&box);
  EXPECT_EQ(r.name, "Measured value");
  EXPECT_EQ(r.value, "42");
}

// The boxes of the main panel, found by object name only, show the values of the sensor's
// last reply as soon as the run loop has taken it, without waiting for a paint.
class IndicatorsInTheTool : public ToolFixture {};

TEST_F(IndicatorsInTheTool, OutsideReaderSeesTheLastReplysValues) {
  ASSERT_EQ(startResult, 0);
  sensor->setObjectFrozen(true);
  const int drawsBefore = RepliesKept();
  LoopDriver driver([&] {
    if (RepliesKept() - drawsBefore < 3) return false;
    SimulateCtrlEvent(pHandle, PANEL_BTNStop, EVENT_LEFT_CLICK);
    return true;
  });
  Click(pHandle, PANEL_BTNRun);
  ASSERT_FALSE(driver.safetyStopUsed());
  ASSERT_GT(Mvalue, 0) << "the frozen object casts no shadow";

  struct Box {
    const char* objectName;
    long expected;
  };
  const Box boxes[] = {{"NUMMvalue", Mvalue}, {"NUMLedge", Ledge}, {"NUMRedge", Redge},
                       {"NUMMicron", static_cast<long>(umValue)}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.objectName);
    QWidget* w = PanelWidget(pHandle)->findChild<QWidget*>(QString::fromLatin1(b.objectName));
    ASSERT_NE(w, nullptr);
    const std::string expected = std::to_string(b.expected);
    EXPECT_EQ(w->property("text").toString().toStdString(), expected);
    EXPECT_EQ(readAccessibly(w).value, expected);
  }
}

}  // namespace
