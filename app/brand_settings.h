// Settings of the brands the tool can be issued under: the company, telephone and web-address
// lines of the header for the brand selectors that show them (2, 4 and 6). Change them here;
// nothing else in the tool names a brand. The logo of each brand is brandA.bmp to brandD.bmp,
// shipped next to the program.
#pragma once

struct BrandTexts {
  int selector;
  const char* company;
  const char* telephone;
  const char* web;
};

inline constexpr BrandTexts kBrandTexts[] = {
    {2, "Kestrel Optical Gauging Ltd.", "Tel. +44 20 7946 0123", "www.kestrel-gauging.example"},
    {4, "Fernhill Messtechnik GmbH", "Tel. +1 202 555 0147", "www.fernhill-mess.example"},
    {6, "Lindqvist Sensorteknik AB", "Tel. +1 613 555 0199", "www.lindqvist-sensor.example"},
};

// The texts of a selector, or nullptr when it shows no company lines.
inline const BrandTexts* BrandTextsFor(int selector) {
  for (const BrandTexts& b : kBrandTexts)
    if (b.selector == selector) return &b;
  return nullptr;
}
