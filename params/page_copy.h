// Copies between the parameter block and the frame payload pp, and the raw-values decode.
// The tool's shared state in and out of core/page_map.h.
#pragma once
#include "core/page_map.h"
#include <cstdint>

// Page 0 = first page, any other = second page.
void CopyVarsToPP(int page);
void CopyPPtoVars(uint16_t page);
// Decodes the 16 words of a raw-values reply from pp into the live values and parameter[9..10].
void CopyPPtoRAWVars();
// Sets the live-value globals from a reply already decoded (what CopyPPtoRAWVars does after
// decoding pp).
void CopyRawValuesToVars(const pages::RawValues& v);
