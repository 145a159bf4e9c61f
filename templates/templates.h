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

  // Starts a statement: copies the template and sets the Console's
  // formatted-output flag. Prints nothing.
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
  // The template's next token from the scan position, which moves past it.
  const TemplateToken& NextToken();
  void RestartScan() {
    position_ = 0;
    token_index_ = 0;
  }
  void PrintNumber(const DecimalDigits& digits, char exponent_letter,
                   ItemEnd end);
  void Finish(ItemEnd end);

  Console& console_;
  TextSpace& space_;
  const Arithmetic& arithmetic_;
  TextVariable picture_;
  size_t position_ = 0;  // template bytes consumed by the scan
  size_t token_index_ = 0;  // tokens consumed by the scan
  // The first tokens of the template, as the scan met them. Each value of a
  // statement, and each statement of a loop, scans the same template again;
  // a BeginTemplate with other bytes forgets them. Tokens past the last one
  // kept are scanned afresh each time.
  struct ScannedToken {
    TemplateToken token;
    size_t next_position;
  };
  static constexpr size_t kScannedTokenCount = 8;
  ScannedToken scanned_[kScannedTokenCount];
  size_t scanned_count_ = 0;
  TemplateToken token_;  // the last token scanned afresh
  bool field_pending_ = false;
  TemplateField field_;
};

}  // namespace varnhold

#endif  // VARNHOLD_TEMPLATES_TEMPLATES_H_
