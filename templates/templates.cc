/*
 * Lays out numbers and texts in the fields of the held template and sends them to the Console.
 * BeginTemplate selects a parsed template, from a small cache when it can. A value then takes one
 * of two ways: field by field, where FieldForValue, the layout and Finish share the scan state
 * next_token_ and pending_, or as one prepared line, where PlanLine has worked out the literals
 * and the resulting scan state beforehand. Both must leave the same scan state, since the next
 * value may take the other way.
 */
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
  // This follows the copy because Parsed reads picture_. The pointer and length are taken afresh
  // because a reused slot may have reallocated its bytes.
  held_ = &Parsed(picture_.Bytes());
  held_bytes_ = held_->bytes.data();
  held_length_ = held_->bytes.size();
}

void TemplatePrinter::BeginOtherConstant(const TextConstant& picture) {
  TextOperand operand(picture);
  BeginOtherTemplate(operand);
}

// Slots never filled have last_used 0 while uses_ counts from 1, so they are taken before a parsed
// template is dropped. The slot reused may be the held one; the caller resets held_ and
// BeginTemplate clears pending_, which could point into its old tokens.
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
  // Planning comes after parsing because the plan keeps pointers into parsed.tokens.
  PlanLine(parsed);
  parsed.last_used = ++uses_;
  return parsed;
}

void TemplatePrinter::ScanToField() {
  while (next_token_ < held_->tokens.size()) {
    // The index moves past the field as well, so the next scan resumes with what follows it.
    const TemplateToken& token = held_->tokens[next_token_++];
    if (token.kind == TemplateToken::Kind::kField) {
      pending_ = &token.field;
      return;
    }
    // Tokens hold offsets, and the bytes are fetched anew for each literal, because the text space
    // may move them between values.
    console_.PutBytes(picture_.Bytes().subspan(token.start, token.length));
  }
}

const TemplateField& TemplatePrinter::FieldForValue() {
  // Null at a statement's start and also once the last field is used, so both cases scan from
  // token 0. With "x=# ", the second value prints "x=" again.
  if (pending_ == nullptr) {
    if (held_->tokens.empty()) RaiseError(error::kIllegalFunctionCall);
    next_token_ = 0;
    ScanToField();
    if (pending_ == nullptr) RaiseError(error::kIllegalFunctionCall);
  }
  return *pending_;
}

void TemplatePrinter::Finish(ItemEnd end) {
  // Cleared first because ScanToField sets it only on finding a field; a stale pointer would make
  // the next value reuse the old field instead of starting over.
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

void TemplatePrinter::PrintNumber(const DecimalDigits& digits,
                                  char exponent_letter, ItemEnd end) {
  // A pending field means its leading literals are already out, so the prepared line would print
  // them twice.
  if (pending_ == nullptr && held_->has_line) {
    PrintLine(*held_, LayOutNumber(*held_->line_field, digits, exponent_letter, line_room_), end);
    return;
  }
  const TemplateField& field = NumericField();
  char room[kNumberRoom];
  const std::string_view number = LayOutNumber(field, digits, exponent_letter, room);
  console_.PutBytes({reinterpret_cast<const uint8_t*>(number.data()), number.size()});
  Finish(end);
}

void TemplatePrinter::PrintSingle(float value, ItemEnd end) {
  PrintNumber(SingleDecimalDigits(arithmetic_, value), 'E', end);
}

void TemplatePrinter::PlanLine(ParsedTemplate& parsed) {
  // A reused slot still carries its former plan; every early return below must leave it without a
  // line, so that values go field by field and raise any errors there.
  parsed.has_line = false;
  parsed.has_cents_line = false;
  const std::vector<TemplateToken>& tokens = parsed.tokens;
  const uint8_t* const picture = parsed.bytes.data();
  // The literals from token t on, one after the other (a '_' literal is a
  // token of its own), at the start of `room`; the token they stop at (a
  // field, or the end), or nothing when they take more than the room.
  auto literals = [&](size_t t, char* room, size_t& length) -> std::optional<size_t> {
    length = 0;
    char bytes[kLiteralRoom];
    for (; t < tokens.size() && tokens[t].kind == TemplateToken::Kind::kLiteral; ++t) {
      if (tokens[t].length > kLiteralRoom - length) return std::nullopt;
      std::memcpy(bytes + length, picture + tokens[t].start, tokens[t].length);
      length += tokens[t].length;
    }
    // The whole room is zero-filled because PrintLine copies it at full size, whatever the
    // literal's length.
    std::memset(room, 0, kLiteralRoom);
    if (length != 0) std::memcpy(room, bytes, length);
    return t;
  };
  size_t before_length = 0;
  size_t after_length = 0;
  const std::optional<size_t> field = literals(0, parsed.before, before_length);
  if (!field || *field == tokens.size()) return;
  const TemplateField& line_field = tokens[*field].field;
  if (line_field.kind != FieldKind::kNumeric || line_field.Width() > TemplateField::kMaxWidth) {
    return;
  }
  const std::optional<size_t> stop = literals(*field + 1, parsed.after, after_length);
  if (!stop) return;
  // The literal before goes at the end of its room, where it meets the
  // number.
  std::memmove(parsed.before + kLiteralRoom - before_length, parsed.before, before_length);
  std::memset(parsed.before, 0, kLiteralRoom - before_length);
  parsed.before_length = static_cast<uint8_t>(before_length);
  parsed.after_length = static_cast<uint8_t>(after_length);
  parsed.line_field = &line_field;
  // With literal, field, literal, field, the stop is token 3: the scan resumes at 4 with token 3
  // pending. Without the second field, stop is 3, the token count, and nothing is pending.
  parsed.next_token_after = std::min(*stop + 1, tokens.size());
  parsed.pending_after = *stop < tokens.size() ? &tokens[*stop].field : nullptr;
  parsed.has_line = true;
  parsed.has_cents_line = line_field.in_hundredths;
}

[[gnu::always_inline]] inline void TemplatePrinter::PrintLine(const ParsedTemplate& held,
                                                             std::string_view number,
                                                             ItemEnd end) {
  char* const first = line_room_ + (number.data() - line_room_);
  // Both copies have a fixed size, so the number needs kLiteralRoom bytes free on either side. The
  // span below leaves out the padding: "CREDIT: " and a 12-position field give 8 + 12 + 0 = 20
  // bytes.
  std::memcpy(first - kLiteralRoom, held.before, kLiteralRoom);
  std::memcpy(first + number.size(), held.after, kLiteralRoom);
  next_token_ = held.next_token_after;
  pending_ = held.pending_after;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(first - held.before_length),
                                       held.before_length + number.size() + held.after_length);
  const ItemEnd ending = end == ItemEnd::kEndLine ? ItemEnd::kEndLine : ItemEnd::kKeepPosition;
  console_.PutBytes(bytes, ending);
}

bool TemplatePrinter::PrintCentsLine(const ParsedTemplate& held, Cents cents, ItemEnd end) {
  const std::string_view number = LayOutCents(*held.line_field, cents, line_room_);
  // The scan state is still untouched here, so PrintSingle can lay the value out again from the
  // start.
  if (number.empty()) [[unlikely]] return false;
  PrintLine(held, number, end);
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
    // A four-position field shows "abcdef" as "abcd" and pads "ab" with two blanks; an empty text
    // gives blanks only.
    const size_t shown = std::min<size_t>(text.size(), field.string_length);
    console_.PutBytes(text.first(shown));
    for (size_t i = shown; i < field.string_length; ++i) console_.PutChar(' ');
  }
  Finish(end);
}

}  // namespace varnhold
