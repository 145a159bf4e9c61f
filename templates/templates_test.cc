// Picture templates through a Console on the in-memory machine: the bytes of
// redirected standard output, or the screen cells.
#include "templates/templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <variant>

#include "runtime/error.h"
#include "tests/dialogue.h"
#include "tests/machine_rig.h"

namespace varnhold {
namespace {

// The ledger's money-line templates.
constexpr const char* kBalance = testing::kBalanceTemplate;
constexpr const char* kTotal = testing::kTotalTemplate;
constexpr const char* kCredit = testing::kCreditTemplate;
constexpr const char* kDebit = testing::kDebitTemplate;

using testing::kOutputRedirected;
using testing::MachineRig;

using Value = std::variant<float, double, int16_t, int32_t, std::string>;

// A template printer on the in-memory machine, standard output redirected
// (the keyboard still read) or on the screen.
class TemplatesTest : public ::testing::Test {
 protected:
  explicit TemplatesTest(bool redirected = true)
      : rig_(redirected ? kOutputRedirected : testing::MachineSetup{}) {}

  // Everything written since the last call.
  std::string Output() {
    std::string text = platform_.Output().substr(taken_);
    taken_ = platform_.Output().size();
    return text;
  }

  void Item(const Value& value, ItemEnd end) {
    if (const float* f = std::get_if<float>(&value)) {
      templates_.PrintTemplatedItem(*f, end);
    } else if (const double* d = std::get_if<double>(&value)) {
      templates_.PrintTemplatedItem(*d, end);
    } else if (const int16_t* i = std::get_if<int16_t>(&value)) {
      templates_.PrintTemplatedItem(*i, end);
    } else if (const int32_t* l = std::get_if<int32_t>(&value)) {
      templates_.PrintTemplatedItem(*l, end);
    } else {
      templates_.PrintTemplatedItem(
          TextConstant(std::get<std::string>(value)), end);
    }
  }

  // One statement: the template, one value, the line end (not returned).
  std::string Line(std::string_view picture, const Value& value) {
    templates_.BeginTemplate(TextConstant(picture));
    Item(value, ItemEnd::kEndLine);
    std::string text = Output();
    EXPECT_EQ(text.substr(text.size() < 2 ? 0 : text.size() - 2), "\r\n")
        << "picture '" << picture << "'";
    return text.size() < 2 ? text : text.substr(0, text.size() - 2);
  }

  // The error a statement raises, and what it printed before.
  RuntimeErrorCode ErrorOf(std::string_view picture, const Value& value,
                           std::string* printed = nullptr) {
    templates_.BeginTemplate(TextConstant(picture));
    RuntimeErrorCode code = 0;
    try {
      Item(value, ItemEnd::kEndLine);
    } catch (const RuntimeError& e) {
      code = e.code;
    }
    std::string text = Output();
    if (printed != nullptr) *printed = text;
    return code;
  }

