// Device identification against the virtual sensor: the hardware information (order code 10)
// decides the x positions, the CCD window, the axis ranges and the gain-switch texts; the
// firmware text (order code 7) ends in the status line in either of its two forms.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTimer>
#include <cstring>
#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "link/identification.h"
#include "core/identification_tables.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include <qcustomplot.h>
#include "tests/support/tool_fixture.h"

namespace {

std::string onText() { return CtrlWidget(pPara2, PARA2_BINSWGain)->property("onText").toString().toStdString(); }
std::string offText() { return CtrlWidget(pPara2, PARA2_BINSWGain)->property("offText").toString().toStdString(); }
int attr(int panel, int control, int attribute) {
  int v = -1;
  GetCtrlAttribute(panel, control, attribute, &v);
  return v;
}

class Identification : public ToolFixture {
 protected:
  // Identifies the sensor again with another identity, over the line.
  int identifyAs(const sim::Identity& id) {
    sensor->setIdentity(id);
    return GetHARDWAREInfo();
  }
  static sim::Identity identity(uint16_t type, uint16_t resolution, uint16_t version,
                                uint16_t pcb = 1) {
    sim::Identity id;
    id.ccdtype = type;
    id.ccdresolution = resolution;
    id.softversion = version;
    id.pcbtype = pcb;
    id.ccdpixE = 300;
    id.ccdmaxpixel = 1800;
    return id;
  }
};

// One row of the CCD-type table. "kept" stands for the sentinels put in place before the
// identification: the row must leave them alone.
constexpr uint16_t kKeptPixB = 7;
constexpr uint16_t kKeptPixE = 77;
const char* const kKept = "kept";
struct CcdCase {
  const char* name;
  uint16_t type, resolution, version;
  const char* on;
  const char* off;
  uint16_t pixB, pixE, yAxisMax;
  int micron;  // -1 kept; else NUMMicron visible and the parameter[14] control undimmed
  bool strip;  // STRIPRaw y axis 0 .. ccdmaxpixel
};
const CcdCase kCcdCases[] = {
    {"ccd1_fw220_shows_micron", 1, 350, 220, "HI-CCD-GAIN", "LO-CCD-GAIN", 1, 1024, 256, 1, false},
    {"ccd1_fw219_full_y_axis", 1, 350, 219, "HI-CCD-GAIN", "LO-CCD-GAIN", 1, 1024, 1024, 1, false},
    {"ccd1_fw1001_hides_micron", 1, 350, 1001, "HI-CCD-GAIN", "LO-CCD-GAIN", 1, 1024, 256, 0, false},
    {"ccd2_res750_keeps_window", 2, 750, 220, "HI-CCD-GAIN", "LO-CCD-GAIN", kKeptPixB, kKeptPixE, 1024, -1, false},
    {"ccd2_res350", 2, 350, 220, "HI-CCD-GAIN", "LO-CCD-GAIN", 1, 1024, 256, -1, false},
    {"ccd2_res250_old_fw", 2, 250, 100, "HI-CCD-GAIN", "LO-CCD-GAIN", 1, 1024, 1024, -1, false},
    {"ccd2_other_res_keeps_all", 2, 500, 220, kKept, kKept, kKeptPixB, kKeptPixE, 1024, -1, false},
    {"ccd3_strip_to_maxpixel", 3, 350, 220, "HI-CCD-GAIN", "LO-CCD-GAIN", 1, 1024, 1024, -1, true},
    {"ccd4_keeps_texts", 4, 350, 220, kKept, kKept, 1, 512, 1024, -1, true},
    {"ccd101", 101, 350, 220, "ADC-CONVERSION", "DIG-COMPARATION", 1, 256, 1024, -1, false},
    {"ccd102_fw220_short_text", 102, 350, 220, "ADC-CNV", "DIG-COMPARATION", 1, 768, 256, -1, false},
    {"ccd102_fw221_keeps_texts", 102, 350, 221, kKept, kKept, 1, 768, 256, -1, false},
    {"ccd103_window_from_last_pixel", 103, 350, 220, "ADC-CONVERSION", "DIG-COMPARATION", 1, 300, 256, -1, false},
    {"ccd104", 104, 350, 219, "ADC-CONVERSION", "DIG-COMPARATION", 1, 1536, 1024, -1, false},
    {"unknown_type", 7, 350, 220, "ADC-CONVERSION", "DIG-COMPARATION", 1, 1024, 1024, -1, false},
};

TEST_F(Identification, CcdTypeTableOverTheLine) {
  QCustomPlot* strip = CtrlPlot(pHandle, PANEL_STRIPRaw);
  for (const CcdCase& c : kCcdCases) {
    SCOPED_TRACE(c.name);
    pixB = kKeptPixB;
    pixE = kKeptPixE;
    SetCtrlAttribute(pPara2, PARA2_BINSWGain, ATTR_ON_TEXT, kKept);
    SetCtrlAttribute(pPara2, PARA2_BINSWGain, ATTR_OFF_TEXT, kKept);
    SetCtrlAttribute(pHandle, PANEL_NUMMicron, ATTR_VISIBLE, 1);
    SetCtrlAttribute(pPara1, PARA1_BINSWSetting14, ATTR_DIMMED, 1);  // "kept" = dimmed
    SetAxisScalingMode(pHandle, PANEL_STRIPRaw, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 99.0);

    ASSERT_EQ(identifyAs(identity(c.type, c.resolution, c.version)), 1);
    EXPECT_EQ(onText(), c.on);
    EXPECT_EQ(offText(), c.off);
    EXPECT_EQ(pixB, c.pixB);
    EXPECT_EQ(pixE, c.pixE);
    EXPECT_EQ(YAXISMAX, c.yAxisMax);
    if (c.micron < 0) {
      EXPECT_EQ(attr(pPara1, PARA1_BINSWSetting14, ATTR_DIMMED), 1);
    } else {
      EXPECT_EQ(attr(pHandle, PANEL_NUMMicron, ATTR_VISIBLE), c.micron);
      EXPECT_EQ(attr(pPara1, PARA1_BINSWSetting14, ATTR_DIMMED), c.micron ? 0 : 1);
    }
    EXPECT_DOUBLE_EQ(strip->yAxis->range().upper, c.strip ? 1800.0 : 99.0);
  }
}

TEST_F(Identification, XPositionsFollowTheVirtualPixelRange) {
  struct Row { uint16_t virt; double step; uint16_t inForce; };
  const Row rows[] = {{512, 2, 512},   {768, 3, 768},   {1024, 4, 1024}, {1280, 5, 1280},
                      {1536, 6, 1536}, {2048, 8, 2048}, {1000, 4, 1024}, {0, 4, 1024}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.virt);
    sim::Identity id;
    id.ccdvirtpixel = r.virt;
    id.ccdsubpixel = 3000;
    ASSERT_EQ(identifyAs(id), 1);
    EXPECT_EQ(ccdvirtpixel, r.inForce);
    EXPECT_DOUBLE_EQ(xArray[0], 0.0);
    EXPECT_DOUBLE_EQ(xArray[1], r.step);
    EXPECT_DOUBLE_EQ(xArray[255], 255 * r.step);
  }
  const QCPRange x = CtrlPlot(pHandle, PANEL_GRAPHVideo)->xAxis->range();
  EXPECT_DOUBLE_EQ(x.lower, 1.0);
  EXPECT_DOUBLE_EQ(x.upper, 3000.0);
}

