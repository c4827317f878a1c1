/*
 * Splits a label into its display text and the character that its first single '&' marks.
 */
#include "text/text.h"
#include "utf8.h"

namespace wevo::text {

Mnemonic StripMnemonic(std::string_view label) {
  Mnemonic m;
  m.text.reserve(label.size());
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '&') {
      m.text.push_back(label[i]);
      continue;
    }
    if (i + 1 == label.size()) break;  // a trailing marker marks nothing
    if (label[i + 1] == '&') {
      m.text.push_back('&');
      ++i;
      continue;
    }
    if (m.index == Mnemonic::npos) {
      std::size_t length = 1;
      m.character = DecodeUtf8(label, i + 1, &length);
      // Byte offset in the stripped text, where the next passes copy the character: "A&&B &C"
      // gives 4.
      m.index = m.text.size();
      m.length = length;
    }
  }
  return m;
}

}  // namespace wevo::text
