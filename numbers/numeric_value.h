// Item types of prompted input and the values a reply line yields.
#ifndef VARNHOLD_NUMBERS_NUMERIC_VALUE_H_
#define VARNHOLD_NUMBERS_NUMERIC_VALUE_H_

#include <cstdint>
#include <variant>

namespace varnhold {

// ItemType codes as they stand in an InputTypeList. The low four bits give
// the size of the pending value: below 4 one word, 4 two words, above four.
enum class ItemType : uint8_t {
  kInt16 = 2,
  kText = 3,
  kSingle = 4,
  kDouble = 8,
  kInt32 = 20,
};

// One converted numeric item: an Int16, Int32, Single or Double.
using NumericValue = std::variant<int16_t, int32_t, float, double>;

}  // namespace varnhold

#endif  // VARNHOLD_NUMBERS_NUMERIC_VALUE_H_