TEST_F(Identification, AnalogBoardUndimsItsControlsAndScalesPixEOnce) {
  const int analog[][2] = {{pPara1, PARA1_RINGAnalogMode}, {pHandle, PANEL_CTRLAnaOutput},
                           {pHandle, PANEL_NUMAnaMax}, {pHandle, PANEL_NUMAnaMin}};
  for (const auto& c : analog) SetCtrlAttribute(c[0], c[1], ATTR_DIMMED, 1);
  ASSERT_EQ(identifyAs(identity(103, 350, 220, 1)), 1);  // digital board: nothing undimmed
  EXPECT_EQ(pixE, 300);
  for (const auto& c : analog) EXPECT_EQ(attr(c[0], c[1], ATTR_DIMMED), 1);

  ASSERT_EQ(identifyAs(identity(103, 350, 220, 100)), 1);
  EXPECT_EQ(pixE, 2400);
  EXPECT_EQ(pixB, 1);  // the factor is for the window's end only
  for (const auto& c : analog) EXPECT_EQ(attr(c[0], c[1], ATTR_DIMMED), 0);
}

// A last pixel above 8191 on an analog board used to wrap pixE past zero (9000 x 8 = 72000,
// cut to 6464): the window now ends at the largest position.
TEST_F(Identification, AnalogBoardWithALongLineHoldsPixEAtTheTop) {
  sim::Identity id = identity(103, 350, 220, 100);
  id.ccdpixE = 9000;
  ASSERT_EQ(identifyAs(id), 1);
  EXPECT_EQ(pixE, 65535);
}