  MachineRig rig_;
  FakePlatform& platform_ = rig_.platform;
  Console& console_ = rig_.console();
  TextSpace& space_ = rig_.texts();
  TemplatePrinter& templates_ = rig_.templates();
  size_t taken_ = 0;
};

struct LineCase {
  const char* picture;
  Value value;
  const char* line;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << "'" << c.picture << "' -> '" << c.line << "'";
}

// --- the ledger's templates ---------------------------------------------------

TEST_F(TemplatesTest, BalanceLinesOfTheWorkedExamples) {
  const LineCase cases[] = {
      {kBalance, 0.0f, "Your Balance is           $0.00"},
      {kBalance, 67.09f, "Your Balance is          $67.09"},
      {kBalance, -786.09f, "Your Balance is        -$786.09"},
      {kBalance, 0.125f, "Your Balance is           $0.13"},
      {kBalance, -0.004f, "Your Balance is          -$0.00"},
      {kBalance, 1234567.89f, "Your Balance is   $1,234,567.88"},
      {kBalance, -12345678.0f, "Your Balance is -$12,345,678.00"},
      {kBalance, 123456789.0f, "Your Balance is $123,456,792.00"},
      {kBalance, -123456789.0f, "Your Balance is %-$123,456,792.00"},
      {kBalance, 1e10f, "Your Balance is %$10,000,000,000.00"},
      {kBalance, 1e13f, "Your Balance is % $9999999827.97E+03"},
      {kBalance, -1e15f, "Your Balance is %-$9999999869.91E+05"},
      {kTotal, 67.09f, "Final Total:          $67.09"},
      {kTotal, -786.09f, "Final Total:        -$786.09"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Line(c.picture, c.value), c.line) << ::testing::PrintToString(c);
  }
}

TEST_F(TemplatesTest, CreditAndDebitLinesOfTheWorkedExamples) {
  const LineCase cases[] = {
      {kCredit, 67.09f, "CREDIT:       $67.09"},
      {kCredit, 0.5f, "CREDIT:        $0.50"},
      {kCredit, 999999.0f, "CREDIT:  $999,999.00"},
      {kCredit, 1234567.89f, "CREDIT: %$1,234,567.88"},
      {kCredit, 123456789.0f, "CREDIT: %$123,456,792.00"},
      {kCredit, 1e10f, "CREDIT: % $1000000.00E+04"},
      {kDebit, -786.09f, "DEBIT:      -$786.09"},
      {kDebit, -0.004f, "DEBIT:        -$0.00"},
      {kDebit, -999999.0f, "DEBIT:  -$999,999.00"},
      {kDebit, -9999999.0f, "DEBIT:  %-$9,999,999.00"},
      {kDebit, -1e15f, "DEBIT:  %-$9999999.87E+08"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Line(c.picture, c.value), c.line) << ::testing::PrintToString(c);
  }
}

// A money line that fits is laid out straight into the room the platform
// lends; one that does not fit there (or an amount in the "%" or the
// exponential form) takes the other ways. The bytes are the same, and the
// line ends where it should, whatever the room.
TEST_F(TemplatesTest, MoneyLinesAreTheSameWhateverRoomTheOutputLends) {
  const LineCase cases[] = {
      {kCredit, 67.09f, "CREDIT:       $67.09"},
      {kDebit, -786.09f, "DEBIT:      -$786.09"},
      {kBalance, 1000.0f, "Your Balance is       $1,000.00"},
      {kTotal, -0.004f, "Final Total:          -$0.00"},
      {kCredit, 999999.0f, "CREDIT:  $999,999.00"},
      {kCredit, 1234567.89f, "CREDIT: %$1,234,567.88"},
      {kDebit, -1e15f, "DEBIT:  %-$9999999.87E+08"},
  };
  for (const size_t room : {0, 1, 21, 63, 64, 65, 66, 67, 256}) {
    platform_.SetLentOutputSize(room);
    for (const LineCase& c : cases) {
      EXPECT_EQ(Line(c.picture, c.value), c.line) << "room of " << room << ": "
                                                  << ::testing::PrintToString(c);
      EXPECT_EQ(console_.OutputColumn(), 1) << "room of " << room;
    }
  }
}

TEST_F(TemplatesTest, MoneyFieldEdgeCases) {
  const LineCase cases[] = {
      // Zero of either sign: no sign, "0" before the point.
      {kCredit, 0.0f, "CREDIT:        $0.00"},
      {kCredit, -0.0f, "CREDIT:        $0.00"},
      // Half away from zero on the stored value.
      {kCredit, 0.125f, "CREDIT:        $0.13"},
      {kDebit, -0.125f, "DEBIT:        -$0.13"},
      {kCredit, 0.005f, "CREDIT:        $0.00"},  // 0.004999999888...
      {kDebit, -0.0001f, "DEBIT:        -$0.00"},  // every digit beyond
      // Rounding adds a digit and a comma.
      {kCredit, 9999.995f, "CREDIT:   $10,000.00"},
      {"$$###.##", 9999.99f, "$9999.99"},
      {"$$###.##", 9999.995f, "%$10000.00"},
      {"$$###.##", 99999.0f, "%$99999.00"},
      // Exactly filled, then one digit too many.
      {kCredit, 999999.0f, "CREDIT:  $999,999.00"},
      {kDebit, -999999.0f, "DEBIT:  -$999,999.00"},
      {kCredit, 1000000.0f, "CREDIT: %$1,000,000.00"},
      // Over by 4: the "%" form; by 5: exponential.
      {kBalance, 999999995904.0f, "Your Balance is %$999,999,995,904.00"},
      {kBalance, 9999999827968.0f, "Your Balance is % $9999999827.97E+03"},
      {kBalance, -99999997952.0f, "Your Balance is %-$99,999,997,952.00"},
      {kBalance, -999999995904.0f, "Your Balance is %-$9999999959.04E+02"},
      // The largest and smallest Singles.
      {kCredit, 3.4028234663852886e38f, "CREDIT: % $3402823.47E+32"},
      {kCredit, 1.4e-45f, "CREDIT:        $0.00"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Line(c.picture, c.value), c.line) << ::testing::PrintToString(c);
  }
}

// An independent check of the ledger's money fields: the exact value of the
// Single (printf with enough digits is exact), rounded half away from zero
// to cents, with commas and the dollar, right-aligned.
std::string ExpectedMoney(float value, int positions) {
  char exact[128];
  std::snprintf(exact, sizeof exact, "%.40f", std::fabs(static_cast<double>(value)));
  std::string digits(exact);
  size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string cents = digits.substr(point + 1, 2);
  bool up = digits[point + 3] >= '5';
  std::string number = whole + cents;
  for (size_t i = number.size(); up && i-- > 0;) {
    if (number[i] == '9') {
      number[i] = '0';
    } else {
      ++number[i];
      up = false;
    }
  }
  if (up) number.insert(number.begin(), '1');
  whole = number.substr(0, number.size() - 2);
  cents = number.substr(number.size() - 2);
  size_t start = whole.find_first_not_of('0');
  whole = start == std::string::npos ? "0" : whole.substr(start);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  std::string text = std::string(std::signbit(value) && value != 0 ? "-" : "") +
                     "$" + grouped + "." + cents;
  if (text.size() > static_cast<size_t>(positions)) return "%" + text;
  return std::string(positions - text.size(), ' ') + text;
}

TEST_F(TemplatesTest, MoneyFieldsMatchExactHalfAwayRounding) {
  std::mt19937 random(20240131);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> scale(-3, 10);
  for (int i = 0; i < 20000; ++i) {
    float value = mantissa(random) * std::pow(10.0f, static_cast<float>(scale(random)));
    if (i % 4 == 0) value = std::round(value * 1000.0f) / 1000.0f;  // ties
    ASSERT_EQ(Line(kBalance, value), std::string(testing::Label(kBalance)) + ExpectedMoney(value, 15))
        << value;
    if (std::fabs(value) < 1e9f) {
      ASSERT_EQ(Line(kCredit, value), std::string(testing::Label(kCredit)) + ExpectedMoney(value, 12))
          << value;
    }
  }
}

TEST_F(TemplatesTest, FittingNumbersGiveLinesAsLongAsTheirTemplate) {
  for (float value : {0.0f, 1.0f, -1.0f, 0.01f, 999999.99f, -99999.99f,
                      123456.78f, 12345678.0f, -1234567.0f}) {
    for (const char* picture : {kBalance, kTotal, kCredit, kDebit}) {
      std::string line = Line(picture, value);
      if (line.find('%') == std::string::npos) {
        EXPECT_EQ(line.size(), std::string_view(picture).size())
            << picture << " " << value;
      }
    }
  }
}

// --- the grammar -----------------------------------------------------------

TEST_F(TemplatesTest, NumericFieldForms) {
  const LineCase cases[] = {
      {"###", 5.0f, "  5"},
      {"###", -5.0f, " -5"},
      {"###", 0.3f, "  0"},  // rounds to zero: the "0" before the point
      {"###", 0.5f, "  1"},
      {"#", 0.0f, "0"},
      {".##", 0.5f, ".50"},  // no room for the "0"
      {"#.##", 0.5f, "0.50"},
      {"##.##", -0.5f, "-0.50"},
      {"+##.##", 5.0f, " +5.00"},
      {"+##.##", -5.0f, " -5.00"},
      {"+#", 0.0f, "+0"},
      {"##.##- ", -5.0f, " 5.00- "},
      {"##.##- ", 5.0f, " 5.00  "},
      {"##.##+ ", 5.0f, " 5.00+ "},
      {"##.##+ ", -5.0f, " 5.00- "},
      {"**##.##", 5.0f, "***5.00"},
      {"**##.##", -5.0f, "**-5.00"},
      {"**$##.##", 5.0f, "***$5.00"},
      {"**.##", 0.0f, "*0.00"},
      {"$$.##", 0.5f, "$0.50"},
      {"+$$##", 5.0f, "  +$5"},
      {"####,.##", 1234.5f, "1,234.50"},  // a comma anywhere before the point
      {"#,###", 1234.0f, "1,234"},
      {"##.##,x", 5.0f, " 5.00,x"},  // after the point a comma is literal
      {"##.#.x", 5.0f, " 5.0.x"},    // and so is a second point
      {"###.", 5.0f, "  5."},
      {"##%", 5.0f, " 5%"},
      {"##", 123.0f, "%123"},
      {"#", 99999.0f, "%99999"},   // over by 4
      {"#", 999999.0f, "%1E+06"},  // over by 5
      {"###.##", 1.0e-10f, "  0.00"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Line(c.picture, c.value), c.line) << ::testing::PrintToString(c);
  }
}

TEST_F(TemplatesTest, ExponentialFieldForms) {
  const LineCase cases[] = {
      {"##^^^^ ", 5.0f, " 5E+00 "},
      {"##^^^^ ", 123.0f, " 1E+02 "},
      {"##.##^^^^ ", 234.56f, " 2.35E+02 "},
      {"##.##^^^^ ", -234.56f, "-2.35E+02 "},
      {"##.##^^^^^ ", 234.56f, " 2.35E+002 "},
      {"##.##^^^^ ", 0.000123f, " 1.23E-04 "},
      {"##.##^^^^ ", 9.999f, " 1.00E+01 "},  // rounds into a new digit
      {"###.##^^^^ ", 0.0f, "  0.00E+00 "},
      {"##.##^^^^- ", -5.0f, "50.00E-01- "},
      {"##.##^^^^+ ", 5.0f, "50.00E-01+ "},
      {"+.##^^^^ ", 5.0f, "+.50E+01 "},
      {"$$##.##^^^^ ", 5.0f, " $50.00E-01 "},
      {"**##.##^^^^ ", 5.0f, "*500.00E-02 "},
      {"#,###.##^^^^ ", 1234.5f, " 1234.50E+00 "},  // no commas
      {"##.##^^^^ ", 1e99, " 1.00D+99 "},
      {"##.##^^^^ ", 1e100, " 1.00D+%0 "},
      {"##.##^^^^ ", 1e200, " 1.00D+%0 "},
      {"##.##^^^^^ ", 1e200, " 1.00D+200 "},
      {"##.##^^^^ ", 1e-100, " 1.00D-%0 "},
      {"##.##^^^^ ", int16_t{100}, " 1.00E+02 "},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Line(c.picture, c.value), c.line) << ::testing::PrintToString(c);
  }
}

TEST_F(TemplatesTest, EveryValueType) {
  const LineCase cases[] = {
      {"#####", int16_t{12345}, "12345"},
      {"######", int16_t{-32768}, "-32768"},
      {"##,###,###,###", int32_t{2147483647}, " 2,147,483,647"},
      {"###########", int32_t{-2147483647 - 1}, "-2147483648"},
      {"#.##", int16_t{0}, "0.00"},
      {"$$###,###.##", 67.09, "      $67.09"},
      {"#.################", 0.1, "0.1000000000000000"},
      {"!", std::string("abc"), "a"},
      {"!", std::string(""), " "},
      {"\\  \\|", std::string("abcdef"), "abcd|"},
      {"\\  \\|", std::string("ab"), "ab  |"},
      {"\\\\|", std::string("abc"), "ab|"},
      {"&", std::string("hello, world"), "hello, world"},
      {"<&>", std::string(""), "<>"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Line(c.picture, c.value), c.line) << ::testing::PrintToString(c);
  }
}

TEST_F(TemplatesTest, LiteralRules) {
  const LineCase cases[] = {
      {"_##", 5.0f, "#5"},       // '_' shows the byte after it
      {"__#", 5.0f, "_5"},
      {"_!&", std::string("x"), "!x"},
      {"$##", 5.0f, "$ 5"},      // a single '$' is a literal
      {"*##", 5.0f, "* 5"},
      {"+x#", 5.0f, "+x5"},      // '+' not before a field start
      {",##", 5.0f, ", 5"},
      {"\\ x\\#", 5.0f, "\\ x\\5"},  // blanks then a non-'\'
      {"- ##", 5.0f, "-  5"},
      {"a^^^^#", 5.0f, "a^^^^5"},
      // The last byte is a literal unless it is '!', '#' or '&'.
      {"##.", 5.0f, " 5."},
      {"##,", 5.0f, " 5,"},
      {"##.##-", -5.0f, "-5.00-"},
      {"##.##+", 5.0f, " 5.00+"},
      {"##^^^^", 5.0f, " 5^^^^"},
      {"#$$", 5.0f, "5$$"},
      {"#**", 5.0f, "5**"},
      {"!\\ \\", std::string("ab"), "a\\ \\"},
      {"#_", 5.0f, "5_"},
      {"#+", 5.0f, "5+"},
      {"!", std::string("ab"), "a"},
      {"x#", 5.0f, "x5"},
      {"x&", std::string("ab"), "xab"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Line(c.picture, c.value), c.line) << ::testing::PrintToString(c);
  }
}

// Any template and any value: a field, a literal or one of the two errors,
// and a laid-out number never longer than the layout buffer.
TEST_F(TemplatesTest, RandomTemplatesAndValuesStayInBounds) {
  const char alphabet[] = "#,.$*+-^!\\ &_x";
  std::mt19937 random(99);
  std::uniform_int_distribution<size_t> letter(0, sizeof alphabet - 2);
  std::uniform_int_distribution<int> length(0, 30);
  std::uniform_int_distribution<int> kind(0, 4);
  std::uniform_real_distribution<double> magnitude(-40, 40);
  for (int i = 0; i < 20000; ++i) {
    std::string picture;
    for (int n = length(random); n > 0; --n) picture += alphabet[letter(random)];
    const double value = std::pow(10.0, magnitude(random)) * (i % 2 ? -1 : 1);
    Value item;
    switch (kind(random)) {
      case 0: item = static_cast<float>(value / 1e3); break;  // finite
      case 1: item = value; break;
      case 2: item = static_cast<int16_t>(i * 37); break;
      case 3: item = static_cast<int32_t>(static_cast<uint32_t>(i) * 2654435761u); break;
      default: item = picture; break;
    }
    templates_.BeginTemplate(TextConstant(picture));
    try {
      Item(item, ItemEnd::kKeepPosition);
      Item(item, ItemEnd::kEndLine);
    } catch (const RuntimeError& e) {
      ASSERT_TRUE(e.code == error::kIllegalFunctionCall ||
                  e.code == error::kTypeMismatch)
          << picture;
    }
    // Two values, each at most the template twice over plus a number.
    ASSERT_LE(Output().size(), 4 * picture.size() + 2 * 34 + 2)
        << picture;
  }
}

// --- statements of several items --------------------------------------------

TEST_F(TemplatesTest, MoreValuesThanFieldsReuseTheTemplate) {
  templates_.BeginTemplate(TextConstant("x=# "));
  templates_.PrintTemplatedItem(int16_t{1}, ItemEnd::kKeepPosition);
  templates_.PrintTemplatedItem(int16_t{2}, ItemEnd::kKeepPosition);
  templates_.PrintTemplatedItem(int16_t{3}, ItemEnd::kEndLine);
  EXPECT_EQ(Output(), "x=1 x=2 x=3 \r\n");
}

TEST_F(TemplatesTest, KeepPositionGoesOnWithTheNextField) {
  templates_.BeginTemplate(TextConstant("[##] [!] [#.#]!"));
  templates_.PrintTemplatedItem(int16_t{7}, ItemEnd::kKeepPosition);
  templates_.PrintTemplatedItem(TextConstant("yes"), ItemEnd::kKeepPosition);
  templates_.PrintTemplatedItem(2.25f, ItemEnd::kEndLine);
  EXPECT_EQ(Output(), "[ 7] [y] [2.3]\r\n");
}

TEST_F(TemplatesTest, TextAfterTheFieldFollowsTheNumber) {
  EXPECT_EQ(Line("Total ##.## dollars.", 5.0f), "Total  5.00 dollars.");
}

TEST_F(TemplatesTest, TwoFieldsAndOneValueStopAtTheSecondField) {
  EXPECT_EQ(Line("#.# and #.# left", 1.0f), "1.0 and ");
  EXPECT_EQ(Line("##.#.#", 5.0f), " 5.0");  // ".#" starts the second
}

TEST_F(TemplatesTest, EachStatementStartsAfresh) {
  templates_.BeginTemplate(TextConstant("a# b# "));
  templates_.PrintTemplatedItem(int16_t{1}, ItemEnd::kKeepPosition);
  templates_.BeginTemplate(TextConstant("c# "));
  templates_.PrintTemplatedItem(int16_t{2}, ItemEnd::kEndLine);
  EXPECT_EQ(Output(), "a1 bc2 \r\n");
}

TEST_F(TemplatesTest, EachStatementScansItsOwnTemplate) {
  // The same template again, then another of the same length, then the
  // first: each line follows the template of its own statement.
  EXPECT_EQ(Line("a=## b", 1.0f), "a= 1 b");
  EXPECT_EQ(Line("a=## b", 2.0f), "a= 2 b");
  EXPECT_EQ(Line("b=#.#c", 3.0f), "b=3.0c");
  EXPECT_EQ(Line("a=## b", 4.0f), "a= 4 b");
  // A template of many tokens, its fields reused over two rounds.
  templates_.BeginTemplate(TextConstant("<#|#_!#|!#|##.#|&#>"));
  for (int round = 0; round < 2; ++round) {
    templates_.PrintTemplatedItem(int16_t{1}, ItemEnd::kKeepPosition);
    templates_.PrintTemplatedItem(int16_t{2}, ItemEnd::kKeepPosition);
    templates_.PrintTemplatedItem(int16_t{3}, ItemEnd::kKeepPosition);
    templates_.PrintTemplatedItem(TextConstant("xy"), ItemEnd::kKeepPosition);
    templates_.PrintTemplatedItem(int16_t{4}, ItemEnd::kKeepPosition);
    templates_.PrintTemplatedItem(1.25f, ItemEnd::kKeepPosition);
    templates_.PrintTemplatedItem(TextConstant("z"), ItemEnd::kKeepPosition);
    templates_.PrintTemplatedItem(int16_t{5}, round == 1 ? ItemEnd::kEndLine
                                                         : ItemEnd::kKeepPosition);
  }
  EXPECT_EQ(Output(), "<1|2!3|x4| 1.3|z5><1|2!3|x4| 1.3|z5>\r\n");
  EXPECT_EQ(ErrorOf("<#|#_!#|!#|##.#|&#>", int16_t{5}), 0);
  EXPECT_EQ(ErrorOf("<#|#_!#|!#|##.#|&#>", std::string("t")),
            error::kTypeMismatch);
}

// Fields of two decimals with every sign, fill and dollar form, with and
// without commas, narrow and wide: each picture with its parsed field.
std::vector<std::pair<std::string, TemplateField>> TwoDecimalFieldForms() {
  std::vector<std::pair<std::string, TemplateField>> forms;
  for (const char* prefix : {"", "+", "$$", "**", "**$", "+$$"}) {
    for (const char* whole : {"#", "###", "#,###", "##,###,###", "###,###,###,###"}) {
      for (const char* suffix : {"", "-", "+"}) {
        const std::string picture = std::string(prefix) + whole + ".##" + suffix;
        std::vector<TemplateToken> tokens;
        ParseTemplate(TextConstant(picture).Bytes(), tokens);
        if (tokens.empty() || tokens[0].kind != TemplateToken::Kind::kField) {
          ADD_FAILURE() << "no field first in '" << picture << "'";
          continue;
        }
        forms.emplace_back(picture, tokens[0].field);
      }
    }
  }
  return forms;
}

// The writer from the hundredths of SingleInCents against the writer from
// the sixteen digits, on every value where they could part: in the
// ledger's two money fields, every amount of up to four decimals below a
// million of either sign (as typed amounts are stored), every Single that
// ends in exactly a half-cent below 2^23 and its neighbours on either side,
// and random Singles below 2^23. Spread over a few threads, so that the
// test command stays within a minute on a loaded machine.
TEST(CentsAgreementTest, SameBytesAsTheSixteenDigitsOnEveryValueWhereTheyCouldPart) {
  const auto field_of = [](const char* picture) {
    std::vector<TemplateToken> tokens;
    ParseTemplate(TextConstant(picture).Bytes(), tokens);
    return tokens.at(0).field;
  };
  std::vector<TemplateField> fields;
  for (const char* picture : {"$$##,###,###.##", "$$###,###.##"}) {
    fields.push_back(field_of(picture));
    ASSERT_TRUE(fields.back().in_hundredths) << picture;
  }
  std::atomic<uint64_t> compared{0};
  std::atomic<bool> failed{false};
  std::mutex report_lock;
  std::string report;
  // False, with the first difference reported, when the two ways part.
  const auto same = [&](const Arithmetic& arithmetic, float value) {
    const std::optional<Cents> cents = SingleInCents(value);
    if (!cents) return true;
    const DecimalDigits digits = SingleDecimalDigits(arithmetic, value);
    for (const TemplateField& field : fields) {
      char general[kNumberRoom];
      const std::string_view expected = LayOutNumber(field, digits, 'E', general);
      char room[kNumberRoom];
      const std::string_view laid_out = LayOutCents(field, *cents, room);
      // Refused: the sixteen digits take the exponential form then.
      if (laid_out.empty() ? expected.find('E') == std::string::npos : laid_out != expected) {
        const std::lock_guard<std::mutex> hold(report_lock);
        if (!failed.exchange(true)) {
          char text[64];
          std::snprintf(text, sizeof text, "%.9g (bits %08X)", value, std::bit_cast<uint32_t>(value));
          report = std::string(text) + ": '" + std::string(laid_out) + "', not '" +
                   std::string(expected) + "'";
        }
        return false;
      }
    }
    return true;
  };
  constexpr unsigned kWorkers = 6;
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      uint64_t count = 0;
      for (ArithmeticPath path : {ArithmeticPath::kHardware, ArithmeticPath::kSoftware}) {
        const Arithmetic arithmetic(path);
        // m / 10^k for k <= 4 and |m| < 10^6.
        for (int k = 0; k <= 4 && !failed; ++k) {
          const double scale = std::pow(10.0, k);
          for (int64_t m = w; m < 1000000 && !failed; m += kWorkers) {
            const auto value = static_cast<float>(static_cast<double>(m) / scale);
            if (!same(arithmetic, value) || !same(arithmetic, -value)) return;
            count += 2;
          }
        }
      }
      const Arithmetic arithmetic(ArithmeticPath::kHardware);
      // Every half-cent below 2^23: m / 8 with m odd, and its neighbours.
      for (uint32_t m = 1 + 2 * w; m < (uint32_t{1} << 26) && !failed; m += 2 * kWorkers) {
        const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(m) / 8);
        for (uint32_t b : {bits - 1, bits, bits + 1}) {
          if (!same(arithmetic, std::bit_cast<float>(b))) return;
          ++count;
        }
      }
      std::mt19937 random(w);
      std::uniform_int_distribution<uint32_t> bits(0, 0x4AFFFFFFu);
      for (int i = 0; i < 200000 && !failed; ++i) {
        const uint32_t sign = i % 2 == 0 ? 0 : 0x80000000u;
        if (!same(arithmetic, std::bit_cast<float>(bits(random) | sign))) return;
        ++count;
      }
      compared += count;
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_FALSE(failed) << report;
  EXPECT_GT(compared.load(), uint64_t{100'000'000});
}

