// Fuzz target for the whole program on the in-memory machine.
//
// Redirected (standard input and output both files), the transcript is
// read back against the input and checked:
//   - every reply is echoed back: byte for byte when it holds only plain
//     characters and fits the line (byte 253 is never stored);
//   - a refused reply shows "Redo from start" and is asked for again;
//   - each cycle's posted lines come out largest first, CREDIT for a
//     positive amount and DEBIT for a negative one, one per amount;
//   - each balance and final total shown is the balance plus the cycle's
//     amounts, added largest first as Singles (an overflow there ends the
//     run with the "Overflow" report);
//   - the run ends after a reply of N, at "*Break*" (byte 3), or with the
//     end-of-input report, and nothing follows; the exit status is 0 for
//     the first two and 1 after a report.
// Amounts are known when their reply, as echoed, is a plain decimal number,
// which the C library converts to the nearest Single; a cycle with any other accepted
// amount is checked for its order and count only.
// Standard input comes in reads of random sizes (short reads), as from a
// pipe, and the number arithmetic runs on either path.
//
// Typed on the screen (keys as PC key words), the run must end normally,
// with a report, or by running out of keys; nothing more is checked there.
//
// Input: byte 0 chooses the mode (bit 0: typed keys; bit 1: the screen
// shown while input is redirected; bit 2: the software arithmetic; bit 3:
// reads of random sizes, seeded by byte 1); the rest is the input.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake_platform.h"
#include "program/startup.h"
#include "tests/dialogue.h"

namespace {

using varnhold::testing::EntryPrompt;
using varnhold::testing::Label;
using varnhold::testing::ReportLine;
namespace dialogue = varnhold::testing;

const std::string kRedo = std::string(dialogue::kRedoFromStart) + "\r\n";

[[noreturn]] void Fail(const std::string& what, const std::string& transcript, size_t at) {
  std::fprintf(stderr, "ledger fuzzer: %s at byte %zu of the transcript\n", what.c_str(), at);
  const size_t from = at > 200 ? at - 200 : 0;
  std::fprintf(stderr, "...%s<<HERE>>%s\n", transcript.substr(from, at - from).c_str(),
               transcript.substr(at, 120).c_str());
  std::abort();
}

// One reply line as the line editor sees redirected input: CR ends a line,
// LF ends one unless it follows a CR, byte 3 is the break.
struct Reply {
  std::string bytes;
  enum class End { kLine, kBreak, kInputEnd } end = End::kLine;
};

std::vector<Reply> SplitReplies(std::string_view input) {
  std::vector<Reply> replies(1);
  bool after_cr = false;
  for (char c : input) {
    const bool cr = c == '\r';
    if (c == '\n' && after_cr) {
      after_cr = false;
      continue;
    }
    after_cr = cr;
    if (cr || c == '\n') {
      replies.emplace_back();
    } else if (c == 3) {
      replies.back().end = Reply::End::kBreak;
      return replies;
    } else {
      replies.back().bytes.push_back(c);
    }
  }
  replies.back().end = Reply::End::kInputEnd;
  return replies;
}

// What the echo of a reply must be, when that is plain to see: every byte a
// plain character (byte 253 dropped unseen) and the line within 255 bytes.
std::optional<std::string> PlainEcho(const std::string& reply) {
  std::string echo;
  for (char c : reply) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b < 32) return std::nullopt;
    if (b != 253) echo.push_back(c);
  }
  if (echo.size() > 255) return std::nullopt;
  return echo;
}

