#include "templates/templates.h"

#include <algorithm>
#include <cstring>

#include "runtime/byte_scan.h"

namespace varnhold {

TemplatePrinter::TemplatePrinter(Console& console, TextSpace& space,
                                 const Arithmetic& arithmetic)
    : console_(console), space_(space), arithmetic_(arithmetic),
      picture_(space) {}

void TemplatePrinter::BeginOtherTemplate(TextOperand& picture) {
  // (A temporary given here is released as `picture` goes.)
  TextAssign(space_, std::move(picture), picture_);
  const TextBytes bytes = picture_.Bytes();
  held_.assign(bytes.begin(), bytes.end());
  ParseTemplate(held_, tokens_);
}

void TemplatePrinter::BeginOtherConstant(const TextConstant& picture) {
  TextOperand operand(picture);
  BeginOtherTemplate(operand);
}

void TemplatePrinter::Gather(std::span<const uint8_t> bytes) {
  if (bytes.size() > sizeof gathered_ - gathered_length_) {
    SendGathered();
    if (bytes.size() > sizeof gathered_) {
      console_.PutBytes(bytes);
      return;
    }
  }
  CopyBytes(gathered_ + gathered_length_, bytes.data(), bytes.size());
  gathered_length_ += bytes.size();
}

void TemplatePrinter::SendGathered(ItemEnd end) {
  console_.PutBytes({gathered_, gathered_length_}, end);
  gathered_length_ = 0;
}

void TemplatePrinter::Refuse(RuntimeErrorCode code) {
  SendGathered();
  RaiseError(code);
}

void TemplatePrinter::GatherToField() {
  const TemplateToken* const tokens = tokens_.data();
  const size_t count = tokens_.size();
  size_t t = next_token_;
  for (; t < count; ++t) {
    const TemplateToken& token = tokens[t];
    if (token.kind == TemplateToken::Kind::kField) {
      pending_ = &token.field;
      ++t;
      break;
    }
    Gather({held_.data() + token.start, token.length});
  }
  next_token_ = t;
}

const TemplateField& TemplatePrinter::FieldForValue() {
  if (pending_ == nullptr) {
    if (tokens_.empty()) Refuse(error::kIllegalFunctionCall);
    next_token_ = 0;
    GatherToField();
    if (pending_ == nullptr) Refuse(error::kIllegalFunctionCall);
  }
  return *pending_;
}

void TemplatePrinter::Finish(ItemEnd end) {
  pending_ = nullptr;
  GatherToField();
  SendGathered(end == ItemEnd::kEndLine ? ItemEnd::kEndLine : ItemEnd::kKeepPosition);
}

const TemplateField& TemplatePrinter::NumericField() {
  const TemplateField& field = FieldForValue();
  if (field.kind != FieldKind::kNumeric) Refuse(error::kTypeMismatch);
  if (field.Width() > TemplateField::kMaxWidth) Refuse(error::kIllegalFunctionCall);
  return field;
}

// Laid out where it is gathered.
void TemplatePrinter::PrintNumber(const TemplateField& field, const DecimalDigits& digits,
                                  char exponent_letter, ItemEnd end) {
  if (sizeof gathered_ - gathered_length_ < kLayoutBufferSize) SendGathered();
  gathered_length_ += LayoutNumber(field, digits, exponent_letter,
                                   reinterpret_cast<char*>(gathered_ + gathered_length_));
  Finish(end);
}

// A field that rounds every Single below 2^23 at its decimals lets the
// digits come rounded there (SingleDecimalDigits).
void TemplatePrinter::PrintTemplatedItem(float value, ItemEnd end) {
  const TemplateField& field = NumericField();
  const int decimals = field.FixedBelowTenMillion() ? field.fraction_digits : kUnrounded;
  PrintNumber(field, SingleDecimalDigits(arithmetic_, value, decimals), 'E', end);
}

void TemplatePrinter::PrintTemplatedItem(double value, ItemEnd end) {
  PrintNumber(NumericField(), DoubleDecimalDigits(arithmetic_, value), 'D', end);
}

void TemplatePrinter::PrintTemplatedItem(int16_t value, ItemEnd end) {
  PrintNumber(NumericField(), IntegerDecimalDigits(value), 'E', end);
}

void TemplatePrinter::PrintTemplatedItem(int32_t value, ItemEnd end) {
  PrintNumber(NumericField(), IntegerDecimalDigits(value), 'E', end);
}

void TemplatePrinter::PrintTemplatedItem(TextOperand value, ItemEnd end) {
  const TemplateField& field = FieldForValue();
  if (field.kind != FieldKind::kString) Refuse(error::kTypeMismatch);
  const TextBytes text = value.Bytes();
  if (field.whole_text) {
    Gather(text);
  } else {
    const size_t shown = std::min<size_t>(text.size(), field.string_length);
    Gather(text.first(shown));
    constexpr uint8_t kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (size_t left = field.string_length - shown; left > 0;) {
      const size_t n = std::min(left, sizeof kBlanks);
      Gather({kBlanks, n});
      left -= n;
    }
  }
  Finish(end);
}

}  // namespace varnhold