// The writer from the hundredths against the writer from the sixteen
// digits in every field form of two decimals: the same characters, inside
// the room with a literal room free on either side; where it refuses an
// amount, the sixteen digits give the exponential form.
TEST(CentsLayoutTest, SameBytesAsTheSixteenDigitsInEveryFieldForm) {
  const Arithmetic arithmetic(ArithmeticPath::kHardware);
  std::mt19937 random(11);
  std::uniform_int_distribution<uint32_t> bits(0, 0x4AFFFFFFu);  // below 2^23
  std::vector<float> values = {0.0f,    -0.0f,    0.005f,   -0.005f,    0.125f,   -0.125f,
                               -0.004f, 0.004f,   0.05f,    0.995f,     -9.995f,  999.995f,
                               999.5f,  1000.0f,  -1234.5f, 99999.995f, 123456.78f,
                               999999.99f, -7654321.0f, 8388607.5f, -8388607.5f, 1e-45f};
  for (int i = 0; i < 600; ++i) {
    values.push_back(std::bit_cast<float>(bits(random) | (i % 2 == 0 ? 0 : 0x80000000u)));
  }
  int fitted = 0;
  int overflowed = 0;
  int refused = 0;
  for (const auto& [picture, field] : TwoDecimalFieldForms()) {
    ASSERT_TRUE(field.in_hundredths) << picture;
    for (float value : values) {
      const std::optional<Cents> cents = SingleInCents(value);
      ASSERT_TRUE(cents.has_value()) << value;
      char general[kNumberRoom];
      const std::string from_digits(
          LayOutNumber(field, SingleDecimalDigits(arithmetic, value), 'E', general));
      char room[kNumberRoom];
      const std::string_view laid_out = LayOutCents(field, *cents, room);
      if (laid_out.empty()) {
        ASSERT_NE(from_digits.find('E'), std::string::npos)
            << "'" << picture << "' " << value << ": refused '" << from_digits << "'";
        ++refused;
        continue;
      }
      ASSERT_GE(laid_out.data(), room + kLiteralRoom);
      ASSERT_LE(laid_out.data() + laid_out.size(), room + kNumberRoom - kLiteralRoom);
      ASSERT_EQ(laid_out, from_digits) << "'" << picture << "' " << value;
      ++(from_digits[0] == '%' ? overflowed : fitted);
    }
  }
  EXPECT_GT(fitted, 2500);
  EXPECT_GT(overflowed, 250);
  EXPECT_GT(refused, 250);
}

