// The branding header: layouts by selector, the logo from the program's folder, and a
// start-up that goes on without its logo file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <cstring>
#include <set>

#include "app/brand_settings.h"
#include "app/branding.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/tool_fixture.h"

namespace {

// The main panel alone, with proj_dir pointing at a folder that holds the logos or not.
class Header : public ::testing::Test {
 protected:
  void SetUp() override {
    int count = 0;
    const CtrlDef* defs = ControlTable(&count);
    DefineControls(defs, count);
    pHandle = LoadPanel(0, LayoutPath().c_str(), PANEL);
    ASSERT_GT(pHandle, 0);
    ASSERT_TRUE(programDir.isValid());
    ASSERT_TRUE(elsewhere.isValid());
    std::strcpy(proj_dir, QFile::encodeName(programDir.path()).constData());
    savedCwd = QDir::currentPath();
    // Started from another folder: the logo must still come from the program's.
    QDir::setCurrent(elsewhere.path());
    before = labels();
  }
  void TearDown() override {
    QDir::setCurrent(savedCwd);
    ResetUserInterface();
    pHandle = 0;
  }

  void shipLogos() {
    for (const char* f : {"brandA.bmp", "brandB.bmp", "brandC.bmp", "brandD.bmp"})
      ASSERT_TRUE(QFile::copy(QString(ORVEX_SOURCE_DIR) + "/app/" + f, programDir.filePath(f)));
  }

  std::set<QLabel*> labels() const {
    const auto list = PanelWidget(pHandle)->findChildren<QLabel*>();
    return {list.begin(), list.end()};
  }
  // The header lines ShowLogo created, by their text.
  QLabel* line(const char* text) const {
    for (QLabel* l : labels())
      if (!before.count(l) && l->text() == QString::fromLatin1(text)) return l;
    return nullptr;
  }
  int newLines() const { return static_cast<int>(labels().size() - before.size()); }
  QWidget* deco() const { return CtrlWidget(pHandle, PANEL_DECOHeader); }
  QLabel* logo() const { return qobject_cast<QLabel*>(CtrlWidget(pHandle, PANEL_PICTLogo)); }

  QTemporaryDir programDir, elsewhere;
  QString savedCwd;
  std::set<QLabel*> before;
};

// A line is where the layout puts it, at its size, and wide enough to show all its text.
void expectLine(QLabel* l, int left, int top, int pointSize) {
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->x(), left);
  EXPECT_EQ(l->y(), top);
  int size = 0;
  // The header lines are text messages made at run time; their ids count up from 100000.
  for (int id = 100000; id < 101000; ++id)
    if (CtrlWidget(pHandle, id) == l) GetCtrlAttribute(pHandle, id, ATTR_TEXT_POINT_SIZE, &size);
  EXPECT_EQ(size, pointSize);
  EXPECT_GE(l->width(), QFontMetrics(l->font()).horizontalAdvance(l->text())) << l->text().toStdString();
  EXPECT_TRUE(l->isVisibleTo(l->parentWidget()));
}

TEST_F(Header, Selector2ShowsLogoCompanyLinesNameAndVersion) {
  shipLogos();
  ShowLogo(2);
  const BrandTexts* b = BrandTextsFor(2);
  ASSERT_NE(b, nullptr);
  expectLine(line(b->company), 15, 10, 11);
  expectLine(line(b->telephone), 15, 25, 11);
  expectLine(line(b->web), 15, 40, 11);
  expectLine(line("ORVEX-Zevor"), 300, 35, 18);
  expectLine(line("Version 3.0"), 450, 40, 11);
  EXPECT_EQ(newLines(), 5);
  // White on the blue header.
  EXPECT_TRUE(line("ORVEX-Zevor")->styleSheet().contains("color:#ffffff"));
  EXPECT_TRUE(line("ORVEX-Zevor")->styleSheet().contains("background-color:#0080ff"));
  EXPECT_TRUE(deco()->styleSheet().contains("#0080ff"));

  ASSERT_NE(logo(), nullptr);
  EXPECT_EQ(logo()->pos(), QPoint(300, 10));
  ASSERT_FALSE(logo()->pixmap().isNull());
  // The logo fits the header strip above the software name.
  EXPECT_LE(logo()->y() + logo()->pixmap().height(), 35);
  EXPECT_LE(logo()->pixmap().height(), deco()->height());
}

