/*
 * Implements the text operations on byte strings held in std::string. Operands arrive by value, so
 * a temporary moved into one is released when the operation returns, unless assignment has taken
 * over its bytes. Results are new temporaries or replace the target's old bytes.
 */
#include "console/text_value.h"

#include <algorithm>

namespace varnhold {

TextTemp MakeTemporary(TextSpace&, TextBytes bytes) {
  TextTemp temp;
  temp.bytes_.assign(bytes.begin(), bytes.end());
  return temp;
}

TextTemp TextUpperCase(TextSpace& space, TextOperand text) {
  TextBytes bytes = text.Bytes();
  std::string upper(bytes.begin(), bytes.end());
  for (char& c : upper) {
    // Only ASCII a to z change, whatever the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return MakeTemporary(space, {reinterpret_cast<const uint8_t*>(upper.data()),
                               upper.size()});
}

void TextAssign(TextSpace&, TextOperand source, TextVariable& target) {
  if (source.IsTemporary()) {
    target.bytes_ = std::move(source.temporary_.bytes_);
  } else {
    TextBytes bytes = source.Bytes();
    target.bytes_.assign(bytes.begin(), bytes.end());
  }
}

void TextAssignFixed(TextSpace&, TextOperand source, TextVariable& target,
                     uint16_t length) {
  TextBytes bytes = source.Bytes();
  target.bytes_.assign(bytes.begin(),
                       bytes.begin() + std::min<size_t>(bytes.size(), length));
  // After the cut above this can only lengthen: "abc" with length 5 gains two blanks.
  target.bytes_.resize(length, ' ');
}

std::strong_ordering TextCompare(TextSpace&, TextOperand a, TextOperand b) {
  TextBytes x = a.Bytes();
  TextBytes y = b.Bytes();
  return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(),
                                                y.end());
}

}  // namespace varnhold