// Which fields a Single's hundredths may be laid out in: fixed ones of two
// decimals, no wider than the widest field.
TEST(CentsLayoutTest, OnlyFixedFieldsOfTwoDecimalsTakeHundredths) {
  const struct {
    std::string picture;
    bool in_hundredths;
  } cases[] = {
      {"$$###,###.##", true},
      {"**$#,###.##-", true},
      {".##", true},
      {std::string(21, '#') + ".##", true},  // 24 positions: the widest
      {std::string(22, '#') + ".##", false},
      {"##.#", false},
      {"##.###", false},
      {"###", false},
      {"##.##^^^^", false},
      {"!", false},
  };
  for (const auto& c : cases) {
    // A field after, so that the last byte of the one tried can be any.
    const std::string picture = c.picture + " #";
    std::vector<TemplateToken> tokens;
    ParseTemplate(TextConstant(picture).Bytes(), tokens);
    ASSERT_EQ(tokens.size(), 3u) << c.picture;
    EXPECT_EQ(tokens[0].field.in_hundredths, c.in_hundredths) << c.picture;
  }
}

// The literals around a statement's first field go out with its number in
// one piece when each fits a literal room, and in pieces when longer: the
// same bytes either way.
TEST_F(TemplatesTest, LiteralsOfAnyLengthAroundTheFirstField) {
  for (const size_t before : {size_t{0}, kLiteralRoom, kLiteralRoom + 1}) {
    for (const size_t after : {size_t{0}, kLiteralRoom, kLiteralRoom + 1}) {
      const std::string b(before, 'b');
      const std::string a(after, 'a');
      EXPECT_EQ(Line(b + "$$#,###.##" + a, -1234.5f), b + "-$1,234.50" + a) << before << " " << after;
      EXPECT_EQ(Line(b + "##.#" + a, 2.25), b + " 2.3" + a) << before << " " << after;
    }
  }
}

