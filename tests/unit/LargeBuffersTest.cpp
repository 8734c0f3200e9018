// Large buffers are paged in on another thread while their owner already writes to them: what
// the owner wrote must stay, whatever the order in which the two meet, and a buffer freed at
// once must not leave its helper behind on memory that is gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "forms/Exceptions.h"
#include "forms/LargeBuffers.h"
#include "forms/graphics/Raster.h"

namespace forms {
namespace {

std::uint32_t Pattern(std::size_t index) { return static_cast<std::uint32_t>(index * 2654435761u); }

using Words = std::vector<std::uint32_t, LargeBufferAllocator<std::uint32_t>>;

TEST(LargeBuffers, WritesMadeWhileTheMemoryIsPagedInStay) {
  // Below the large size, just above it, above the size that gets a helper, and one that
  // ends inside a large page; each written from the front and from the back.
  const std::size_t sizes[] = {kLargeBufferBytes / 4 - 1, kLargeBufferBytes / 4 + 1,
                               (std::size_t{4} << 20) / 4, (std::size_t{67} << 20) / 4 + 3};
  for (const std::size_t count : sizes) {
    for (const bool backwards : {false, true}) {
      SCOPED_TRACE(testing::Message() << count << " words, " << (backwards ? "back" : "front"));
      Words words(count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = backwards ? count - 1 - i : i;
        words[at] = Pattern(at);
      }
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < count; ++i) wrong += words[i] != Pattern(i);
      EXPECT_EQ(wrong, 0u);
    }
  }
}

TEST(LargeBuffers, BuffersFreedAtOnceAndMadeAgainAreUsable) {
  for (int round = 0; round < 40; ++round) {
    Words words((std::size_t{32} << 20) / 4);
    words[round] = Pattern(round);
    words.back() = Pattern(words.size());
    EXPECT_EQ(words[round], Pattern(round));
    EXPECT_EQ(words.back(), Pattern(words.size()));
  }
}

// A buffer comes zeroed; the whole pages of a range given back read zero again where the
// system takes them (POSIX), and everything outside them keeps what was written.
TEST(LargeBuffers, ComeZeroedAndGiveBackOnlyWholePagesInside) {
  constexpr std::size_t kBytes = std::size_t{9} << 20;
  auto* const data = static_cast<char*>(AllocateLargeBuffer(kBytes));
  std::size_t nonZero = 0;
  for (std::size_t i = 0; i < kBytes; i += 4096) nonZero += data[i] != 0 || data[i + 4095] != 0;
  EXPECT_EQ(nonZero, 0u);
  std::memset(data, 0x5A, kBytes);
  char* const from = data + 1000;
  char* const to = data + (std::size_t{7} << 20) + 1000;
  char* const end = ReleaseLargeBufferPages(from, to);
  EXPECT_GE(end, from);
  EXPECT_LE(end, to);
  std::size_t lost = 0;
  for (char* at = data; at < data + kBytes; ++at) lost += (at < from || at >= to) && *at != 0x5A;
  EXPECT_EQ(lost, 0u) << "bytes outside the range changed";
#ifndef _WIN32
  ASSERT_GT(end, from) << "the range holds whole large pages";
  std::size_t kept = 0;
  for (char* at = end - 4096; at < end; ++at) kept += *at != 0;
  EXPECT_EQ(kept, 0u) << "bytes given back still read as they were";
  EXPECT_EQ(*end, 0x5A) << "the page after the last one given back was given back too";
#endif
  // Going on from where the last call ended gives back the rest, up to the next page.
  EXPECT_GE(ReleaseLargeBufferPages(end, data + kBytes), end);
  FreeLargeBuffer(data);
}

TEST(LargeBuffers, RastersAreBlackUnlessMadeToBeOverwritten) {
  const Raster black = MakeRaster(1500, 1000);
  std::size_t notBlack = 0;
  for (const std::uint32_t pixel : black.pixels) notBlack += pixel != 0xFF000000u;
  EXPECT_EQ(notBlack, 0u);

  const Raster unset = MakeRasterToOverwrite(1500, 1000);
  EXPECT_EQ(unset.width, 1500);
  EXPECT_EQ(unset.height, 1000);
  EXPECT_EQ(unset.pixels.size(), 1500u * 1000u);
  EXPECT_THROW(MakeRasterToOverwrite(0, 10), EInvalidGraphic);
  EXPECT_THROW(MakeRasterToOverwrite(1 << 14, 1 << 13), EPictureTooLarge);
}

#ifndef _WIN32
// A child process starts another program at most; it gets none of the large buffers, so the
// parent's writes to them while the child lives copy nothing.
TEST(LargeBuffers, ChildProcessesGetNoLargeBuffers) {
  Words large((std::size_t{8} << 20) / 4);
  large[0] = Pattern(0);
  const std::vector<std::uint32_t> small(1000, Pattern(1));
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // msync fails with ENOMEM on memory that is not mapped.
    const bool largeMapped = ::msync(large.data(), 4096, MS_ASYNC) == 0;
    const auto page = reinterpret_cast<std::uintptr_t>(small.data()) & ~std::uintptr_t{4095};
    const bool smallMapped = ::msync(reinterpret_cast<void*>(page), 4096, MS_ASYNC) == 0;
    ::_exit(!largeMapped && smallMapped ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child saw the large buffer, or not its other memory";
  EXPECT_EQ(large[0], Pattern(0));
}
#endif

}  // namespace
}  // namespace forms
