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

void TemplatePrinter::BeginOtherTemplate(TextOperand& picture) {
  // (A temporary given here is released as `picture` goes, whether it is
  // copied or, being the template held, not.)
  TextAssign(space_, std::move(picture), picture_);
  held_ = &Parsed(picture_.Bytes());
  held_bytes_ = held_->bytes.data();
  held_length_ = held_->bytes.size();
}

void TemplatePrinter::BeginOtherConstant(const TextConstant& picture) {
  TextOperand operand(picture);
  BeginOtherTemplate(operand);
}

TemplatePrinter::ParsedTemplate& TemplatePrinter::Parsed(TextBytes picture) {
  ParsedTemplate* oldest = &parsed_[0];
  for (ParsedTemplate& parsed : parsed_) {
    if (parsed.bytes.size() == picture.size() &&
        std::equal(picture.begin(), picture.end(), parsed.bytes.begin())) {
      parsed.last_used = ++uses_;
      return parsed;
    }
    if (parsed.last_used < oldest->last_used) oldest = &parsed;
  }
  ParsedTemplate& parsed = *oldest;
  parsed.bytes.assign(picture.begin(), picture.end());
  ParseTemplate(picture, parsed.tokens);
  PlanMoneyLine(parsed);
  parsed.last_used = ++uses_;
  return parsed;
}

void TemplatePrinter::ScanToField() {
  while (next_token_ < held_->tokens.size()) {
    const TemplateToken& token = held_->tokens[next_token_++];
    if (token.kind == TemplateToken::Kind::kField) {
      pending_ = &token.field;
      return;
    }
    console_.PutBytes(picture_.Bytes().subspan(token.start, token.length));
  }
}

const TemplateField& TemplatePrinter::FieldForValue() {
  if (pending_ == nullptr) {
    if (held_->tokens.empty()) RaiseError(error::kIllegalFunctionCall);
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

void TemplatePrinter::PrintSingle(float value, ItemEnd end) {
  PrintNumber(SingleDecimalDigits(arithmetic_, value), 'E', end);
}

void TemplatePrinter::PlanMoneyLine(ParsedTemplate& parsed) {
  parsed.has_money_line = false;
  const std::vector<TemplateToken>& tokens = parsed.tokens;
  const uint8_t* const picture = parsed.bytes.data();
  // The literals from token t on, one after the other (a '_' literal is a
  // token of its own); the token they stop at (a field, or the end), or
  // nothing when they take more than a literal room.
  struct Literals {
    std::array<uint8_t, MoneyLine::kLiteralRoom> bytes;
    size_t length = 0;
    size_t stop = 0;
    std::span<const uint8_t> Bytes() const { return {bytes.data(), length}; }
  };
  auto literals = [&](size_t t, Literals& found) {
    for (; t < tokens.size() && tokens[t].kind == TemplateToken::Kind::kLiteral; ++t) {
      if (tokens[t].length > found.bytes.size() - found.length) return false;
      std::memcpy(found.bytes.data() + found.length, picture + tokens[t].start, tokens[t].length);
      found.length += tokens[t].length;
    }
    found.stop = t;
    return true;
  };
  Literals before;
  Literals after;
  if (!literals(0, before) || before.stop == tokens.size() ||
      !literals(before.stop + 1, after) ||
      !parsed.money.Plan(tokens[before.stop].field, before.Bytes(), after.Bytes())) {
    return;
  }
  parsed.next_token_after = std::min(after.stop + 1, tokens.size());
  parsed.pending_after = after.stop < tokens.size() ? &tokens[after.stop].field : nullptr;
  parsed.has_money_line = true;
}

bool TemplatePrinter::PrintMoneyLine(const ParsedTemplate& held, Cents cents, ItemEnd end) {
  const std::string_view line = held.money.LayOut(cents, line_room_);
  if (line.empty()) [[unlikely]] return false;
  MovePastMoneyField(held);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(line.data()),
                                       line.size());
  const ItemEnd ending = end == ItemEnd::kEndLine ? ItemEnd::kEndLine : ItemEnd::kKeepPosition;
  console_.PutBytes(bytes, ending);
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