// Templates kept parsed: more of them than are kept, taking turns, given as
// constants, as variables and as temporaries, with the same bytes in other
// places and other bytes in the same place (a buffer used again); each
// statement prints what a printer that has seen no template before prints.
TEST_F(TemplatesTest, KeptTemplatesPrintAsFreshlyParsedOnes) {
  const std::string pictures[] = {kCredit, kDebit, kBalance, kTotal, "a=##.## b=#.#",
                                  "CREDIT: $$###,###.#_#", "q=**$#,###.##- |", "n=!"};
  const float values[] = {67.09f, -786.09f, 0.125f, -0.004f, 1234567.875f, 1e10f};
  TextVariable variable(space_);
  char reused[64];  // other bytes in the same place, statement after statement
  auto fresh = [&](const std::string& picture, float value) {
    MachineRig machine(kOutputRedirected);
    machine.platform.text_space_room = 4096;
    TemplatePrinter& printer = machine.templates();
    try {
      printer.BeginTemplate(TextConstant(picture));
      printer.PrintTemplatedItem(value, ItemEnd::kEndLine);
    } catch (const RuntimeError& e) {
      return "error " + std::to_string(e.code) + machine.platform.Output();
    }
    return machine.platform.Output();
  };
  int statement = 0;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& picture : pictures) {
      for (float value : values) {
        switch (statement++ % 4) {
          case 0:
            templates_.BeginTemplate(TextConstant(picture));
            break;
          case 1:
            TextAssign(space_, TextConstant(picture), variable);
            templates_.BeginTemplate(variable);
            break;
          case 2:
            templates_.BeginTemplate(MakeTemporary(space_, TextConstant(picture).Bytes()));
            break;
          default:
            std::memcpy(reused, picture.data(), picture.size());
            templates_.BeginTemplate(TextConstant(std::string_view(reused, picture.size())));
            break;
        }
        std::string printed;
        try {
          templates_.PrintTemplatedItem(value, ItemEnd::kEndLine);
          printed = Output();
        } catch (const RuntimeError& e) {
          printed = "error " + std::to_string(e.code) + Output();
        }
        ASSERT_EQ(printed, fresh(picture, value)) << "'" << picture << "' " << value;
        EXPECT_EQ(space_.TemporaryCount(), 0u);
      }
    }
  }
}

