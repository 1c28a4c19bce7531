/*
 * Draws the main panel's branding header for a brand selector. A table of seven layouts, indexed
 * by the selector, gives the header frame colour, the logo file and its place, the text colours
 * and each line's position and point size. ShowLogo picks the layout, colours the frame, and hides
 * the logo picture or loads the file into it. It then adds the company, telephone and web lines
 * when the layout asks for them and brand_settings has texts for the selector, and the software
 * name and version for every layout it accepts, each as a new text control made by ShowInfoText.
 */
#include "app/branding.h"

#include <string>

#include "app/brand_settings.h"
#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"

namespace {

constexpr int kWhite = 0xFFFFFF;
constexpr int kGrey = 0x808080;
constexpr int kBlue = 0x0080FF;

// One header layout: colours, the logo (nullptr = no logo) and where each line goes.
struct TextPos {
  int left, top, pointSize;
};
struct HeaderLayout {
  int decoColour;
  const char* logo;
  int logoLeft, logoTop;
  int textColour, textBack;
  bool companyLines;
  TextPos company, telephone, web, name, version;
};

// Zero place and size for the company lines of layouts whose companyLines is false, so showLine is
// never called with it.
constexpr TextPos kNone{0, 0, 0};
// Shared by layouts 0, 1 and 3 (kName0) and by 4 and 6 (kName4); in both pairs the version sits
// 150 to the right of the name and 6 lower, e.g. 170 - 20 = 150 and 26 - 20 = 6.
constexpr TextPos kName0{20, 20, 18}, kVersion0{170, 26, 11};
constexpr TextPos kName4{220, 30, 18}, kVersion4{370, 36, 11};

// Indexed by the selector; selector 5 leaves the header as the layout defines it.
constexpr HeaderLayout kLayouts[7] = {
    {kWhite, nullptr, 0, 0, kGrey, kWhite, false, kNone, kNone, kNone, kName0, kVersion0},
    {kBlue, nullptr, 0, 0, kWhite, kBlue, false, kNone, kNone, kNone, kName0, kVersion0},
    {kBlue, "brandA.bmp", 300, 10, kWhite, kBlue, true,
     {15, 10, 11}, {15, 25, 11}, {15, 40, 11}, {300, 35, 18}, {450, 40, 11}},
    {kWhite, "brandB.bmp", 470, 8, kGrey, kWhite, false, kNone, kNone, kNone, kName0, kVersion0},
    {kBlue, "brandC.bmp", 470, 7, kWhite, kBlue, true,
     {15, 7, 11}, {15, 22, 11}, {15, 37, 11}, kName4, kVersion4},
    {},
    {kWhite, "brandD.bmp", 470, 7, kGrey, kWhite, true,
     {15, 7, 11}, {15, 22, 11}, {15, 37, 11}, kName4, kVersion4},
};

void showLine(const HeaderLayout& l, const char* text, const TextPos& at) {
  ShowInfoText(l.textBack, l.textColour, text, at.left, at.top, at.pointSize);
}

}  // namespace

void ShowInfoText(int background, int textColour, const char* text, int left, int top,
                  int pointSize) {
  // NewCtrl takes top before left, while this function takes left before top; a negative id means
  // no control was made, so no attribute is set.
  const int id = NewCtrl(pHandle, CTRL_TEXT_MSG, "", top, left);
  if (id < 0) return;
  SetCtrlAttribute(pHandle, id, ATTR_TEXT_FONT, "NIApp");
  SetCtrlAttribute(pHandle, id, ATTR_TEXT_BGCOLOR, background);
  SetCtrlAttribute(pHandle, id, ATTR_TEXT_COLOR, textColour);
  SetCtrlAttribute(pHandle, id, ATTR_TEXT_POINT_SIZE, pointSize);
  SetCtrlVal(pHandle, id, text);
}

void ShowLogo(int selector) {
  // Only selectors 0 to 6 index kLayouts; entry 5 is all zero with no logo, so returning leaves
  // the header as the panel defines it.
  if (selector < 0 || selector > 6 || selector == 5) return;
  const HeaderLayout& l = kLayouts[selector];

  SetCtrlAttribute(pHandle, PANEL_DECOHeader, ATTR_FRAME_COLOR, l.decoColour);
  if (!l.logo) {
    SetCtrlAttribute(pHandle, PANEL_PICTLogo, ATTR_VISIBLE, 0);
  } else {
    SetCtrlAttribute(pHandle, PANEL_PICTLogo, ATTR_CTRL_TOP, l.logoTop);
    SetCtrlAttribute(pHandle, PANEL_PICTLogo, ATTR_CTRL_LEFT, l.logoLeft);
    // The logo travels next to the program, so it is found wherever the tool is started
    // from; a missing or unreadable file only leaves the picture empty.
    const std::string path = std::string(proj_dir) + "/" + l.logo;
    DisplayImageFile(pHandle, PANEL_PICTLogo, path.c_str());
  }

  if (l.companyLines) {
    // Layouts 2, 4 and 6 ask for company lines and brand_settings has texts for exactly 2, 4 and
    // 6; a selector without texts shows only the name and version.
    if (const BrandTexts* b = BrandTextsFor(selector)) {
      showLine(l, b->company, l.company);
      showLine(l, b->telephone, l.telephone);
      showLine(l, b->web, l.web);
    }
  }
  showLine(l, szSoftName, l.name);
  showLine(l, szSoftVersion, l.version);
}