// The value of a reply that is a plain decimal number (or empty: zero), as
// the rules read it: only the first 18 significant digits count, the later
// ones are dropped (not rounded), each later one before the point still a
// place of ten; the number is rounded to a Double and that to a Single (so
// 17000000000.0000002 is the Double 17000000000, an exact half between two
// Singles, and rounds to even, below).
std::optional<float> PlainAmount(const std::string& reply) {
  static const std::regex kNumber(R"( *([-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?)? *)");
  std::smatch match;
  if (!std::regex_match(reply, match, kNumber)) return std::nullopt;
  if (!match[1].matched) return 0.0f;
  std::string number = match[1].str();
  int significant = 0;
  for (char& c : number) {
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (significant == 18) {
      c = '0';
    } else if (significant > 0 || c != '0') {
      ++significant;
    }
  }
  const float value = static_cast<float>(std::strtod(number.c_str(), nullptr));
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

class Transcript {
 public:
  explicit Transcript(std::string text) : text_(std::move(text)) {}

  [[noreturn]] void Fail(const std::string& what) const { ::Fail(what, text_, at_); }
  bool AtEnd() const { return at_ == text_.size(); }
  bool Peek(std::string_view s) const { return text_.compare(at_, s.size(), s) == 0; }
  bool Take(std::string_view s) {
    if (!Peek(s)) return false;
    at_ += s.size();
    return true;
  }
  void Expect(std::string_view s, const char* what) {
    if (!Take(s)) Fail(std::string("expected ") + what);
  }
  // Up to the next CR LF, which is taken too.
  std::string Line() {
    const size_t end = text_.find("\r\n", at_);
    if (end == std::string::npos) Fail("a line without its end");
    std::string line = text_.substr(at_, end - at_);
    at_ = end + 2;
    return line;
  }
  size_t SkipBells() {
    size_t bells = 0;
    while (at_ < text_.size() && text_[at_] == '\a') ++at_, ++bells;
    return bells;
  }
  void ExpectEnd(const char* what) {
    if (!AtEnd()) Fail(std::string("something after ") + what);
  }

 private:
  std::string text_;
  size_t at_ = 0;
};

// A money field read back: "   $1,234.50", "%-$9,999,999.00", "% $1000000.00E+04".
double MoneyValue(Transcript& t, const std::string& field) {
  std::string number;
  for (char c : field) {
    if (c == '%' || c == ' ' || c == '$' || c == ',') continue;
    number.push_back(c);
  }
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (number.empty() || *end != 0) t.Fail("a money field that is not a number: '" + field + "'");
  return value;
}

void ExpectMoney(Transcript& t, double shown, float value, const char* what) {
  const double tolerance = 0.0051 + std::fabs(static_cast<double>(value)) * 1e-8;
  if (std::fabs(shown - static_cast<double>(value)) > tolerance) {
    char text[160];
    std::snprintf(text, sizeof text, "%s shows %.17g, expected %.9g", what, shown, static_cast<double>(value));
    t.Fail(text);
  }
}

class Dialogue {
 public:
  // The exit status each ending gives: 0 after N and after the break, 1
  // after a reported error.
  int expected_exit_code = -1;

  Dialogue(std::string_view input, std::string transcript)
      : replies_(SplitReplies(input)), t_(std::move(transcript)) {}

  void Check() {
    t_.Expect(dialogue::Banner(), "the banner");

    // Starting balance.
    std::optional<float> balance;
    bool ended = false;
    std::string prompt(dialogue::kStartingBalancePrompt);
    for (;;) {
      const Reply* reply = Ask(prompt);
      if (reply == nullptr) return;
      if (!Refused()) {
        balance = PlainAmount(echo_);
        break;
      }
      prompt = dialogue::kStartingBalancePrompt;
    }

    while (!ended) {
      // Cycle start.
      t_.Expect(Label(dialogue::kBalanceTemplate), "the balance line");
      const double shown = MoneyValue(t_, t_.Line());
      if (balance) ExpectMoney(t_, shown, *balance, "the balance line");

      // Amounts.
      std::vector<std::optional<float>> amounts;
      bool count_known = true;
      for (int entry = 1; entry <= 100; ++entry) {
        std::string ask = EntryPrompt(entry);
        const Reply* reply = nullptr;
        for (;;) {
          reply = Ask(ask);
          if (reply == nullptr) return;
          if (!Refused()) break;
          ask.clear();  // asked again with no prompt
        }
        const std::optional<float> amount = PlainAmount(echo_);
        // A zero ends the cycle's entries, and is no entry.
        if (amount) {
          if (*amount == 0.0f) break;
          amounts.push_back(amount);
          continue;
        }
        // An amount whose value the check does not know shows by what
        // follows: the next request, or the posting after a zero.
        if (entry == 100) {
          count_known = false;
          amounts.push_back(amount);
        } else if (t_.Peek(EntryPrompt(entry + 1))) {
          amounts.push_back(amount);
        } else {
          break;
        }
      }

      // Posting: largest first, one line per amount.
      const bool known = count_known && balance && std::all_of(amounts.begin(), amounts.end(), [](auto& a) { return a.has_value(); });
      std::vector<float> order;
      if (known) {
        for (const auto& a : amounts) order.push_back(*a);
        std::stable_sort(order.begin(), order.end(), [](float a, float b) { return a > b; });
      }
      double previous = INFINITY;
      size_t posted = 0;
      for (;; ++posted) {
        const bool credit = t_.Take(Label(dialogue::kCreditTemplate));
        if (!credit && !t_.Take(Label(dialogue::kDebitTemplate))) break;
        if (posted == amounts.size()) t_.Fail("more posted lines than amounts");
        const size_t i = posted;
        const double value = MoneyValue(t_, t_.Line());
        if (value > previous + 0.0051) t_.Fail("posted lines not largest first");
        if (credit ? std::signbit(value) : value > 0) t_.Fail("CREDIT or DEBIT for the wrong sign");
        previous = value;
        if (!known) continue;
        if (credit != (order[i] > 0)) t_.Fail("CREDIT or DEBIT for the wrong sign");
        ExpectMoney(t_, value, order[i], "a posted line");
        const float sum = order[i] + *balance;  // one rounding to a Single
        if (!std::isfinite(sum)) {
          t_.Expect("\r\n" + ReportLine(dialogue::kOverflow, ""), "the overflow report");
          t_.Line();
          t_.ExpectEnd("the overflow report");
          expected_exit_code = 1;
          return;
        }
        balance = sum;
      }
      if (!known) balance.reset();
      const bool all_posted = posted == amounts.size() || (!count_known && posted + 1 == amounts.size());
      if (t_.Peek("\r\n" + ReportLine(dialogue::kOverflow, ""))) {
        if (known) t_.Fail("an overflow the sums do not make");
        t_.Take("\r\n");
        t_.Line();
        t_.ExpectEnd("the overflow report");
        expected_exit_code = 1;
        return;
      }
      if (!all_posted) t_.Fail("fewer posted lines than amounts");
      t_.Expect("\r\n", "the empty line before the total");
      t_.Expect(std::string(dialogue::kDashLine) + "\r\n", "the dash line");
      t_.Expect(Label(dialogue::kTotalTemplate), "the total line");
      const double total = MoneyValue(t_, t_.Line());
      if (balance) ExpectMoney(t_, total, *balance, "the final total");

      // Continue?
      for (;;) {
        const Reply* reply = Ask(dialogue::kContinuePrompt);
        if (reply == nullptr) return;
        if (Refused()) continue;
        std::string trimmed = echo_;
        trimmed.erase(0, std::min(trimmed.find_first_not_of(' '), trimmed.size()));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        const bool plain_n = trimmed == "N" || trimmed == "n";
        if (t_.AtEnd()) {
          // The run ended here: only after an N, plain or quoted.
          if (!plain_n && trimmed.find_first_of("Nn") == std::string::npos) t_.Fail("ended after a reply that is not N");
          ended = true;
          expected_exit_code = 0;
        } else if (plain_n) {
          t_.Fail("went on after N");
        }
        break;
      }
    }
  }

 private:
  // Shows `prompt`, then takes the next reply's echo. Null when the run
  // ended there (break or end of input), which is then checked.
  const Reply* Ask(const std::string& prompt) {
    t_.Expect(prompt, "a prompt");
    if (next_reply_ >= replies_.size()) t_.Fail("a reply asked for after the input ended");
    const Reply& reply = replies_[next_reply_++];
    const size_t bells = t_.SkipBells();
    const std::optional<std::string> echo = PlainEcho(reply.bytes);
    if (bells > 0 && echo) t_.Fail("a beep for a plain reply that fits");
    switch (reply.end) {
      case Reply::End::kBreak:
        t_.Expect(dialogue::kBreak, "the break report");
        t_.ExpectEnd("the break report");
        expected_exit_code = 0;
        return nullptr;
      case Reply::End::kInputEnd:
        t_.Expect("\r\n" + std::string(dialogue::kInputPastEndOfFile), "the end-of-input report");
        t_.Line();
        t_.ExpectEnd("the end-of-input report");
        expected_exit_code = 1;
        return nullptr;
      case Reply::End::kLine:
        break;
    }
    // The line as the program took it: a reply past 255 bytes keeps only
    // the groups of typed characters that fitted, so its value is the
    // echo's, which for a plain reply is the reply itself.
    const std::string shown = t_.Line();
    if (echo ? shown != *echo : shown.size() > 255) t_.Fail("the reply's echo");
    echo_ = shown;
    return &reply;
  }

  // After a reply: "Redo from start" (after one message line, or none).
  bool Refused() {
    if (t_.Take(std::string("\r\n").append(kRedo))) return true;
    if (!t_.Peek("\r\n")) return false;
    Transcript probe = t_;
    probe.Take("\r\n");
    const std::string message = probe.Line();
    if (message.empty() || message[0] == '-' || !probe.Take(kRedo)) return false;
    t_ = probe;
    return true;
  }

  std::vector<Reply> replies_;
  size_t next_reply_ = 0;
  std::string echo_;  // of the last reply
  Transcript t_;
};

// Read sizes from a small generator: mostly short, now and then long.
std::vector<size_t> ReadSizes(uint8_t seed, size_t total) {
  std::vector<size_t> sizes;
  uint32_t state = 0x9E3779B9u ^ (uint32_t{seed} * 0x85EBCA6Bu);
  for (size_t covered = 0; covered < total;) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const size_t size = (state & 0x300) == 0 ? 1 + (state >> 20) % 512 : 1 + (state >> 20) % 8;
    sizes.push_back(size);
    covered += size;
  }
  return sizes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  varnhold::FakePlatform fake;
  const uint8_t mode = data[0];
  const bool typed = (mode & 1) != 0;
  fake.input_is_console = typed;
  fake.output_is_console = (mode & 2) != 0;
  if (mode & 4) fake.environment.push_back("NO87=");  // empty: nothing shown
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  if (typed) {
    // Two bytes a key: the firmware word of a PC key.
    for (size_t i = 0; i + 1 < input.size(); i += 2) {
      fake.keys.push_back(static_cast<varnhold::PcKey>(static_cast<uint8_t>(input[i]) |
                                                       static_cast<uint8_t>(input[i + 1]) << 8));
    }
  } else {
    fake.input.assign(input);
    if (mode & 8) fake.input_reads = ReadSizes(data[1], input.size());
  }
  try {
    varnhold::RunProgram(fake);
  } catch (const varnhold::FakePlatform::KeysExhausted&) {
    // The typed keys ran out before the dialogue ended: a normal outcome.
    return 0;
  }
  if (!typed && !fake.output_is_console) {
    Dialogue dialogue(input, fake.Output());
    dialogue.Check();
    if (fake.exit_code != dialogue.expected_exit_code) {
      std::fprintf(stderr, "ledger fuzzer: exit status %d, expected %d\n", fake.exit_code.value_or(-1),
                   dialogue.expected_exit_code);
      std::abort();
    }
  }
  return 0;
}