// A Single prints as the same number widened to a Double (the digits are
// the same), so the Double's way, which never takes the money lines' short
// way, is the model for the Single's: in the ledger's fields and in others
// with two decimals, with literals around and between them, fields of other
// kinds after them, more values than fields, and values that overflow the
// field, round to zero or go past 2^23. The exponent letter is the one
// difference, and none of these literals holds a 'D'.
TEST_F(TemplatesTest, MoneyLinesInOnePieceMatchTheGeneralWay) {
  const char* const pictures[] = {
      kBalance, kCredit, kDebit, kTotal, "x=##.## y=#,###.## end", "**$#,###.##-|",
      "+#.##;", "[#.##]_!\r\n", "$$#.## & #.##", "a\tb#,###.##+ ", "#.##^^^^ #.##",
      "##.# #.###", "no field", ""};
  const float values[] = {0.0f,     -0.0f,       0.005f,     0.125f, -0.004f,
                          67.09f,   -786.09f,    9999.995f,  1234567.875f,
                          8388607.5f, -8388608.0f, 1e10f,    -1.5f};
  auto statement = [](TemplatePrinter& printer, FakePlatform& platform, const char* picture,
                      auto first, auto second) {
    std::string result;
    try {
      printer.BeginTemplate(TextConstant(picture));
      printer.PrintTemplatedItem(first, ItemEnd::kKeepPosition);
      printer.PrintTemplatedItem(second, ItemEnd::kEndLine);
    } catch (const RuntimeError& e) {
      result = "error " + std::to_string(e.code) + ": ";
    }
    result += platform.Output();
    platform.ClearOutput();
    std::replace(result.begin(), result.end(), 'D', 'E');
    return result;
  };
  MachineRig model_machine(kOutputRedirected);
  TemplatePrinter& model = model_machine.templates();
  for (const char* picture : pictures) {
    for (float first : values) {
      for (float second : {values[5], values[7], values[11]}) {
        const std::string single = statement(templates_, platform_, picture, first, second);
        const std::string widened = statement(model, model_machine.platform, picture,
                                              double{first}, double{second});
        ASSERT_EQ(single, widened) << "'" << picture << "' " << first << ", " << second;
      }
    }
  }
}

