// A teletype: what a terminal that knows only CR, LF and BS shows of the
// bytes written to it, line by line (its whole history, not only a screen).
// BEL rings and shows nothing; every other byte is a character.
#ifndef VARNHOLD_TESTS_TELETYPE_H_
#define VARNHOLD_TESTS_TELETYPE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnhold::testing {

struct Teletype {
  std::vector<std::string> lines{""};
  size_t column = 0;

  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\r') {
        column = 0;
      } else if (c == '\n') {
        lines.emplace_back();
      } else if (c == '\b') {
        if (column > 0) --column;
      } else if (c != '\a') {
        std::string& line = lines.back();
        if (line.size() <= column) line.resize(column + 1, ' ');
        line[column++] = c;
      }
    }
  }
  // The lines without trailing blanks.
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown = lines;
    for (std::string& line : shown) line.erase(line.find_last_not_of(' ') + 1);
    return shown;
  }
};

}  // namespace varnhold::testing

#endif  // VARNHOLD_TESTS_TELETYPE_H_
