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
// its leading literals printed again. Characters go out through
// Console::PutBytes, with no FitRule; a statement's first number goes out
// with the literals around its field in one piece, as it would in three.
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

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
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

  // Starts a statement: copies the template when its bytes differ from the
  // template held (the statements of a loop give the same one again and
  // again), and parses it unless it is one of the last few parsed. Prints
  // nothing; a template without a field is refused only when a value needs
  // one. Inline: that the template held comes again is told by a short
  // comparison.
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
  //
  // Inline for a Single: the ledger's every line is a statement's first
  // number in a field of two decimals, whose digits come rounded to
  // hundredths from the amount's bits when it is below 2^23 (the same
  // characters as from its sixteen digits, LayOutCents), and go out as one
  // line with the literals around the field (PrintLine). Any other value takes the same
  // writer out of line, which also raises the errors of a template that has
  // no such field.
  void PrintTemplatedItem(float value, ItemEnd end) {
    const ParsedTemplate& held = *held_;
    if (pending_ == nullptr && held.has_cents_line) [[likely]] {
      const std::optional<Cents> cents = SingleInCents(value);
      if (cents && PrintCentsLine(held, *cents, end)) [[likely]] return;
    }
    PrintSingle(value, end);
  }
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
  // `given` holds the bytes of the template held. A template of 16 to 32
  // bytes (the ledger's are 20 to 31) is compared as its first and its last
  // 16, which together cover it.
  bool HeldAgain(TextBytes given) const {
    const size_t length = given.size();
    if (length != held_length_) return false;
    if (length >= 16 && length <= 32) {
      return std::memcmp(given.data(), held_bytes_, 16) == 0 &&
             std::memcmp(given.data() + length - 16, held_bytes_ + length - 16, 16) == 0;
    }
    return length == 0 || std::memcmp(given.data(), held_bytes_, length) == 0;
  }
  // BeginTemplate of a template with other bytes than the one held.
  void BeginOtherTemplate(TextOperand& picture);
  void BeginOtherConstant(const TextConstant& picture);
  // The field for a number; raises the errors of a field that takes none.
  const TemplateField& NumericField();
  void PrintNumber(const DecimalDigits& digits, char exponent_letter,
                   ItemEnd end);
  // A Single out of the inline way.
  [[gnu::noinline, gnu::cold]] void PrintSingle(float value, ItemEnd end);
  void Finish(ItemEnd end);

  // A template as parsed, kept for when it comes again: a loop's
  // statements alternate among a few (the ledger's four), and each would
  // otherwise be parsed again at every change.
  struct ParsedTemplate {
    std::vector<uint8_t> bytes;
    std::vector<TemplateToken> tokens;
    // A statement's first value goes out as one line when its field is a
    // numeric one that takes a number (`line_field`): the literals before
    // it and those after it up to the next field or the end, each at the
    // end or the start of its room, around the number.
    bool has_line = false;
    // ... and its field is one of two decimals (in_hundredths).
    bool has_cents_line = false;
    const TemplateField* line_field = nullptr;
    uint8_t before_length = 0;
    uint8_t after_length = 0;
    char before[kLiteralRoom] = {};
    char after[kLiteralRoom] = {};
    // Where the scan stands after the line, as Finish leaves it: past the
    // next field, which is pending, or at the end.
    size_t next_token_after = 0;
    const TemplateField* pending_after = nullptr;
    uint64_t last_used = 0;
  };
  // The held template's line of a number laid out in line_room_ (`number`),
  // the literals put around it and handed to the Console, and the scan
  // moved past its field.
  // REQUIRES: held has a line and no field is pending.
  void PrintLine(const ParsedTemplate& held, std::string_view number, ItemEnd end);
  // The same for an amount in hundredths (LayOutCents); false, with nothing
  // printed, when it takes the exponential form, which the sixteen digits
  // then give.
  bool PrintCentsLine(const ParsedTemplate& held, Cents cents, ItemEnd end);
  static constexpr size_t kParsedTemplates = 4;
  // The parsed template of `picture`: one kept, or the least recently used
  // one parsed anew.
  ParsedTemplate& Parsed(TextBytes picture);
  static void PlanLine(ParsedTemplate& parsed);

  Console& console_;
  TextSpace& space_;
  const Arithmetic& arithmetic_;
  // A copy of the statement's template, made whenever another one begins
  // (the text space holds it as it holds any text).
  TextVariable picture_;
  std::array<ParsedTemplate, kParsedTemplates> parsed_;
  uint64_t uses_ = 0;
  // picture_'s tokens and line, always.
  ParsedTemplate* held_ = &parsed_[0];
  // held_'s bytes, where HeldAgain reads them.
  const uint8_t* held_bytes_ = nullptr;
  size_t held_length_ = 0;
  // A statement's first number is laid out here with its literals, and
  // handed to the Console from here.
  char line_room_[kNumberRoom];
  size_t next_token_ = 0;  // where the scan goes on
  // The field the scan stopped at, waiting for a value; null when none is.
  const TemplateField* pending_ = nullptr;
};

}  // namespace varnhold

#endif  // VARNHOLD_TEMPLATES_TEMPLATES_H_
