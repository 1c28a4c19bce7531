// What the tool remembers between runs: the port chosen last, the page, the window geometry
// and the folder of each file dialog, kept in a test INI file (never the user's settings).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "state/controls.h"
#include "state/globals.h"
#include "app/startup.h"
#include "platform/serial.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/tool_fixture.h"

namespace {

class Settings : public ToolFixture {
 protected:
  // Closes the window as the user would and starts the tool again on `ports`.
  void restart(const std::vector<std::string>& ports, bool rememberedPort = true) {
    EndTool();
    ResetUserInterface();
    StartOptions options;
    options.ports = ports;
    options.layoutFile = LayoutPath();
    options.rememberedPort = rememberedPort;
    startResult = StartTool(options);
    ASSERT_EQ(startResult, 0);
  }
  int panelAttribute(int attribute) {
    int v = -1;
    GetPanelAttribute(pHandle, attribute, &v);
    return v;
  }
};

TEST_F(Settings, PortPageAndGeometryComeBackAtTheNextStart) {
  const std::string other = "/dev/orvex-no-such-device";
  SetComPortList({sensor->slavePath(), other});
  InsertListItem(pHandle, PANEL_DropDCom, -1, "COM2", 2);
  Change(pHandle, PANEL_DropDCom, 2, EVENT_COMMIT);
  Click(pHandle, PANEL_TOGGBTN_Para2);
  SetPanelAttribute(pHandle, ATTR_WIDTH, 1200);
  SetPanelAttribute(pHandle, ATTR_HEIGHT, 800);

  // The remembered device is found wherever the list now puts it.
  restart({"/dev/orvex-first", sensor->slavePath(), other});
  EXPECT_EQ(com, 3);
  EXPECT_TRUE(PanelVisible(pPara2));
  EXPECT_FALSE(PanelVisible(pPara1));
  EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_TOGGBTN_Para2), 1);
  EXPECT_EQ(CtrlValue<int>(pHandle, PANEL_TOGGBTN_Para1), 0);
  EXPECT_EQ(panelAttribute(ATTR_WIDTH), 1200);
  EXPECT_EQ(panelAttribute(ATTR_HEIGHT), 800);
}

TEST_F(Settings, AGivenPortOrAVanishedOneStartsOnPortOne) {
  SetComPortList({sensor->slavePath(), "/dev/orvex-gone"});
  InsertListItem(pHandle, PANEL_DropDCom, -1, "COM2", 2);
  Change(pHandle, PANEL_DropDCom, 2, EVENT_COMMIT);
  restart({sensor->slavePath(), "/dev/orvex-gone"}, /*rememberedPort=*/false);  // --port or --simulate
  EXPECT_EQ(com, 1);
  sensor->clearReceived();
  restart({sensor->slavePath()});  // the remembered device is not there
  EXPECT_EQ(com, 1);
  const auto frames = sensor->receivedFrames();
  ASSERT_FALSE(frames.empty()) << "the start-up conversation ran on port 1";
  EXPECT_EQ(frames.front().order, 5);
}

// Each dialog opens where its last file was chosen; at first in the user's documents, never
// in the program's folder, so accepting the proposed name does not write beside the program.
TEST_F(Settings, EachFileDialogOpensInItsOwnLastFolder) {
  Change(pHandle, PANEL_RBTFile, 1);
  QTemporaryDir saveDir, loadDir;
  const std::string documents = DefaultDocumentsFolder();
  ASSERT_NE(QDir(QString::fromStdString(documents)).canonicalPath(),
            QDir(QString::fromLatin1(proj_dir)).canonicalPath());

  PushFileSelectAnswer(2, saveDir.filePath("a.dat").toStdString());
  Click(pHandle, PANEL_BTNSend);
  EXPECT_EQ(LastFileSelectPopup().directory, documents);
  PushFileSelectAnswer(1, saveDir.filePath("a.dat").toStdString());
  PushConfirmAnswer(1);
  Click(pHandle, PANEL_BTNSend);
  EXPECT_EQ(LastFileSelectPopup().directory, saveDir.path().toStdString());

  PushFileSelectAnswer(0, "");
  Click(pHandle, PANEL_BTNGet);
  EXPECT_EQ(LastFileSelectPopup().directory, documents) << "the load dialog has its own folder";
  PushFileSelectAnswer(1, saveDir.filePath("a.dat").toStdString());
  Click(pHandle, PANEL_BTNGet);
  EXPECT_EQ(StatusLine(), "Parameter file loaded: a.dat");
  PushFileSelectAnswer(0, "");
  Click(pHandle, PANEL_BTNGet);
  EXPECT_EQ(LastFileSelectPopup().directory, saveDir.path().toStdString());

  // A remembered folder that has gone: back to the documents.
  StoreSetting("folders/save", loadDir.path().toStdString() + "/gone");
  PushFileSelectAnswer(0, "");
  Click(pHandle, PANEL_BTNSend);
  EXPECT_EQ(LastFileSelectPopup().directory, documents);
}

std::vector<ComPortInfo> g_machine;  // what the machine enumerates now

// The port used last is found again by its adapter's serial number when the adapter comes
// back under another path, and by its path when it has no serial number. The adapter's paths
// are links to the sensor's pseudo-terminal; the machine's list comes through the
// enumeration hook.
TEST_F(Settings, ThePortIsFoundAgainByItsSerialNumberElseByItsPath) {
  QTemporaryDir links;
  const auto link = [&](const char* name) {
    const QString path = links.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(QFile::link(QString::fromStdString(sensor->slavePath()), path));
    return path.toStdString();
  };
  const std::string usb0 = link("ttyUSB0"), usb1 = link("ttyUSB1"), other = "/dev/orvex-other";
  SetComPortSource([] { return g_machine; });
  struct Row {
    const char* name;
    std::string serialBefore;  // the adapter's serial number when it was chosen, under usb0
    std::vector<ComPortInfo> machineAfter;
    int expected;  // the port the tool starts on
  } rows[] = {
      {"the adapter under a new path is found by its serial number", "A10K3XYZ",
       {{other, "", "", ""}, {usb1, "FT232R USB UART", "FTDI", "A10K3XYZ"}}, 2},
      {"an adapter without a serial number is found by its path", "",
       {{other, "", "", ""}, {usb0, "USB serial", "", ""}}, 2},
      {"another adapter under the old path is taken by the path", "A10K3XYZ",
       {{other, "", "", ""}, {usb0, "FT232R USB UART", "FTDI", "B77Q"}}, 2},
      {"the serial number nowhere and the path gone: port 1", "A10K3XYZ",
       {{other, "", "", ""}, {usb1, "FT232R USB UART", "FTDI", "B77Q"}}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    g_machine = {{other, "", "", ""}, {usb0, "FT232R USB UART", "FTDI", r.serialBefore}};
    restart({other, usb0});
    Change(pHandle, PANEL_DropDCom, 2, EVENT_COMMIT);
    ASSERT_EQ(com, 2);

    g_machine = r.machineAfter;
    sensor->clearReceived();
    restart({r.machineAfter[0].device, r.machineAfter[1].device});
    EXPECT_EQ(com, r.expected);
    if (r.expected == 2) {
      const auto frames = sensor->receivedFrames();
      ASSERT_FALSE(frames.empty()) << "the start-up conversation ran on the adapter";
      EXPECT_EQ(frames.front().order, 5);
    }
  }
  SetComPortSource(nullptr);
}

}  // namespace
