// Fuzz target for the text operations: any sequence of them in a small text
// space, checked step by step against texts kept as std::string.
//
// After every operation:
//   - each variable and each held temporary reads as its model;
//   - the space holds exactly the held temporaries (none left over by an
//     operation, whether it returned or raised) and exactly the live bytes
//     of the model's texts, and its blocks are consistent;
//   - a result (comparison, position, code, length) equals the model's.
// An operation may raise only what the model allows: 5 exactly when an
// argument is out of range, 16 only with all 20 temporaries held, 14 only
// when the live texts and the new one truly exceed the space. A raise
// changes no variable. Compaction happens inside the operations whenever
// the top of the space is reached, so a live text that it moved wrongly
// shows at the next check.
//
// Input: byte 0 sizes the space; then operations of one code byte and the
// argument bytes that operation reads.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/error.h"
#include "text/text_space.h"
#include "text/text_space_probe.h"
#include "text/text_value.h"

namespace varnhold {
namespace {

constexpr size_t kVariables = 4;
constexpr size_t kMaxLength = TextSpace::kMaxTextLength;

[[noreturn]] void Fail(const char* what, size_t step) {
  std::fprintf(stderr, "text fuzzer, step %zu: %s\n", step, what);
  std::abort();
}

class Input : public FuzzInput {
 public:
  using FuzzInput::FuzzInput;
  // A count or position: mostly small, sometimes at or past the limits.
  int32_t Number() {
    const uint8_t b = Byte();
    switch (b >> 5) {
      case 0: case 1: case 2: case 3: return b & 0x1F;
      case 4: return -(b & 0x1F);
      case 5: return 32767 - (b & 0x0F) + (b & 0x10 ? 16 : 0);
      case 6: return (b & 0x1F) * 97;
      default: return b & 0x10 ? 0x7FFFFFF0 + (b & 0x0F) : -0x7FFFFFF0 - (b & 0x0F);
    }
  }
};

struct Held {
  TextTemp temp;
  std::string model;
};

class Session {
 public:
  explicit Session(size_t space_size)
      : space_(space_size),
        variables_{TextVariable(space_), TextVariable(space_), TextVariable(space_),
                   TextVariable(space_)} {}

  void Run(Input& in) {
    while (!in.Empty()) {
      ++step_;
      Step(in);
      Check();
    }
  }

 private:
  // An operand: a constant, a variable or a held temporary (taken out of the
  // pool: the operation consumes it).
  struct Operand {
    std::optional<TextConstant> constant;
    const TextVariable* variable = nullptr;
    TextTemp temp;
    std::string model;
    bool is_temp = false;
    TextOperand Take() {
      if (constant) return TextOperand(*constant);
      if (variable != nullptr) return TextOperand(*variable);
      return TextOperand(std::move(temp));
    }
  };

  Operand PickOperand(Input& in) {
    Operand operand;
    const uint8_t b = in.Byte();
    switch (b & 3) {
      case 0: {
        constants_.push_back(in.Bytes(b >> 2));
        operand.constant.emplace(std::string_view(constants_.back()));
        operand.model = constants_.back();
        break;
      }
      case 1:
        if (!held_.empty()) {
          const size_t index = (b >> 2) % held_.size();
          operand.temp = std::move(held_[index].temp);
          operand.model = std::move(held_[index].model);
          operand.is_temp = true;
          held_.erase(held_.begin() + static_cast<long>(index));
          break;
        }
        [[fallthrough]];
      default: {
        const size_t index = (b >> 2) % kVariables;
        operand.variable = &variables_[index];
        operand.model = models_[index];
        break;
      }
    }
    return operand;
  }

  size_t Block(size_t length) const { return length == 0 ? 0 : TextSpace::kBlockOverhead + length; }

  size_t HeldSlots() const {
    size_t slots = 0;
    for (const Held& h : held_) slots += h.temp.HoldsSlot() ? 1 : 0;
    return slots;
  }

  size_t ModelLive() const {
    size_t live = 0;
    for (const std::string& m : models_) live += Block(m.size());
    for (const Held& h : held_) live += Block(h.model.size());
    return live;
  }

  // What the model allows an operation to raise. `live` is the model's live
  // bytes while the operation runs (its operands still held); `result` the
  // length of the text it makes, if it makes one; `invalid` an argument out
  // of range.
  struct Expectation {
    bool invalid = false;
    std::optional<size_t> result;
    size_t temps_held = 0;
    size_t live = 0;
  };

