#include "app/page_switch.h"

#include <string>

#include "state/controls.h"
#include "state/globals.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace {

// On the press the two other toggles go off; on the commit this toggle's page is shown and
// the other two hidden. The toggle itself keeps what the user gave it.
int switchPage(int event, int others0, int others1, int hide0, int hide1, int show) {
  if (event == EVENT_LEFT_CLICK) {
    SetCtrlVal(pHandle, others0, 0);
    SetCtrlVal(pHandle, others1, 0);
  } else if (event == EVENT_COMMIT) {
    HidePanel(hide0);
    HidePanel(hide1);
    DisplayPanel(show);
    const int page = show == pPara1 ? 1 : show == pPara2 ? 2 : 3;
    StoreSetting(kPageKey, std::to_string(page));
  }
  return 0;
}

}  // namespace

void ShowPage(int page) {
  const int toggles[] = {PANEL_TOGGBTN_Para1, PANEL_TOGGBTN_Para2, PANEL_TOGGBTN_Calib};
  const int pages[] = {pPara1, pPara2, pCalib};
  if (page < 1 || page > 3) page = 1;
  for (int i = 0; i < 3; ++i) {
    SetCtrlVal(pHandle, toggles[i], i + 1 == page ? 1 : 0);
    if (i + 1 != page) HidePanel(pages[i]);
  }
  DisplayPanel(pages[page - 1]);
}

namespace {

}  // namespace

ORVEX_CALLBACK(CC_TOGGBTN_Para1) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  return switchPage(event, PANEL_TOGGBTN_Para2, PANEL_TOGGBTN_Calib, pPara2, pCalib, pPara1);
}

ORVEX_CALLBACK(CC_TOGGBTN_Para2) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  return switchPage(event, PANEL_TOGGBTN_Para1, PANEL_TOGGBTN_Calib, pPara1, pCalib, pPara2);
}

ORVEX_CALLBACK(CC_TOGGBTN_Calib) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  return switchPage(event, PANEL_TOGGBTN_Para1, PANEL_TOGGBTN_Para2, pPara1, pPara2, pCalib);
}
