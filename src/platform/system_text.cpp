/*
 * Turns arbitrary bytes into valid UTF-8 in two ways: one puts U+FFFD where a sequence is broken,
 * the other uses that result only to test validity and otherwise rereads all the bytes as Latin-1.
 */
#include "platform/system_text.hpp"

namespace qp::platform {

std::string decode_utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t needed = 0;
    // These bounds apply to the first continuation byte only. Some leads narrow them to shut out
    // overlong forms, surrogates and values above U+10FFFF; the loop then restores 80..BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead == 0xE0) {
      needed = 2;
      low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      needed = 2;
    } else if (lead == 0xED) {
      needed = 2;
      high = 0x9F;
    } else if (lead == 0xF0) {
      needed = 3;
      low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      needed = 3;
    } else if (lead == 0xF4) {
      needed = 3;
      high = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t seen = 0;
    while (seen < needed && j < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[j]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++j;
      ++seen;
    }
    if (seen == needed) {
      out.append(bytes.substr(i, j - i));
    } else {
      out += kReplacement;  // the maximal valid prefix counts as one
    }
    // The byte that broke a sequence is not skipped but read again as a lead: E2 82 41 gives
    // U+FFFD, then A.
    i = j;
  }
  return out;
}

std::string text_of_bytes(std::string_view bytes) {
  std::string text = decode_utf8_lossy(bytes);
  if (text == bytes) return text;  // nothing was replaced: it was UTF-8
  text.clear();
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      // Two bytes carry the eight bits: E9 becomes C3 A9.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

}  // namespace qp::platform
