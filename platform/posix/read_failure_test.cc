/*
 * Checks the path from the errno of a failed standard input read to the runtime error.
 * ReadFailureKind turns the number into a DeviceFailure, and DeviceFailureError turns that into a
 * code that can depend on whether the unit is a disk. The later tests look for repeated rows in
 * the table and pass real descriptors to FailedRead, which supplies both the failure and the disk
 * flag.
 */
#include "platform/posix/read_failure.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "runtime/error.h"

namespace varnhold {
namespace {

// Row by row, the error a failed read of standard input is reported as, on
// a disk and on a character device.
TEST(ReadFailureTest, EachErrorNumberIsReportedByItsRow) {
  struct Case {
    int error_number;
    RuntimeErrorCode on_disk;
    RuntimeErrorCode on_character_device;
  };
  // ETIMEDOUT, for example, gives one DeviceFailure that becomes kDiskNotReady with the disk flag
  // set and kDeviceTimeout without it.
  const Case cases[] = {
      {EACCES, error::kPermissionDenied, error::kPermissionDenied},
      {EPERM, error::kPermissionDenied, error::kPermissionDenied},
      {EBADF, error::kDeviceUnavailable, error::kDeviceUnavailable},
      {ENXIO, error::kDeviceUnavailable, error::kDeviceUnavailable},
      {ENODEV, error::kDeviceUnavailable, error::kDeviceUnavailable},
      {ETIMEDOUT, error::kDiskNotReady, error::kDeviceTimeout},
      {ENOMEDIUM, error::kDiskNotReady, error::kDeviceTimeout},
      {EMEDIUMTYPE, error::kDiskMediaError, error::kDeviceIoError},
      // The general failure: a directory as input, a terminal that hung up,
      // and whatever the table does not name.
      {EISDIR, error::kDeviceIoError, error::kDeviceIoError},
      {EIO, error::kDeviceIoError, error::kDeviceIoError},
      {EDEADLK, error::kDeviceIoError, error::kDeviceIoError},
      {ENOLCK, error::kDeviceIoError, error::kDeviceIoError},
      {EINVAL, error::kDeviceIoError, error::kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strerrorname_np(c.error_number));
    const DeviceFailure failure = ReadFailureKind(c.error_number);
    EXPECT_EQ(DeviceFailureError(failure, /*unit_is_disk=*/true), c.on_disk);
    EXPECT_EQ(DeviceFailureError(failure, /*unit_is_disk=*/false),
              c.on_character_device);
  }
}

TEST(ReadFailureTest, NoErrorNumberHasTwoRows) {
  std::set<int> seen;
  // insert().second is false when the number is already in the set, so a repeated row fails by
  // name and the loop goes on to the rest.
  for (const ReadFailureRow& row : ReadFailureTable()) {
    EXPECT_TRUE(seen.insert(row.error_number).second)
        << strerrorname_np(row.error_number);
  }
}

// Whether the failing unit is a disk comes from what the descriptor is.
TEST(ReadFailureTest, RegularFilesDirectoriesAreDisksOthersCharacterDevices) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int directory = open("/", O_RDONLY | O_DIRECTORY);
  const int null_device = open("/dev/null", O_RDONLY);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // Closing a duplicate leaves a descriptor number that is no longer open, while pipe_ends[0]
  // stays usable for its own row. Opening anything before the loop could reuse that number.
  int closed = dup(pipe_ends[0]);
  close(closed);

  struct Case {
    const char* name;
    int fd;
    bool disk;
  };
  const Case cases[] = {
      {"regular file", fileno(file), true},
      {"directory", directory, true},
      {"character device", null_device, false},
      {"pipe", pipe_ends[0], false},
      {"closed descriptor", closed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EIO stays fixed, so the disk flag can differ between rows only through the descriptor.
    const StandardInputRead read = FailedRead(EIO, c.fd);
    EXPECT_EQ(read.status, StandardInputRead::Status::kFailed);
    EXPECT_EQ(read.failure, DeviceFailure::kOther);
    EXPECT_EQ(read.failed_unit_is_disk, c.disk);
  }
  EXPECT_EQ(FailedRead(ENOMEDIUM, fileno(file)).failure,
            DeviceFailure::kNotReady);

  // fclose also closes the descriptor that fileno returned.
  std::fclose(file);
  close(directory);
  close(null_device);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
}  // namespace varnhold
