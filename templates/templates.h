// Picture-template output: numbers and texts laid out in the fields of a
// template such as "$$##,###,###.##".
//
//   BeginTemplate("CREDIT: $$###,###.##"); PrintTemplatedItem(67.09f, kEndLine)
//     -> 'CREDIT:       $67.09' and a line end
//
// An output statement is BeginTemplate, then one PrintTemplatedItem per
// value; the last one ends the line. Each value prints the literal text up to
// the next field, itself laid out in that field, and the literal text after
// it up to the following field (which waits for the next value) or the
// template's end. With more values than fields the template starts over,
// its leading literals printed again. Characters go out through the
// Console's PutChar, with no FitRule.
//
// Errors (RaiseError, after the literals before the field are out):
//   5  "Illegal function call"  empty template, no field in it, or a numeric
//                               field wider than 24 positions
//   13 "Type mismatch"          a text for a numeric field, a number for a
//                               string field
//
// The grammar and the layout are in templates/template_field.h.
#ifndef VARNHOLD_TEMPLATES_TEMPLATES_H_
#define VARNHOLD_TEMPLATES_TEMPLATES_H_

#include <cstdint>
#include <vector>

#include "numbers/arithmetic.h"
#include "console/console.h"
#include "templates/template_field.h"
#include "text/text_value.h"

namespace varnhold {

class TemplatePrinter {
 public:
  TemplatePrinter(Console& console, TextSpace& space,
                  const Arithmetic& arithmetic);
  TemplatePrinter(const TemplatePrinter&) = delete;
  TemplatePrinter& operator=(const TemplatePrinter&) = delete;

  // Starts a statement: copies the template and parses it into its tokens,
  // both only when its bytes differ from the template held (the statements
  // of a loop give the same one again and again). Prints nothing; a
  // template without a field is refused only when a value needs one.
  void BeginTemplate(TextOperand picture);
  // kEndLine ends the statement (EndStatement); any other end leaves it open
  // for the next value and the next field.
  void PrintTemplatedItem(float value, ItemEnd end);
  void PrintTemplatedItem(double value, ItemEnd end);
  void PrintTemplatedItem(int16_t value, ItemEnd end);
  void PrintTemplatedItem(int32_t value, ItemEnd end);
  void PrintTemplatedItem(TextOperand value, ItemEnd end);

 private:
  // The field the next value goes into: the pending one, or the first one
  // of a scan from the template's start.
  const TemplateField& FieldForValue();
  // Prints literals from the scan position up to the next field (which
  // becomes pending) or the template's end.
  void ScanToField();
  // The field for a number; raises the errors of a field that takes none.
  const TemplateField& NumericField();
  void PrintNumber(const DecimalDigits& digits, char exponent_letter,
                   ItemEnd end);
  void PrintLaidOut(const char* text, size_t length, ItemEnd end);
  bool PrintMoneyLine(float value, ItemEnd end);
  void Finish(ItemEnd end);

  // A statement's first value in a two-decimal money field, worked out once
  // per template: the literals before the field and those after it (up to
  // the next field or the end), each at most kLiteralRoom bytes, so that
  // the line is put together from three copies of fixed size.
  static constexpr size_t kLiteralRoom = 32;
  struct FirstMoneyField {
    bool usable = false;
    // No literal byte below 32 (the laid-out number has none either), so
    // the Console may copy the line unlooked at (Console::PutPlainBytes).
    bool plain = false;
    uint8_t before_length = 0;
    uint8_t after_length = 0;
    size_t field_token = 0;
    size_t next_field_token = 0;  // the token count when no field follows
    char before[kLiteralRoom];
    char after[kLiteralRoom];
  };
  void PlanFirstMoneyField();

  Console& console_;
  TextSpace& space_;
  const Arithmetic& arithmetic_;
  TextVariable picture_;
  // The tokens of picture_'s bytes, always; their storage is kept from
  // statement to statement.
  std::vector<TemplateToken> tokens_;
  size_t next_token_ = 0;  // where the scan goes on
  // The field the scan stopped at, waiting for a value; null when none is.
  const TemplateField* pending_ = nullptr;
  FirstMoneyField first_money_;
};

}  // namespace varnhold

#endif  // VARNHOLD_TEMPLATES_TEMPLATES_H_
