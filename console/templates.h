// Picture-template output: numbers and texts laid out in the fields of a
// template such as "$$##,###,###.##".
//
//   BeginTemplate("CREDIT: $$###,###.##"); PrintTemplatedItem(67.09f, kEndLine)
//     -> 'CREDIT:       $67.09' and a line end
//
// An output statement is BeginTemplate, then one PrintTemplatedItem per
// value; the last one ends the line. Characters go out through the Console's
// PutChar, with no FitRule.
#ifndef VARNHOLD_CONSOLE_TEMPLATES_H_
#define VARNHOLD_CONSOLE_TEMPLATES_H_

#include <cstdint>

#include "console/arithmetic.h"
#include "console/console.h"
#include "console/text_value.h"

namespace varnhold {

class TemplatePrinter {
 public:
  TemplatePrinter(Console& console, TextSpace& space,
                  const Arithmetic& arithmetic);
  TemplatePrinter(const TemplatePrinter&) = delete;
  TemplatePrinter& operator=(const TemplatePrinter&) = delete;

  void BeginTemplate(TextOperand picture);
  void PrintTemplatedItem(float value, ItemEnd end);
  void PrintTemplatedItem(double value, ItemEnd end);
  void PrintTemplatedItem(int16_t value, ItemEnd end);
  void PrintTemplatedItem(int32_t value, ItemEnd end);
  void PrintTemplatedItem(TextOperand value, ItemEnd end);

 private:
  Console& console_;
  TextSpace& space_;
  const Arithmetic& arithmetic_;
  TextVariable picture_;
};

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_TEMPLATES_H_