// Guards the mended fault: a row that keeps pixE used to multiply an already multiplied
// value, so choosing the port again gave 8192 x 8 = 65536, cut to 0.
TEST_F(Identification, IdentifyingTheSameSensorAgainGivesTheSamePixE) {
  ASSERT_EQ(identifyAs(identity(1, 350, 220, 100)), 1);
  EXPECT_EQ(pixE, 8192);
  const sim::Identity kept = identity(2, 750, 220, 101);
  ASSERT_EQ(identifyAs(kept), 1);
  EXPECT_EQ(pixE, 8192);
  ASSERT_EQ(identifyAs(kept), 1);
  EXPECT_EQ(pixE, 8192);

  // The whole port set-up again, as choosing the port in the selector does.
  SetCtrlVal(pHandle, PANEL_DropDCom, 1);
  SimulateCtrlEvent(pHandle, PANEL_DropDCom, EVENT_COMMIT);
  EXPECT_EQ(pixE, 8192);
}

TEST_F(Identification, NoHardwareReplyKeepsEverything) {
  ASSERT_EQ(identifyAs(identity(104, 350, 220, 1)), 1);
  sensor->setFault(sim::Fault::Silent);
  sim::Identity other = identity(101, 350, 220, 100);
  EXPECT_EQ(identifyAs(other), 0);
  EXPECT_STREQ(szStatus, "Timeout-RS-232...");
  EXPECT_EQ(ccdtype, 104);
  EXPECT_EQ(pixE, 1536);
  EXPECT_EQ(onText(), "ADC-CONVERSION");
}

// Start-up with a given scenario; the status line then shows the firmware text.
class StartUpWith : public ToolFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  sim::Options sensorOptions() const override {
    sim::Options o;
    o.paced = false;
    o.scenario = GetParam();
    return o;
  }
};

TEST_P(StartUpWith, EndsWithTheFirmwareTextInTheStatusLine) {
  const std::string expected = sim::VirtualSensor::scenarioIdentity(GetParam()).firmwareText;
  EXPECT_EQ(StatusLine(), expected);
  EXPECT_EQ(std::string(szStatus), expected);
}
INSTANTIATE_TEST_SUITE_P(FirmwareForms, StartUpWith,
                         ::testing::Values("default",           // byte form
                                           "board0-wordtext",   // 36 words, one character each
                                           "fw-text72"));       // 72 bytes, no zero byte

// A word-form text with wide words, as raw bytes on the line during the firmware request.
TEST_F(Identification, WordFormTextFromTheLine) {
  sensor->setFault(sim::Fault::Silent);
  pcbtype = 0;
  std::vector<uint8_t> bytes(72, 0);
  const uint16_t words[] = {'F', 'W', 0x2460, '1'};
  for (int k = 0; k < 4; ++k) {
    bytes[2 * k] = static_cast<uint8_t>(words[k] >> 8);
    bytes[2 * k + 1] = static_cast<uint8_t>(words[k]);
  }
  // The bytes come after the request has flushed the queue, as a sensor's answer would.
  QTimer::singleShot(50, [this, bytes] { sensor->injectBytes(bytes); });
  EXPECT_EQ(GetVERSIONInfo(), 72);
  EXPECT_STREQ(szVersion, "FW?1");
  EXPECT_EQ(StatusLine(), "FW?1");
}

TEST_F(Identification, NoFirmwareTextReportsTheTimeout) {
  sensor->setFault(sim::Fault::Silent);
  EXPECT_LT(GetVERSIONInfo(), 72);
  EXPECT_EQ(StatusLine(), "Timeout - reading firmware info!");
}

}  // namespace
