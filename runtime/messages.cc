/*
 * Holds the texts of the run-time messages and finds one by its number. The numbers go with the
 * codes in runtime/error.h by value alone: a numbered error n has its text at 0x1000 + n, while
 * the break and the fatal codes serve as message numbers unchanged. A code that is added or
 * renumbered there therefore needs its record changed here by hand. The table is constant and
 * shared by every lookup, so calls need no set-up and may come in any order.
 */
#include "runtime/messages.h"

#include <array>

namespace varnhold {

namespace {

// Searched front to back; the first record with the number wins.
constexpr std::array kMessageTable{
    MessageRecord{0x1002, "Syntax error"},
    MessageRecord{0x1003, "RETURN without GOSUB"},
    MessageRecord{0x1004, "Out of DATA"},
    MessageRecord{0x1005, "Illegal function call"},
    MessageRecord{0x1006, "Overflow"},
    MessageRecord{0x1007, "Out of memory"},
    MessageRecord{0x1009, "Subscript out of range"},
    MessageRecord{0x100A, "Duplicate definition"},
    MessageRecord{0x100B, "Division by zero"},
    MessageRecord{0x100D, "Type mismatch"},
    MessageRecord{0x100E, "Out of string space"},
    MessageRecord{0x1010, "String formula too complex"},
    MessageRecord{0x1013, "No RESUME"},
    MessageRecord{0x1014, "RESUME without error"},
    MessageRecord{0x1018, "Device timeout"},
    MessageRecord{0x1019, "Device fault"},
    MessageRecord{0x101B, "Out of paper"},
    MessageRecord{0x1027, "CASE ELSE expected"},
    MessageRecord{0x1028, "Variable required"},
    MessageRecord{0x1032, "FIELD overflow"},
    MessageRecord{0x1033, "Internal error"},
    MessageRecord{0x1034, "Bad file name or number"},
    MessageRecord{0x1035, "File not found"},
    MessageRecord{0x1036, "Bad file mode"},
    MessageRecord{0x1037, "File already open"},
    MessageRecord{0x1038, "FIELD statement active"},
    MessageRecord{0x1039, "Device I/O error"},
    MessageRecord{0x103A, "File already exists"},
    MessageRecord{0x103B, "Bad record length"},
    MessageRecord{0x103D, "Disk full"},
    MessageRecord{0x103E, "Input past end of file"},
    MessageRecord{0x103F, "Bad record number"},
    MessageRecord{0x1040, "Bad file name"},
    MessageRecord{0x1043, "Too many files"},
    MessageRecord{0x1044, "Device unavailable"},
    MessageRecord{0x1045, "Communication-buffer overflow"},
    MessageRecord{0x1046, "Permission denied"},
    MessageRecord{0x1047, "Disk not ready"},
    MessageRecord{0x1048, "Disk-media error"},
    MessageRecord{0x1049, "Advanced feature unavailable"},
    MessageRecord{0x104A, "Rename across disks"},
    MessageRecord{0x104B, "Path/File access error"},
    MessageRecord{0x104C, "Path not found"},
    MessageRecord{0x10FF, "Unprintable error"},
    MessageRecord{0x8000, "Redo from start"},
    MessageRecord{0x8001, "Bytes free\r"},
    MessageRecord{0x8006, "Random-number seed (-32768 to 32767)"},
    MessageRecord{0x8007, "Hit any key to return to system"},
    MessageRecord{0x8008, " in "},
    MessageRecord{0x8009, " of "},
    MessageRecord{0x800A, "line "},
    MessageRecord{0x800B, "module "},
    MessageRecord{0x800C, " at address "},
    MessageRecord{0x800D, "*Break*"},
    MessageRecord{0x9000, "String space corrupt"},
    MessageRecord{0x9005, "Error in EXE file"},
    MessageRecord{0x9006, "STOP"},
    MessageRecord{0x9007, "Out of stack space"},
    MessageRecord{0x9400, "No line number in "},
    MessageRecord{0x9800, "Requires DOS 2.10 or later"},
    MessageRecord{0x9801, "Error during run-time initialization"},
    MessageRecord{0x9802, "Out of memory"},
    MessageRecord{0x9803, "DOS memory-arena error"},
    MessageRecord{0x9804, "Far heap corrupt"},
    MessageRecord{0x9A00, "R6000\r\n- stack overflow\r\n"},
    MessageRecord{0x9A02, "R6002\r\n- floating point not loaded\r\n"},
    MessageRecord{0x9A03, "R6003\r\n- integer divide by 0\r\n"},
    MessageRecord{0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
    MessageRecord{0x9A09, "R6009\r\n- not enough space for environment\r\n"},
    MessageRecord{0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
    MessageRecord{0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
    MessageRecord{0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
    MessageRecord{0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
    MessageRecord{0x9AFF, "\r\nrun-time error "},
};

}  // namespace

// Takes a finished message number and does no conversion from an error code. Error 71 is 0x47, so
// its caller must pass 0x1047 to get "Disk not ready"; passing 71 itself finds nothing. The
// returned view points at constant data that lasts for the whole run, so it may be kept without a
// copy.
std::optional<std::string_view> MessageText(uint16_t number) {
  // A plain scan, so the result does not depend on the table being sorted. The numbers are all
  // different now; a second record with a number already present would never be reached.
  for (const MessageRecord& record : kMessageTable) {
    // The text goes out exactly as stored, with its outer spaces and control characters: 0x800A
    // gives "line " with the space at its end, and 0x8001 ends in a carriage return.
    if (record.number == number) return record.text;
  }
  // An unlisted number, such as 0x1001 or 0x1008, gives no text. The "Unprintable error" record is
  // not substituted here; it is found only under its own number, 0x10FF, so the choice of a
  // fallback stays with the caller.
  return std::nullopt;
}

}  // namespace varnhold
