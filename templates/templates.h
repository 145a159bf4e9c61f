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
// its leading literals printed again. Characters go out as the Console's
// PutChar gives them, with no FitRule: those of one value are gathered and
// handed over together (Console::PutBytes), the statement's line end with
// them.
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
#include <cstring>
#include <span>
#include <vector>

#include "numbers/arithmetic.h"
#include "console/console.h"
#include "runtime/error.h"
#include "templates/template_field.h"
#include "text/text_value.h"

namespace varnhold {

class TemplatePrinter {
 public:
  TemplatePrinter(Console& console, TextSpace& space,
                  const Arithmetic& arithmetic);
  TemplatePrinter(const TemplatePrinter&) = delete;
  TemplatePrinter& operator=(const TemplatePrinter&) = delete;

  // Starts a statement: copies and parses the template unless its bytes
  // are those of the template held (the statements of a loop give the same
  // ones again and again). Prints nothing; a template without a field is
  // refused only when a value needs one.
  void BeginTemplate(TextOperand picture) {
    if (!HeldAgain(picture.Bytes())) BeginOtherTemplate(picture);
    pending_ = nullptr;
    next_token_ = 0;
  }
  // The same for a constant, with no operand made unless it is another
  // template.
  void BeginTemplate(const TextConstant& picture) {
    if (!HeldAgain(picture.Bytes())) BeginOtherConstant(picture);
    pending_ = nullptr;
    next_token_ = 0;
  }
  // kEndLine ends the statement (EndStatement); any other end leaves it open
  // for the next value and the next field.
  void PrintTemplatedItem(float value, ItemEnd end);
  void PrintTemplatedItem(double value, ItemEnd end);
  void PrintTemplatedItem(int16_t value, ItemEnd end);
  void PrintTemplatedItem(int32_t value, ItemEnd end);
  void PrintTemplatedItem(TextOperand value, ItemEnd end);

 private:
  bool HeldAgain(TextBytes given) const {
    return given.size() == held_.size() &&
           (given.empty() || std::memcmp(given.data(), held_.data(), given.size()) == 0);
  }
  // BeginTemplate of a template with other bytes than the one held.
  void BeginOtherTemplate(TextOperand& picture);
  void BeginOtherConstant(const TextConstant& picture);
  // The field the next value goes into: the pending one, or the first one
  // of a scan from the template's start.
  const TemplateField& FieldForValue();
  // The field for a number; raises the errors of a field that takes none.
  const TemplateField& NumericField();
  // Gathers the literals from the scan position up to the next field
  // (which becomes pending) or the template's end.
  void GatherToField();
  void PrintNumber(const TemplateField& field, const DecimalDigits& digits,
                   char exponent_letter, ItemEnd end);
  // The literals after the value's field, then the gathered characters to
  // the Console, with the statement's line end for kEndLine.
  void Finish(ItemEnd end);
  void Gather(std::span<const uint8_t> bytes);
  void SendGathered(ItemEnd end = ItemEnd::kKeepPosition);
  // What was gathered goes out first, as it was printed before the error.
  [[noreturn]] void Refuse(RuntimeErrorCode code);

  Console& console_;
  TextSpace& space_;
  const Arithmetic& arithmetic_;
  // A copy of the statement's template, made whenever another one begins
  // (the text space holds it as it holds any text), and its tokens.
  TextVariable picture_;
  std::vector<TemplateToken> tokens_;
  // The template's bytes, where HeldAgain reads them (the text space may
  // move picture_'s).
  std::vector<uint8_t> held_;
  size_t next_token_ = 0;  // where the scan goes on
  // The field the scan stopped at, waiting for a value; null when none is.
  const TemplateField* pending_ = nullptr;
  // The characters of the value being printed: the literals before its
  // field, the field, the literals after it. A ledger line fits whole.
  uint8_t gathered_[128];
  size_t gathered_length_ = 0;
};

}  // namespace varnhold

#endif  // VARNHOLD_TEMPLATES_TEMPLATES_H_
