// The sensor's self-description taken off the line: a hardware-information reply (36 bytes)
// followed by a firmware text (72 bytes); shorter inputs are padded with zero bytes.
// Properties: the hardware fields are the words at their byte offsets and write back to
// the same bytes; the CCD-type table and the x positions give only values the graphs can
// show; the firmware text in either form is at most 72 characters, ends at the first zero
// (byte or word) and shows every character as sent, a word no 8-bit text holds as '?'.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "core/frame_codec.h"
#include "core/identification_tables.h"

namespace {

void checkHardware(const uint8_t bytes[36]) {
  const ident::HardwareInfo hw = ident::ParseHardwareReply(bytes);
  uint8_t again[36];
  std::memcpy(again, bytes, sizeof again);
  const struct { int at; uint16_t value; } fields[] = {
      {2, hw.order},         {4, hw.ccdtype},       {6, hw.ccdmaxpixel},
      {8, hw.ccdresolution}, {10, hw.pcbtype},      {12, hw.ccdvirtpixel},
      {14, hw.ccdsubpixel},  {18, hw.ccdpixE},      {20, hw.softversion},
  };
  for (const auto& f : fields) {
    FUZZ_CHECK(f.value == frame::WordAt(bytes, f.at));
    frame::PutWord(again, f.at, f.value);
  }
  FUZZ_CHECK(std::memcmp(again, bytes, sizeof again) == 0);

  const ident::CcdTypeRow row = ident::LookUpCcdType(hw);
  FUZZ_CHECK(row.yAxisMax == 256 || row.yAxisMax == 1024);
  FUZZ_CHECK(row.micron >= -1 && row.micron <= 1);
  FUZZ_CHECK(!row.hasPixB || row.pixB == 1);
  FUZZ_CHECK((ident::GainOnText(row.gain) == nullptr) == (row.gain == ident::GainTexts::Kept));
  FUZZ_CHECK((ident::GainOffText(row.gain) == nullptr) == (row.gain == ident::GainTexts::Kept));
  const uint16_t boardPixE = ident::BoardPixE(row.pixE, hw.pcbtype);
  // Analog boards: eight times the line's end, held at 65535 where that does not fit 16 bits.
  const uint32_t scaled = ident::IsAnalogBoard(hw.pcbtype) ? row.pixE * 8u : row.pixE;
  FUZZ_CHECK(boardPixE == (scaled > 0xFFFF ? 0xFFFF : scaled));

  double x[256];
  const uint16_t range = ident::FillXPositions(hw.ccdvirtpixel, x);
  const uint16_t known[] = {512, 768, 1024, 1280, 1536, 2048};
  bool isKnown = false;
  for (uint16_t k : known) isKnown = isKnown || range == k;
  FUZZ_CHECK(isKnown);
  FUZZ_CHECK(range == hw.ccdvirtpixel || range == 1024);
  for (int i = 0; i < 256; ++i) FUZZ_CHECK(x[i] == i * (range / 256.0));
}

// What the status line may show for one character code: a control code (C0, DEL, C1) or a
// code beyond 8 bits becomes '?', anything else stands as it came.
char shown(unsigned code) {
  return code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0xFF ? '?' : static_cast<char>(code);
}

void checkFirmwareText(const uint8_t bytes[72]) {
  char out[74];
  out[73] = 0x7F;  // guard: nothing may be written past the 73 bytes of the text
  ident::FirmwareTextFromBytes(bytes, out);
  FUZZ_CHECK(out[73] == 0x7F);
  const size_t n = std::strlen(out);
  FUZZ_CHECK(n <= 72);
  for (size_t k = 0; k < n; ++k) FUZZ_CHECK(out[k] == shown(bytes[k]));
  FUZZ_CHECK(n == 72 || bytes[n] == 0);

  ident::FirmwareTextFromWords(bytes, out);
  FUZZ_CHECK(out[73] == 0x7F);
  const size_t m = std::strlen(out);
  FUZZ_CHECK(m <= 36);
  for (size_t k = 0; k < m; ++k) {
    const uint16_t word = frame::WordAt(bytes, static_cast<int>(2 * k));
    FUZZ_CHECK(word != 0);
    FUZZ_CHECK(out[k] == shown(word));
  }
  FUZZ_CHECK(m == 36 || frame::WordAt(bytes, static_cast<int>(2 * m)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t input[36 + 72] = {};
  std::memcpy(input, data, size < sizeof input ? size : sizeof input);
  checkHardware(input);
  checkFirmwareText(input + 36);
  return 0;
}