// A template given as a temporary is released whether its bytes are new or
// the same as the last statement's (which are not copied again).
TEST_F(TemplatesTest, TemplateTemporariesAreReleasedCopiedOrNot) {
  for (const char* picture : {"t=## ", "t=## ", "u=#.# ", "u=#.# "}) {
    templates_.BeginTemplate(MakeTemporary(space_, TextConstant(picture).Bytes()));
    EXPECT_EQ(space_.TemporaryCount(), 0u) << picture;
    templates_.PrintTemplatedItem(int16_t{7}, ItemEnd::kEndLine);
  }
  EXPECT_EQ(Output(), "t= 7 \r\nt= 7 \r\nu=7.0 \r\nu=7.0 \r\n");
}

// The text space may move the template's bytes between two values of one
// statement (here a text value that needs the space compacted): the rest of
// the template still prints from where its bytes are now.
TEST(TemplatePrinterTest, TemplateMovedByTheTextSpaceMidStatement) {
  MachineRig machine(kOutputRedirected);
  machine.platform.text_space_room = 256;
  TextSpace& space = machine.texts();
  TemplatePrinter& templates = machine.templates();
  TextVariable below(space);
  TextAssign(space, TextConstant(std::string(100, 'b')), below);
  templates.BeginTemplate(TextConstant("<#|abc|!|#>"));
  TextAssign(space, TextConstant(""), below);  // a hole under the template
  templates.PrintTemplatedItem(int16_t{1}, ItemEnd::kKeepPosition);
  // 150 bytes fit only once the template has slid down into the hole; they
  // then cover the place where its bytes were.
  templates.PrintTemplatedItem(MakeTemporary(space, TextConstant(std::string(150, 'y')).Bytes()),
                               ItemEnd::kKeepPosition);
  templates.PrintTemplatedItem(int16_t{2}, ItemEnd::kEndLine);
  EXPECT_EQ(machine.platform.Output(), "<1|abc|y|2>\r\n");
}

