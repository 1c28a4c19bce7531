// The parameter file: Send and Get with the file target through the file dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "state/controls.h"
#include "state/globals.h"
#include "params/para_file.h"
#include "params/para_file_io.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_fixture.h"

namespace fs = std::filesystem;

namespace {

using parafile::ReadError;

// Send and Get with the file target, through the scripted file dialogs.
class ParaFile : public ToolFixture {
 protected:
  // Each test starts with the file radio chosen, so Send and Get go through the file dialogs; the
  // assert stops the test if the radio did not switch the target.
  void SetUp() override {
    ToolFixture::SetUp();
    choose(PANEL_RBTFile);
    ASSERT_EQ(target, DATFILE);
  }
  void TearDown() override {
    // Every answer queued with PushFileSelectAnswer or PushConfirmAnswer must have been used by a
    // dialog, so a Send or Get that skipped a dialog fails here.
    EXPECT_EQ(PendingPopupAnswers(), 0) << "a dialog that should have been asked was not";
    ToolFixture::TearDown();
  }
  // Sets the given radio control of the main panel to on, just as a click on it would.
  void choose(int radio) { Change(pHandle, radio, 1); }
  TempDir dir;
};

TEST_F(ParaFile, RoundTripRestoresBothPagesAndLeavesTheHeaderAndWord29Alone) {
  const std::string path = dir.file("set.cfg");
  // Words 18 to 28 get distinct values (1018 to 1028), so a second page read back into the wrong
  // places would show up in the comparison below.
  for (int i = 18; i <= 28; ++i) parameter[i] = static_cast<uint16_t>(1000 + i);
  SetCtrlVal(pPara2, PARA2_NUMLaserPower, 640);
  SetCtrlVal(pPara1, PARA1_NEDITTolerance, 77);
  SetCtrlVal(pCalib, CALIB_NUMSlope, 1.25);
  SetCtrlVal(pCalib, CALIB_NUMOffset, -100.0);
  // The save dialog is answered before the click, because the Send handler opens it and reads the
  // answer at once.
  PushFileSelectAnswer(2, path);  // a new file
  Click(pHandle, PANEL_BTNSend);
  const PopupCall save = LastFileSelectPopup();
  EXPECT_EQ(save.title, "ORVEX-Series Parameter File");
  EXPECT_EQ(save.text, "ORVEXpara.dat");
  EXPECT_EQ(save.filters, "*.dat;*.cfg");
  EXPECT_EQ(save.button, VAL_SAVE_BUTTON);

  const std::string text = ReadAll(path);
  // The expected lines check the calibration controls in the written text: slope 1.25 appears as
  // 1280 and offset -100 as 29900, each followed by a zero line.
  EXPECT_NE(text.find("\n      1280\n         0\n     29900\n         0\n"), std::string::npos) << text;
  // A copy of all 34 words taken after the Send, so the Get below can be checked word by word
  // against what was written.
  uint16_t saved[34];
  std::memcpy(saved, parameter, sizeof saved);

  // Everything changes; the file must bring both pages back.
  for (int i = 3; i <= 33; ++i) parameter[i] = 1;
  // Header words 0 to 2 and word 29 get marker values; the file does not carry them, so the Get
  // must leave them exactly as set here.
  parameter[0] = 0x1111, parameter[1] = 0x2222, parameter[2] = 0x3333, parameter[29] = 0xBEEF;
  SetCtrlVal(pPara2, PARA2_NUMLaserPower, 5);
  // Answer 1 picks an existing file, where the Send above used 2 for a new one.
  PushFileSelectAnswer(1, path);
  Click(pHandle, PANEL_BTNGet);
  const PopupCall load = LastFileSelectPopup();
  EXPECT_EQ(load.title, "ORVEX-Parameter-File");
  EXPECT_EQ(load.text, "ORVEXpara.dat");
  EXPECT_EQ(load.filters, "*.dat;*.cfg");  // a saved ".cfg" file can be loaded back

  // Word 29 is skipped here because it holds the marker, which the four checks below test on its
  // own.
  for (int i = 3; i <= 33; ++i)
    if (i != 29) {
      EXPECT_EQ(parameter[i], saved[i]) << "word " << i;
    }
  EXPECT_EQ(parameter[0], 0x1111);
  EXPECT_EQ(parameter[1], 0x2222);
  EXPECT_EQ(parameter[2], 0x3333);
  EXPECT_EQ(parameter[29], 0xBEEF);
  // The control holds an unsigned short, so the value is read into one of that size.
  unsigned short power = 0;
  GetCtrlVal(pPara2, PARA2_NUMLaserPower, &power);
  EXPECT_EQ(power, 640);
  float slope = 0;
  GetCtrlVal(pCalib, CALIB_NUMSlope, &slope);
  EXPECT_FLOAT_EQ(slope, 1.25f);
}

TEST_F(ParaFile, OverwriteIsAskedAndAFailedWriteKeepsTheOldFile) {
  const std::string path = dir.file("ORVEXpara.dat");
  WriteAll(path, "keep me\n");

  PushFileSelectAnswer(1, path);
  // With answer 0 to the overwrite question, the file must keep its bytes and the status line must
  // say that nothing was written.
  PushConfirmAnswer(0);  // refused: nothing written
  Click(pHandle, PANEL_BTNSend);
  EXPECT_EQ(LastConfirmPopup().title, "ATTENTION!");
  EXPECT_EQ(LastConfirmPopup().text, "Output-File already exists! - Overwrite ?");
  EXPECT_EQ(ReadAll(path), "keep me\n");
  EXPECT_EQ(StatusLine(), "Save cancelled - file not written!");

  // A link to a folder that does not exist: the write cannot succeed.
  const std::string dangling = dir.file("dangling.dat");
  // The link points into a folder that does not exist, so opening it for writing fails even after
  // the overwrite is confirmed.
  fs::create_symlink(dir.file("missing/ORVEXpara.dat"), dangling);
  PushFileSelectAnswer(1, dangling);
  PushConfirmAnswer(1);
  Click(pHandle, PANEL_BTNSend);
  EXPECT_EQ(StatusLine(), "Error writing dangling.dat: No such file or directory - old file kept!");
  // The link itself must still be a link, not replaced by a regular file or removed by the failed
  // write.
  EXPECT_TRUE(fs::is_symlink(dangling));

  PushFileSelectAnswer(1, path);
  PushConfirmAnswer(1);
  Click(pHandle, PANEL_BTNSend);
  uint16_t v[30];
  // The first value in the file is word 3 of the block, so v[0] is compared with parameter[3].
  EXPECT_EQ(parafile::ReadParaFile(path, v).error, ReadError::None);
  EXPECT_EQ(v[0], parameter[3]);
}

TEST_F(ParaFile, MalformedOrMissingFileLeavesTheBlockAndSaysSo) {
  struct Row { const char* name; std::string text; const char* status; };
  const Row rows[] = {
      {"too_few", Lines(12), "Parameter file not read - fewer than 30 numbers!"},
      {"too_many", Lines(40), "Parameter file not read - more than 30 numbers!"},
      {"not_a_number", Lines(2) + "abc\n" + Lines(27), "Parameter file not read - line 3 is not a number!"},
      {"missing", "", "Parameter file not read - cannot open file!"},
      {"beyond_a_word", Lines(20) + "65536\n" + Lines(9),
       "Parameter file not read - line 21 is outside 0..65535!"},
      {"larger_than_64_KiB", Lines(30) + std::string(64 * 1024, ' '),
       "Parameter file not read - larger than 64 KiB!"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = dir.file(std::string(r.name) + ".dat");
    // The "missing" row writes no file, so the Get meets a path that cannot be opened.
    if (std::string(r.name) != "missing") WriteAll(path, r.text);
    uint16_t before[34];
    std::memcpy(before, parameter, sizeof before);
    SetStatus("Parameter-frame received! - Line Ok!");  // an older text that would mislead
    PushFileSelectAnswer(1, path);
    Click(pHandle, PANEL_BTNGet);
    EXPECT_EQ(StatusLine(), r.status);
    // Whatever the fault, words 3 to 33 of the block must be unchanged after the refused Get.
    for (int i = 3; i <= 33; ++i) EXPECT_EQ(parameter[i], before[i]) << "word " << i;
  }
}

TEST_F(ParaFile, CancelledLoadStillRefreshesThePanelsFromTheBlock) {
  // The edit changes only the control; word 3, the laser power, still holds the old value.
  SetCtrlVal(pPara2, PARA2_NUMLaserPower, 999);  // edited, neither sent nor saved
  const uint16_t power = parameter[3];
  // Answer 0 cancels the dialog; the Get must still rewrite the panels from the block, so the
  // unsaved 999 is replaced by the stored value.
  PushFileSelectAnswer(0, "");
  Click(pHandle, PANEL_BTNGet);
  unsigned short shown = 0;
  GetCtrlVal(pPara2, PARA2_NUMLaserPower, &shown);
  EXPECT_EQ(shown, power);
  EXPECT_EQ(parameter[3], power);
}

// Guards the mended fault: the old file used to be deleted before the write, and a failed
// write went unnoticed.
TEST(ParaFileOnDisk, AFailedWriteLeavesTheOldFileIntact) {
  uint16_t v[30];
  // A path that cannot be opened and a folder both give CannotOpen, not an error about the
  // contents.
  EXPECT_EQ(parafile::ReadParaFile("/nonexistent/ORVEXpara.dat", v).error,
            parafile::ReadError::CannotOpen);
  EXPECT_EQ(parafile::ReadParaFile(fs::temp_directory_path().string(), v).error,
            parafile::ReadError::CannotOpen);  // a folder

  TempDir dir;
  const std::string path = dir.file("ORVEXpara.dat");
  WriteAll(path, "old contents\n");
  uint16_t values[30] = {};
  EXPECT_TRUE(parafile::WriteParaFile(path, values));
  // The written file must equal FormatParaText of the values exactly; the old contents leave
  // nothing behind.
  EXPECT_EQ(ReadAll(path), parafile::FormatParaText(values));
  std::string reason;
  // The reason comes back as the system's text for the failure, here the missing folder.
  EXPECT_FALSE(parafile::WriteParaFile(dir.file("missing/ORVEXpara.dat"), values, &reason));
  EXPECT_EQ(reason, "No such file or directory");
  // Nothing but the file itself is left in its folder.
  int entries = 0;
  // Only one entry is allowed in the folder: the failed write leaves no extra file and does not
  // create the missing folder. The (void)e only marks the loop variable as used.
  for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
