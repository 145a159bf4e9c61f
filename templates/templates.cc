#include "templates/templates.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/error.h"

namespace varnhold {

TemplatePrinter::TemplatePrinter(Console& console, TextSpace& space,
                                 const Arithmetic& arithmetic)
    : console_(console), space_(space), arithmetic_(arithmetic),
      picture_(space) {}

void TemplatePrinter::BeginTemplate(TextOperand picture) {
  // The statements of a loop give the same template again and again: a
  // copy of the same bytes is the copy already held, with the same tokens,
  // so only other bytes are copied and parsed. (A temporary given here is
  // released as `picture` goes, copied or not.)
  const TextBytes given = picture.Bytes();
  const TextBytes held = picture_.Bytes();
  if (given.size() != held.size() ||
      (!given.empty() && std::memcmp(given.data(), held.data(), given.size()) != 0)) {
    TextAssign(space_, std::move(picture), picture_);
    ParseTemplate(picture_.Bytes(), tokens_);
    PlanFirstMoneyField();
  }
  pending_ = nullptr;
  next_token_ = 0;
}

void TemplatePrinter::ScanToField() {
  while (next_token_ < tokens_.size()) {
    const TemplateToken& token = tokens_[next_token_++];
    if (token.kind == TemplateToken::Kind::kField) {
      pending_ = &token.field;
      return;
    }
    console_.PutBytes(picture_.Bytes().subspan(token.start, token.length));
  }
}

const TemplateField& TemplatePrinter::FieldForValue() {
  if (pending_ == nullptr) {
    if (tokens_.empty()) RaiseError(error::kIllegalFunctionCall);
    next_token_ = 0;
    ScanToField();
    if (pending_ == nullptr) RaiseError(error::kIllegalFunctionCall);
  }
  return *pending_;
}

void TemplatePrinter::Finish(ItemEnd end) {
  pending_ = nullptr;
  ScanToField();
  if (end == ItemEnd::kEndLine) console_.EndStatement(end);
}

const TemplateField& TemplatePrinter::NumericField() {
  const TemplateField& field = FieldForValue();
  if (field.kind != FieldKind::kNumeric) RaiseError(error::kTypeMismatch);
  if (field.Width() > TemplateField::kMaxWidth) {
    RaiseError(error::kIllegalFunctionCall);
  }
  return field;
}

void TemplatePrinter::PrintLaidOut(const char* text, size_t length, ItemEnd end) {
  console_.PutBytes({reinterpret_cast<const uint8_t*>(text), length});
  Finish(end);
}

void TemplatePrinter::PrintNumber(const DecimalDigits& digits,
                                  char exponent_letter, ItemEnd end) {
  const TemplateField& field = NumericField();
  char text[kLayoutBufferSize];
  PrintLaidOut(text, LayoutNumber(field, digits, exponent_letter, text), end);
}

void TemplatePrinter::PrintTemplatedItem(float value, ItemEnd end) {
  if (PrintMoneyLine(value, end)) return;
  PrintNumber(SingleDecimalDigits(arithmetic_, value), 'E', end);
}

void TemplatePrinter::PlanFirstMoneyField() {
  first_money_ = FirstMoneyField();
  const TextBytes picture = picture_.Bytes();
  // The literals from token t on into `into`; gives the token they stop at
  // (a field, or the end), or nothing when they take more than the room.
  auto literals = [&](size_t t, char* into, uint8_t& length) -> std::optional<size_t> {
    size_t taken = 0;
    for (; t < tokens_.size() && tokens_[t].kind == TemplateToken::Kind::kLiteral; ++t) {
      if (tokens_[t].length > kLiteralRoom - taken) return std::nullopt;
      std::memcpy(into + taken, picture.data() + tokens_[t].start, tokens_[t].length);
      taken += tokens_[t].length;
    }
    length = static_cast<uint8_t>(taken);
    return t;
  };
  const std::optional<size_t> field_token =
      literals(0, first_money_.before, first_money_.before_length);
  if (!field_token || *field_token == tokens_.size()) return;
  const TemplateField& field = tokens_[*field_token].field;
  if (field.kind != FieldKind::kNumeric || field.Width() > TemplateField::kMaxWidth ||
      !field.has_point || field.fraction_digits != 2 || field.exponent_digits != 0) {
    return;
  }
  const std::optional<size_t> next_field =
      literals(*field_token + 1, first_money_.after, first_money_.after_length);
  if (!next_field) return;
  first_money_.field_token = *field_token;
  first_money_.next_field_token = *next_field;
  first_money_.usable = true;
  first_money_.plain =
      WithoutControls({first_money_.before, first_money_.before_length}) &&
      WithoutControls({first_money_.after, first_money_.after_length});
}

// The ledger's every line: a money field with two decimals takes the
// amount's cents from its bits when it is below 2^23 (the same characters
// as from its sixteen digits), and the literals before the field, the amount
// and the literals after it go to the Console in one piece, as they would
// in three. The line's pieces were found when the template was parsed; a
// value for a later field of the statement takes the general way. False,
// with nothing printed and the scan where it was, when any of that does not
// hold; the value then takes the general way, which also raises the errors
// of a template that has no such field.
bool TemplatePrinter::PrintMoneyLine(float value, ItemEnd end) {
  if (pending_ != nullptr || !first_money_.usable) return false;
  const std::optional<Cents> cents = SingleInCents(value);
  if (!cents) return false;
  const TemplateField& field = tokens_[first_money_.field_token].field;
  char text[kLayoutBufferSize];
  const size_t laid_out = LayoutCents(field, *cents, text);
  if (laid_out == 0) return false;

  // Whole rooms are copied, and each piece written over the tail of the
  // one before it.
  char line[2 * kLiteralRoom + kLayoutBufferSize];
  size_t length = first_money_.before_length;
  std::memcpy(line, first_money_.before, kLiteralRoom);
  std::memcpy(line + length, text, kLayoutBufferSize);
  length += laid_out;
  std::memcpy(line + length, first_money_.after, kLiteralRoom);
  length += first_money_.after_length;

  // The scan stands where Finish leaves it: past the next field, which is
  // pending, or at the end.
  const size_t next_field = first_money_.next_field_token;
  next_token_ = std::min(next_field + 1, tokens_.size());
  pending_ = next_field < tokens_.size() ? &tokens_[next_field].field : nullptr;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(line), length);
  const ItemEnd ending = end == ItemEnd::kEndLine ? ItemEnd::kEndLine : ItemEnd::kKeepPosition;
  if (first_money_.plain) {
    console_.PutPlainBytes(bytes, ending);
  } else {
    console_.PutBytes(bytes, ending);
  }
  return true;
}

void TemplatePrinter::PrintTemplatedItem(double value, ItemEnd end) {
  PrintNumber(DoubleDecimalDigits(arithmetic_, value), 'D', end);
}
void TemplatePrinter::PrintTemplatedItem(int16_t value, ItemEnd end) {
  PrintNumber(IntegerDecimalDigits(value), 'E', end);
}
void TemplatePrinter::PrintTemplatedItem(int32_t value, ItemEnd end) {
  PrintNumber(IntegerDecimalDigits(value), 'E', end);
}

void TemplatePrinter::PrintTemplatedItem(TextOperand value, ItemEnd end) {
  const TemplateField& field = FieldForValue();
  if (field.kind != FieldKind::kString) RaiseError(error::kTypeMismatch);
  const TextBytes text = value.Bytes();
  if (field.whole_text) {
    console_.PutBytes(text);
  } else {
    const size_t shown = std::min<size_t>(text.size(), field.string_length);
    console_.PutBytes(text.first(shown));
    for (size_t i = shown; i < field.string_length; ++i) console_.PutChar(' ');
  }
  Finish(end);
}

}  // namespace varnhold