  void CheckRaised(const Expectation& e, RuntimeErrorCode code) const {
    if (e.invalid) {
      if (code != error::kIllegalFunctionCall) Fail("an argument out of range gave another error", step_);
      return;
    }
    switch (code) {
      case error::kStringFormulaTooComplex:
        if (!e.result || e.temps_held < TextSpace::kMaxTemporaries) Fail("error 16 with a temporary slot free", step_);
        return;
      case error::kOutOfStringSpace:
        if (!e.result || e.live + Block(*e.result) <= space_.Size()) Fail("error 14 while the texts fit", step_);
        return;
      default:
        std::fprintf(stderr, "raised %u\n", code);
        Fail("an error the model does not allow", step_);
    }
  }

  // Runs `op`, which makes the temporary `expected`; holds it on success.
  template <typename Op>
  void MakesTemp(Op&& op, Expectation e, const std::string& expected, size_t operand_live) {
    e.temps_held = HeldSlots() + temps_in_flight_;
    e.live = ModelLive() + operand_live;
    if (!e.invalid) e.result = expected.size();
    try {
      TextTemp made = op();
      if (e.invalid) Fail("an argument out of range was accepted", step_);
      held_.push_back({std::move(made), expected});
    } catch (const RuntimeError& raised) {
      CheckRaised(e, raised.code);
    }
  }

  template <typename Op>
  void NoTemp(Op&& op, Expectation e) {
    try {
      op();
      if (e.invalid) Fail("an argument out of range was accepted", step_);
    } catch (const RuntimeError& raised) {
      CheckRaised(e, raised.code);
    }
  }

  static std::string Upper(std::string s) {
    for (char& c : s) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return s;
  }
  static std::string Lower(std::string s) {
    for (char& c : s) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    return s;
  }
  static int Sign(int v) { return (v > 0) - (v < 0); }
  static int Sign(std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; }