TEST_F(Header, MissingLogoFileLeavesPictureEmptyAndLinesCreated) {
  ShowLogo(2);  // programDir holds no logo
  EXPECT_TRUE(logo()->pixmap().isNull());
  EXPECT_EQ(newLines(), 5);
  EXPECT_NE(line(BrandTextsFor(2)->company), nullptr);
  EXPECT_NE(line("ORVEX-Zevor"), nullptr);
}

TEST_F(Header, SelectorsWithoutLayoutChangeNothing) {
  shipLogos();
  const QString decoBefore = deco()->styleSheet();
  const QPoint logoBefore = logo()->pos();
  for (int selector : {5, -1, 7, 100}) {
    ShowLogo(selector);
    EXPECT_EQ(newLines(), 0) << selector;
    EXPECT_EQ(deco()->styleSheet(), decoBefore) << selector;
    EXPECT_EQ(logo()->pos(), logoBefore) << selector;
    EXPECT_TRUE(logo()->pixmap().isNull()) << selector;
  }
}

struct OtherSelector {
  int selector;
  bool logoShown;
  int logoLeft, logoTop;
  bool companyLines;
  int nameLeft, nameTop;
  const char* decoColour;
};

TEST_F(Header, OtherSelectorsFollowTheirLayout) {
  shipLogos();
  const OtherSelector cases[] = {
      {0, false, 0, 0, false, 20, 20, "#ffffff"},
      {1, false, 0, 0, false, 20, 20, "#0080ff"},
      {3, true, 470, 8, false, 20, 20, "#ffffff"},
      {4, true, 470, 7, true, 220, 30, "#0080ff"},
      {6, true, 470, 7, true, 220, 30, "#ffffff"},
  };
  for (const OtherSelector& c : cases) {
    SCOPED_TRACE(c.selector);
    // Each layout on a fresh panel, as start-up builds the header once.
    TearDown();
    SetUp();
    ShowLogo(c.selector);
    EXPECT_TRUE(deco()->styleSheet().contains(c.decoColour));
    EXPECT_EQ(logo()->isVisibleTo(logo()->parentWidget()), c.logoShown);
    if (c.logoShown) {
      EXPECT_EQ(logo()->pos(), QPoint(c.logoLeft, c.logoTop));
      EXPECT_FALSE(logo()->pixmap().isNull());
      EXPECT_LE(logo()->y() + logo()->pixmap().height(), deco()->height());
      EXPECT_LE(logo()->x() + logo()->pixmap().width(), deco()->width());
    }
    EXPECT_EQ(newLines(), c.companyLines ? 5 : 2);
    const BrandTexts* b = BrandTextsFor(c.selector);
    EXPECT_EQ(b != nullptr, c.companyLines);
    if (b) expectLine(line(b->company), 15, 7, 11);
    QLabel* name = line("ORVEX-Zevor");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->pos(), QPoint(c.nameLeft, c.nameTop));
  }
}

// The layout file's folder holds no logo: the real start-up must go on all the same.
class StartWithoutLogo : public ToolFixture {
 protected:
  std::string layoutFile() override {
    const QString copy = folder.filePath(QStringLiteral("ORVEXDizuzO300.uir"));
    EXPECT_TRUE(QFile::copy(QString::fromStdString(LayoutPath()), copy));
    return copy.toStdString();
  }
  QTemporaryDir folder;
};

TEST_F(StartWithoutLogo, StartUpCompletesWithHeaderLines) {
  ASSERT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(proj_dir) + "/brandA.bmp"));
  EXPECT_EQ(startResult, 0);
  bool company = false;
  for (QLabel* l : PanelWidget(pHandle)->findChildren<QLabel*>())
    if (l->text() == QString::fromLatin1(BrandTextsFor(2)->company)) company = true;
  EXPECT_TRUE(company);
  EXPECT_TRUE(PanelVisible(pHandle));
}

}  // namespace