TEST_F(TemplatesTest, BeginTemplatePrintsNothing) {
  templates_.BeginTemplate(TextConstant("label: #"));
  EXPECT_EQ(Output(), "");
  // Not even a template that a value would refuse.
  templates_.BeginTemplate(TextConstant("no field"));
  templates_.BeginTemplate(TextConstant(""));
  EXPECT_EQ(Output(), "");
}

// --- errors ------------------------------------------------------------------

TEST_F(TemplatesTest, Errors) {
  struct ErrorCase {
    const char* picture;
    Value value;
    RuntimeErrorCode code;
    const char* printed;  // the literals that stay printed
  };
  const std::string wide_ok = std::string(22, '#') + ".#";  // 24 positions
  const std::string too_wide = std::string(23, '#') + ".#";
  const std::string too_wide_dollar = "ab$$" + std::string(23, '#');
  const ErrorCase cases[] = {
      {"", 1.0f, error::kIllegalFunctionCall, ""},
      {"no field here", 1.0f, error::kIllegalFunctionCall, "no field here"},
      {"x$$", 1.0f, error::kIllegalFunctionCall, "x$$"},
      {"\\  \\", std::string("ab"), error::kIllegalFunctionCall, "\\  \\"},
      {"x_", 1.0f, error::kIllegalFunctionCall, "x_"},
      {too_wide.c_str(), 1.0f, error::kIllegalFunctionCall, ""},
      {too_wide_dollar.c_str(), 1.0f, error::kIllegalFunctionCall, "ab"},
      {"t: ###", std::string("text"), error::kTypeMismatch, "t: "},
      {"n: !", 1.0f, error::kTypeMismatch, "n: "},
      {"n: &", int16_t{1}, error::kTypeMismatch, "n: "},
      {"n: \\ \\.", 2.0, error::kTypeMismatch, "n: "},
  };
  for (const ErrorCase& c : cases) {
    std::string printed;
    EXPECT_EQ(ErrorOf(c.picture, c.value, &printed), c.code) << c.picture;
    EXPECT_EQ(printed, c.printed) << c.picture;
  }
  EXPECT_EQ(Line(wide_ok, 1.0f), std::string(21, ' ') + "1.0");
}

// --- on the screen -----------------------------------------------------------

class TemplatesOnScreenTest : public TemplatesTest {
 protected:
  TemplatesOnScreenTest() : TemplatesTest(false) {}
};

TEST_F(TemplatesOnScreenTest, FieldAtTheRightEdgeWrapsCharacterByCharacter) {
  console_.ClearScreen(-1);
  console_.SetPosition(1, 71);
  templates_.BeginTemplate(TextConstant("$$###,###.##"));
  templates_.PrintTemplatedItem(-786.09f, ItemEnd::kEndLine);
  EXPECT_EQ(platform_.Row(1).substr(70), "    -$786.");
  EXPECT_EQ(platform_.Row(2).substr(0, 3), "09 ");
  EXPECT_EQ(console_.Row(), 3);
  EXPECT_EQ(console_.Column(), 1);
}

TEST_F(TemplatesOnScreenTest, LineThatFillsTheRowGivesOneLineMove) {
  console_.ClearScreen(-1);
  console_.SetPosition(1, 61);
  templates_.BeginTemplate(TextConstant(kCredit));
  templates_.PrintTemplatedItem(67.09f, ItemEnd::kEndLine);
  EXPECT_EQ(platform_.Row(1).substr(60), "CREDIT:       $67.09");
  EXPECT_EQ(console_.Row(), 2);
  EXPECT_EQ(console_.Column(), 1);
}

TEST_F(TemplatesOnScreenTest, ControlBytesInLiteralsActAsOnTheConsole) {
  console_.ClearScreen(-1);
  templates_.BeginTemplate(TextConstant("a\t#"));
  templates_.PrintTemplatedItem(int16_t{4}, ItemEnd::kEndLine);
  EXPECT_EQ(platform_.Row(1).substr(0, 10), "a       4 ");
}

}  // namespace
}  // namespace varnhold