  void Step(Input& in) {
    const uint8_t code = in.Byte();
    temps_in_flight_ = 0;
    switch (code % 20) {
      case 0: {  // a new temporary from bytes
        const std::string bytes = in.Bytes(in.Byte() & 0x3F);
        MakesTemp([&] { return MakeTemporary(space_, text_testing::BytesOf(bytes)); }, {}, bytes, 0);
        break;
      }
      case 1: {  // assignment, possibly of a variable to itself
        Operand source = PickOperand(in);
        const size_t target = in.Byte() % kVariables;
        Expectation e;
        e.temps_held = HeldSlots() + (source.is_temp ? 1 : 0);
        e.live = ModelLive() + (source.is_temp ? Block(source.model.size()) : 0);
        if (!source.is_temp) e.result = source.model.size();
        const std::string value = source.model;
        try {
          TextAssign(space_, source.Take(), variables_[target]);
          models_[target] = value;
        } catch (const RuntimeError& raised) {
          CheckRaised(e, raised.code);
        }
        break;
      }
      case 2:
      case 3: {  // upper- or lower-cased, then assigned
        const bool upper = code % 20 == 2;
        Operand source = PickOperand(in);
        const size_t target = in.Byte() % kVariables;
        Expectation e;
        e.temps_held = HeldSlots() + (source.is_temp ? 1 : 0);
        e.live = ModelLive() + (source.is_temp ? Block(source.model.size()) : 0);
        e.result = source.model.size();
        const std::string value = upper ? Upper(source.model) : Lower(source.model);
        try {
          TextAssign(space_, upper ? TextUpperCase(space_, source.Take()) : TextLowerCase(space_, source.Take()),
                     variables_[target]);
          models_[target] = value;
        } catch (const RuntimeError& raised) {
          CheckRaised(e, raised.code);
        }
        break;
      }
      case 4: {  // comparison
        Operand a = PickOperand(in);
        Operand b = PickOperand(in);
        const int expected = Sign(a.model.compare(b.model));
        NoTemp([&] {
          if (Sign(TextCompare(space_, a.Take(), b.Take())) != expected) Fail("comparison", step_);
        }, {});
        break;
      }
      case 5: {  // concatenation
        Operand a = PickOperand(in);
        Operand b = PickOperand(in);
        Expectation e;
        e.invalid = a.model.size() + b.model.size() > kMaxLength;
        const size_t in_flight = (a.is_temp ? Block(a.model.size()) : 0) + (b.is_temp ? Block(b.model.size()) : 0);
        temps_in_flight_ = (a.is_temp ? 1 : 0) + (b.is_temp ? 1 : 0);
        MakesTemp([&] { return ConcatenateTexts(space_, a.Take(), b.Take()); }, e, a.model + b.model, in_flight);
        break;
      }
      case 6: {  // a character from its code
        const int32_t n = in.Number();
        const int32_t number = n >= 0 && n < 32 ? n * 9 + (in.Byte() & 7) : n;
        Expectation e;
        e.invalid = number < 0 || number > 255;
        MakesTemp([&] { return MakeCharacterText(space_, number); }, e,
                  e.invalid ? std::string() : std::string(1, static_cast<char>(number)), 0);
        break;
      }
      case 7: {  // the code of the first character
        Operand a = PickOperand(in);
        Expectation e;
        e.invalid = a.model.empty();
        const int expected = e.invalid ? -1 : static_cast<uint8_t>(a.model[0]);
        NoTemp([&] {
          if (GetCharacterCode(space_, a.Take()) != expected) Fail("character code", step_);
        }, e);
        break;
      }
      case 8: {  // search
        const int32_t start = in.Number();
        Operand text = PickOperand(in);
        Operand sought = PickOperand(in);
        Expectation e;
        e.invalid = start < 1;
        int expected = 0;
        if (!e.invalid && static_cast<size_t>(start) <= text.model.size()) {
          const size_t found = text.model.find(sought.model, static_cast<size_t>(start) - 1);
          expected = found == std::string::npos ? 0 : static_cast<int>(found) + 1;
        }
        NoTemp([&] {
          if (FindText(space_, start, text.Take(), sought.Take()) != expected) Fail("search", step_);
        }, e);
        break;
      }
      case 9:
      case 10:
      case 11:
      case 12: {  // left, right and middle parts
        const int kind = code % 20 - 9;
        Operand text = PickOperand(in);
        const int32_t first = in.Number();
        const int32_t second = in.Number();
        const std::string& t = text.model;
        Expectation e;
        std::string expected;
        switch (kind) {
          case 0:
            e.invalid = first < 0;
            if (!e.invalid) expected = t.substr(0, std::min<size_t>(static_cast<size_t>(first), t.size()));
            break;
          case 1:
            e.invalid = first < 0;
            if (!e.invalid) {
              const size_t n = std::min<size_t>(static_cast<size_t>(first), t.size());
              expected = t.substr(t.size() - n);
            }
            break;
          case 2:
            e.invalid = first < 1;
            if (!e.invalid && static_cast<size_t>(first) <= t.size()) expected = t.substr(static_cast<size_t>(first) - 1);
            break;
          default:
            e.invalid = first < 1 || second < 0;
            if (!e.invalid && static_cast<size_t>(first) <= t.size())
              expected = t.substr(static_cast<size_t>(first) - 1, static_cast<size_t>(second));
            break;
        }
        temps_in_flight_ = text.is_temp ? 1 : 0;
        const size_t in_flight = text.is_temp ? Block(t.size()) : 0;
        MakesTemp([&]() -> TextTemp {
          switch (kind) {
            case 0: return TakeLeftPart(space_, text.Take(), first);
            case 1: return TakeRightPart(space_, text.Take(), first);
            case 2: return TakeMiddlePart(space_, text.Take(), first);
            default: return TakeMiddlePart(space_, text.Take(), first, second);
          }
        }, e, expected, in_flight);
        break;
      }
      case 13: {  // length
        Operand a = PickOperand(in);
        const int expected = static_cast<int>(a.model.size());
        NoTemp([&] {
          if (GetTextLength(space_, a.Take()) != expected) Fail("length", step_);
        }, {});
        break;
      }
      case 14: {  // runs of blanks or of a character
        const int32_t count = in.Number();
        const uint8_t how = in.Byte();
        Expectation e;
        e.invalid = count < 0 || count > static_cast<int32_t>(kMaxLength);
        if ((how & 3) == 0) {
          MakesTemp([&] { return MakeBlankRun(space_, count); }, e,
                    e.invalid ? std::string() : std::string(static_cast<size_t>(count), ' '), 0);
        } else if ((how & 3) == 1) {
          const int32_t character = (how >> 2) * 5 - 20;
          e.invalid = e.invalid || character < 0 || character > 255;
          MakesTemp([&] { return MakeCharacterRun(space_, count, character); }, e,
                    e.invalid ? std::string() : std::string(static_cast<size_t>(count), static_cast<char>(character)),
                    0);
        } else {
          Operand character = PickOperand(in);
          e.invalid = e.invalid || character.model.empty();
          temps_in_flight_ = character.is_temp ? 1 : 0;
          MakesTemp([&] { return MakeCharacterRun(space_, count, character.Take()); }, e,
                    e.invalid ? std::string() : std::string(static_cast<size_t>(count), character.model[0]),
                    character.is_temp ? Block(character.model.size()) : 0);
        }
        break;
      }
      case 15:
      case 16: {  // blanks trimmed
        const bool leading = code % 20 == 15;
        Operand a = PickOperand(in);
        std::string expected = a.model;
        if (leading) {
          expected.erase(0, std::min(expected.find_first_not_of(' '), expected.size()));
        } else {
          const size_t last = expected.find_last_not_of(' ');
          expected.erase(last == std::string::npos ? 0 : last + 1);
        }
        temps_in_flight_ = a.is_temp ? 1 : 0;
        const size_t in_flight = a.is_temp ? Block(a.model.size()) : 0;
        MakesTemp([&] { return leading ? TrimLeadingBlanks(space_, a.Take()) : TrimTrailingBlanks(space_, a.Take()); },
                  {}, expected, in_flight);
        break;
      }
      case 17: {  // exchange, possibly of a variable with itself
        const size_t a = in.Byte() % kVariables;
        const size_t b = in.Byte() % kVariables;
        NoTemp([&] { ExchangeTexts(space_, variables_[a], variables_[b]); }, {});
        std::swap(models_[a], models_[b]);
        break;
      }
      case 18: {  // assignment to a fixed length
        Operand source = PickOperand(in);
        const size_t target = in.Byte() % kVariables;
        const int32_t number = in.Number();
        const uint16_t length = static_cast<uint16_t>(std::clamp<int32_t>(number, 0, kMaxLength));
        std::string value = source.model.substr(0, length);
        value.resize(length, ' ');
        Expectation e;
        e.temps_held = HeldSlots() + (source.is_temp ? 1 : 0);
        e.live = ModelLive() + (source.is_temp ? Block(source.model.size()) : 0);
        e.result = length;
        try {
          TextAssignFixed(space_, source.Take(), variables_[target], length);
          models_[target] = value;
        } catch (const RuntimeError& raised) {
          CheckRaised(e, raised.code);
        }
        break;
      }
      default: {  // a held temporary dropped unused
        if (!held_.empty()) held_.erase(held_.begin() + static_cast<long>(in.Byte() % held_.size()));
        break;
      }
    }
    constants_.clear();
  }

