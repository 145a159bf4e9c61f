/*
 * Checks the error mappings and the input hook by calling them directly. The mapping tests walk
 * tables of inputs and expected codes, with a trace that names the failing row, while the raising
 * functions are checked by catching what they throw. The hook tests cover its ways out: nothing
 * raised, a code returned, and an exception passed on.
 */
#include "runtime/error.h"

#include <gtest/gtest.h>

namespace varnhold {
namespace {

using namespace fp_exception;

TEST(FloatingPointErrorTest, UnmaskedExceptionsMapByTheTableFirstRowWinning) {
  struct Case {
    uint8_t flags;
    RuntimeErrorCode error;
  };
  // The rows with two unmasked flags pin the order of the checks: 0x05 must give 6, and 0x0C must
  // give 11.
  const Case cases[] = {
      {kInvalidOperation, error::kOverflow},
      {kDivisionByZero, error::kDivisionByZero},
      {kOverflow, error::kOverflow},
      {kInvalidOperation | kDivisionByZero, error::kOverflow},
      {kDivisionByZero | kOverflow, error::kDivisionByZero},
      {kOverflow | kInexact, error::kOverflow},
      {kDivisionByZero | kUnderflow | kDenormalOperand, error::kDivisionByZero},
      // Masked exceptions deliver their default result silently.
      {kDenormalOperand, 0},
      {kUnderflow | kInexact, 0},
      {0, 0},
  };
  for (const Case& c : cases) {
    // Cast because a uint8_t would print as a character.
    SCOPED_TRACE(static_cast<int>(c.flags));
    EXPECT_EQ(FloatingPointError(c.flags), c.error);
  }
}

TEST(FloatingPointErrorTest, RaiseReturnsForMaskedAndRaisesForUnmasked) {
  EXPECT_NO_THROW(RaiseFloatingPointExceptions(kUnderflow | kInexact));
  try {
    RaiseFloatingPointExceptions(kOverflow | kInexact);
    FAIL() << "nothing raised";
  } catch (const RuntimeError& raised) {
    EXPECT_EQ(raised.code, error::kOverflow);
  }
}

TEST(DeviceFailureErrorTest, EveryRowOfTheTableForBothKindsOfUnit) {
  struct Case {
    DeviceFailure failure;
    RuntimeErrorCode on_disk;
    RuntimeErrorCode on_character_device;
  };
  // Plain numbers pin the values of the constants too: renumbering kDiskNotReady from 71 fails
  // here, while a row written with the name would follow the change.
  const Case cases[] = {
      {DeviceFailure::kSharingViolation, 70, 70},
      {DeviceFailure::kWriteProtected, 70, 70},
      {DeviceFailure::kUnitNotPresent, 68, 68},
      {DeviceFailure::kOutOfPaper, 27, 27},
      {DeviceFailure::kWriteFault, 25, 25},
      {DeviceFailure::kNotReady, 71, 24},
      {DeviceFailure::kUnknownMedium, 72, 57},
      {DeviceFailure::kOther, 57, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failure));
    EXPECT_EQ(DeviceFailureError(c.failure, true), c.on_disk);
    EXPECT_EQ(DeviceFailureError(c.failure, false), c.on_character_device);
  }
}

// Gives the thrown code as a value, so one EXPECT_EQ checks both that a RuntimeError came and
// which code it carried.
RuntimeErrorCode RaisedBy(const StandardInputRead& read) {
  try {
    RaiseStandardInputFailure(read);
  } catch (const RuntimeError& raised) {
    return raised.code;
  }
  return 0;
}

TEST(StandardInputFailureTest, EndIsInputPastEndAndFailuresUseTheDeviceTable) {
  // Holds only while a default-built read has a status other than kFailed.
  EXPECT_EQ(RaisedBy(StandardInputRead{}), error::kInputPastEndOfFile);

  StandardInputRead failed;
  failed.status = StandardInputRead::Status::kFailed;
  failed.failure = DeviceFailure::kNotReady;
  failed.failed_unit_is_disk = true;
  EXPECT_EQ(RaisedBy(failed), error::kDiskNotReady);
  failed.failed_unit_is_disk = false;
  EXPECT_EQ(RaisedBy(failed), error::kDeviceTimeout);
  failed.failure = DeviceFailure::kOther;
  EXPECT_EQ(RaisedBy(failed), error::kDeviceIoError);
}

TEST(InputErrorHookTest, CatchesRaisedErrorsOnlyWhileArmed) {
  EXPECT_EQ(WithInputErrorHook([] {}), std::nullopt);
  EXPECT_EQ(WithInputErrorHook([] { RaiseError(error::kOverflow); }),
            error::kOverflow);
}

TEST(InputErrorHookTest, TheBreakAndTheEndOfTheProgramPassThrough) {
  EXPECT_THROW(WithInputErrorHook([] { BreakEnd(); }), BreakRequest);
  EXPECT_THROW(WithInputErrorHook([] { EndOfProgram(); }), ProgramEnd);
}

// This code is the hook's threshold itself, so the test fails if the hook's >= becomes >. Only the
// type of the exception is checked, not its code.
TEST(InputErrorHookTest, ADamagedTextSpaceIsNotTakenForABadReply) {
  EXPECT_THROW(
      WithInputErrorHook([] { RaiseError(error::kStringSpaceCorrupt); }),
      RuntimeError);
}

}  // namespace
}  // namespace varnhold
