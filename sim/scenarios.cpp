#include "sim/scenarios.h"

namespace sim {

namespace {

// Scenario list (names as accepted by --scenario):
//   default            CCD 1, analog board 100, 1024 virtual / 1024 sub-pixels, firmware 220
//   ccd1               the same identity, named for the CCD-type cases
//   ccd2-res250/350/750/500   CCD 2 with the three resolutions told apart and another one
//   ccd3, ccd4         CCD types whose strip chart follows ccdmaxpixel
//   ccd101 .. ccd104   the ADC-board CCD types (104 scales the slope by 512)
//   ccd102-fw221       CCD 102 with firmware 221 (gain texts kept)
//   virt512 .. virt2048, virt1000   virtual pixel ranges, 1000 being one the tool does not know
//   board0-wordtext    board type 0: firmware text as 36 words
//   board100, board101, board1-digital   analog boards and a digital one
//   fw220, fw221, fw1001   firmware versions (1001 hides the micrometre display for CCD 1)
//   fw-text72          a firmware text of exactly 72 bytes with no zero byte
Identity base() { return Identity(); }

Identity ccd(uint16_t type, uint16_t maxPixel, uint16_t virt, uint16_t sub, uint16_t pixE,
             uint16_t pcb = 100) {
  Identity id;
  id.ccdtype = type;
  id.ccdmaxpixel = maxPixel;
  id.ccdvirtpixel = virt;
  id.ccdsubpixel = sub;
  id.ccdpixE = pixE;
  id.pcbtype = pcb;
  id.firmwareText = "ORVEX virtual sensor CCD" + std::to_string(type) + " V2.20";
  return id;
}

Identity withResolution(Identity id, uint16_t res) {
  id.ccdresolution = res;
  id.firmwareText += " res" + std::to_string(res);
  return id;
}

Identity virt(uint16_t pixels) {
  Identity id;
  id.ccdvirtpixel = pixels;
  id.ccdsubpixel = pixels;
  id.firmwareText = "ORVEX virtual sensor V2.20 virt" + std::to_string(pixels);
  return id;
}

Identity board(uint16_t pcb) {
  Identity id;
  id.pcbtype = pcb;
  id.firmwareText = "ORVEX virtual sensor V2.20 board" + std::to_string(pcb);
  if (pcb == 0) {
    id.firmwareAsWords = true;
    id.firmwareText = "ORVEX word-text V2.20";  // word form carries at most 36 characters
  }
  return id;
}

Identity firmware(uint16_t version, const std::string& text) {
  Identity id;
  id.softversion = version;
  id.firmwareText = text;
  return id;
}

std::vector<Scenario> build() {
  std::vector<Scenario> s;
  s.push_back({"default", "CCD 1, analog board 100, 1024/1024 pixels, firmware 220", base()});
  s.push_back({"ccd1", "CCD type 1 (as default)", ccd(1, 1024, 1024, 1024, 1024)});
  s.push_back({"ccd2-res250", "CCD type 2, resolution 250", withResolution(ccd(2, 1024, 1024, 1024, 1024), 250)});
  s.push_back({"ccd2-res350", "CCD type 2, resolution 350", withResolution(ccd(2, 1024, 1024, 1024, 1024), 350)});
  s.push_back({"ccd2-res750", "CCD type 2, resolution 750", withResolution(ccd(2, 1024, 1024, 1024, 1024), 750)});
  s.push_back({"ccd2-res500", "CCD type 2, a resolution the tool does not tell apart", withResolution(ccd(2, 1024, 1024, 1024, 1024), 500)});
  s.push_back({"ccd3", "CCD type 3, ccdmaxpixel 2048", ccd(3, 2048, 2048, 2048, 1024)});
  s.push_back({"ccd4", "CCD type 4, ccdmaxpixel 512, board 101", ccd(4, 512, 512, 512, 512, 101)});
  s.push_back({"ccd101", "CCD type 101, 256 pixels", ccd(101, 256, 1024, 2048, 256)});
  s.push_back({"ccd102", "CCD type 102, 768 pixels, firmware 220", ccd(102, 768, 768, 768, 768)});
  Identity c102 = ccd(102, 768, 768, 768, 768);
  c102.softversion = 221;
  c102.firmwareText = "ORVEX virtual sensor CCD102 V2.21";
  s.push_back({"ccd102-fw221", "CCD type 102 with firmware 221", c102});
  s.push_back({"ccd103", "CCD type 103, last pixel 300, board 100", ccd(103, 300, 1024, 2400, 300)});
  s.push_back({"ccd104", "CCD type 104, 1536 pixels (slope scale 512)", ccd(104, 1536, 1536, 1536, 1536)});
  for (uint16_t v : {512, 768, 1024, 1280, 1536, 2048, 1000}) {
    s.push_back({"virt" + std::to_string(v),
                 "CCD 1 with " + std::to_string(v) + " virtual pixels" +
                     (v == 1000 ? " (not a range the tool knows)" : ""),
                 virt(v)});
  }
  s.push_back({"board0-wordtext", "board type 0, firmware text as 36 words", board(0)});
  s.push_back({"board100", "analog board 100", board(100)});
  s.push_back({"board101", "analog board 101", board(101)});
  s.push_back({"board1-digital", "digital board 1 (no analog output)", board(1)});
  s.push_back({"fw220", "firmware 220", firmware(220, "ORVEX virtual sensor V2.20")});
  s.push_back({"fw221", "firmware 221", firmware(221, "ORVEX virtual sensor V2.21")});
  s.push_back({"fw1001", "firmware 1001 (micrometre display hidden for CCD 1)",
               firmware(1001, "ORVEX virtual sensor V10.01")});
  // 72 characters exactly, so the text carries no terminating zero byte.
  std::string text72 = "ORVEX virtual sensor V2.20 - firmware text of seventy-two characters ...";
  text72.resize(72, '.');
  s.push_back({"fw-text72", "a 72-byte firmware text with no zero byte", firmware(220, text72)});
  return s;
}

}  // namespace

const std::vector<Scenario>& allScenarios() {
  static const std::vector<Scenario> list = build();
  return list;
}

const Scenario* findScenario(const std::string& name) {
  for (const Scenario& s : allScenarios())
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace sim