  void Check() const {
    for (size_t i = 0; i < kVariables; ++i) {
      if (text_testing::AsString(variables_[i].Bytes()) != models_[i]) Fail("a variable changed", step_);
    }
    for (const Held& h : held_) {
      if (text_testing::AsString(h.temp.Bytes()) != h.model) Fail("a temporary changed", step_);
    }
    if (space_.TemporaryCount() != HeldSlots()) Fail("a temporary left over", step_);
    if (HeldSlots() > TextSpace::kMaxTemporaries) Fail("more than 20 temporaries", step_);
    for (const Held& h : held_) {
      if (!h.model.empty() && !h.temp.HoldsSlot()) Fail("a text without its temporary", step_);
    }
    if (space_.LiveBytes() != ModelLive()) Fail("live bytes differ from the texts held", step_);
    if (!TextSpaceProbe::Consistent(space_)) Fail("the space's blocks are inconsistent", step_);
  }

  TextSpace space_;
  TextVariable variables_[kVariables];
  std::string models_[kVariables];
  std::vector<Held> held_;
  std::deque<std::string> constants_;  // a deque: operands point into it
  size_t temps_in_flight_ = 0;
  size_t step_ = 0;
};

}  // namespace
}  // namespace varnhold

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Mostly small spaces, where compaction and error 14 are near; now and
  // then one large enough for texts at the length limit.
  const size_t space = data[0] == 0xFF ? 70000 : 16 + size_t{data[0]} * 4;
  varnhold::Input in(data + 1, size - 1);
  varnhold::Session session(space);
  session.Run(in);
  return 0;
}
