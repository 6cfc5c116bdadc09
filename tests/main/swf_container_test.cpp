#include "main/swf_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/huge_pages.h"
#include "main/body_storage_gate.h"
#include "platform/files.h"
#include "support/swf_builder.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using test::BitWriter;
using test::Bytes;

// The literal's bytes, embedded zeros included, without its terminator.
template <size_t N>
Bytes text_bytes(const char (&s)[N]) {
  return Bytes(s, s + N - 1);
}

// The opened body as plain bytes, for comparison.
Bytes body_of(std::span<const uint8_t> file) {
  const SwfBody body = std::get<SwfBody>(open_swf_container(file));
  return Bytes(body.begin(), body.end());
}

std::string error_of(const std::variant<SwfBody, LoadError>& result) {
  if (const auto* e = std::get_if<LoadError>(&result)) return e->message;
  return "(body)";
}

// Body storage of more than `bytes` cannot be had while it lives; every request is logged.
struct BodyStorageLimit {
  static inline size_t limit = SIZE_MAX;
  static inline std::vector<size_t> requests;

  explicit BodyStorageLimit(size_t bytes) {
    limit = bytes;
    requests.clear();
    set_body_storage_gate(&admit);
  }
  ~BodyStorageLimit() { set_body_storage_gate(nullptr); }
  BodyStorageLimit(const BodyStorageLimit&) = delete;
  BodyStorageLimit& operator=(const BodyStorageLimit&) = delete;

  static bool admit(size_t bytes) {
    requests.push_back(bytes);
    return bytes <= limit;
  }
};

TEST(SwfContainer, SignaturesAndSizes) {
  Bytes cws_truncated_stream = test::cws(test::header_body(100, 100));
  cws_truncated_stream.resize(cws_truncated_stream.size() - 3);
  Bytes cws_corrupt = test::cws(test::header_body(100, 100));
  cws_corrupt[8] ^= 0xFF;  // the zlib header byte
  struct Case {
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {{}, "not a SWF file"},
      {text_bytes("FW"), "not a SWF file"},
      {text_bytes("fws\x0a\x10\0\0\0"), "not a SWF file"},
      {text_bytes("ZWS\x0d\x10\0\0\0\0\0\0\0\0\0\0\0"), "not a SWF file"},
      {text_bytes("FWS"), "truncated SWF"},
      {text_bytes("FWS\x0a\x10\0\0"), "truncated SWF"},  // 7 bytes
      {text_bytes("CWS\x0a\x10\0\0"), "truncated SWF"},
      {text_bytes("CWS\x0a\x10\0\0\0"), "unreadable SWF (zlib)"},  // 8 bytes: no stream at all
      {cws_truncated_stream, "unreadable SWF (zlib)"},
      {cws_corrupt, "unreadable SWF (zlib)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(open_swf_container(c.file)), c.error)
        << std::string(c.file.begin(), c.file.end());
  }
}

// Bit reads near the end of the last tag load a whole word: the body's storage holds zero
// padding past its end, whichever way it was opened and whatever the length field claims.
TEST(SwfContainer, BodiesCarryZeroPaddingInTheirStorage) {
  Bytes big(100'000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i * 7919) >> 5);
  std::vector<Bytes> files = {test::fws(big), test::cws(big), test::fws({}), test::cws({7})};
  for (const uint32_t length : {0u, 9u, 100'008u, 0xFFFF'FFFFu}) {
    files.push_back(test::with_length_field(test::cws(big), length));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const auto body = std::get<SwfBody>(open_swf_container(files[i]));
    ASSERT_GE(body.capacity(), body.size() + SWF_BODY_PADDING) << "file " << i;
    for (uint64_t k = 0; k < SWF_BODY_PADDING; ++k) {
      EXPECT_EQ(body.data()[body.size() + k], 0u) << "file " << i << " byte " << k;
    }
  }
}

TEST(SwfContainer, BodiesAfterTheEightByteHeader) {
  // The version byte and the length field are not checked, whatever they hold.
  const Bytes body = {1, 2, 3, 4, 5, 0xFF};
  Bytes plain = test::fws(body);
  plain[4] = 0xEE;
  EXPECT_EQ(body_of(plain), body);
  EXPECT_EQ(body_of(test::cws(body, 99)), body);
  EXPECT_TRUE(body_of(text_bytes("FWS\x0a\x10\0\0\0")).empty());

  // Large enough to need several rounds of output growth.
  Bytes big(3'000'000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>((i * 7919) >> 5);
  EXPECT_EQ(body_of(test::cws(big)), big);

  // The output is sized from the length field, but a field that lies either way still gives
  // the whole body and nothing more.
  const Bytes packed = test::cws(big);
  for (const uint32_t length : {0u, 9u, 1'000'000u, 3'000'008u, 3'000'009u, 0xFFFF'FFFFu}) {
    EXPECT_EQ(body_of(test::with_length_field(packed, length)), big) << length;
  }
}

// A stated size that cannot be reserved is no reason to fail: the body is inflated into storage
// that grows with the stream. Only a body whose storage cannot be had at all ends the load, with
// its own message. Storage refused once is not asked for again, in that size or a larger one.
TEST(SwfContainer, StorageThatCannotBeHadFallsBackOrEndsTheLoad) {
  const size_t limit = size_t{1} << 20;
  const Bytes noise = test::incompressible(64 << 10);  // its stream could inflate to 67 MB
  const Bytes zeros(4 * limit, 0);
  const Bytes big_noise = test::incompressible(2 * limit);
  const Bytes packed_noise = test::cws(noise);
  const Bytes packed_zeros = test::cws(zeros);
  // A stated size past the limit that its stream is longer than: where storage for the stream's
  // size would start, the stated size has just been refused.
  const Bytes big_noise_understated =
      test::with_length_field(test::cws(big_noise), 3 * limit / 2 + 8);
  struct Case {
    const char* name;
    Bytes file;
    const Bytes& body;
    bool fits;     // else the memory message
    bool refusal;  // some storage is refused on the way
  };
  const std::string no_memory = "not enough memory to open the SWF";
  const Case cases[] = {
      {"stated 4 GiB", test::with_length_field(packed_noise, 0xFFFF'FFFF), noise, true, true},
      {"stated just past the limit", test::with_length_field(packed_noise, limit + 9), noise, true,
       true},
      {"stated right", packed_noise, noise, true, false},
      {"understated", test::with_length_field(packed_noise, 9), noise, true, false},
      {"plain", test::fws(noise), noise, true, false},
      {"too large, stated 4 GiB", test::with_length_field(packed_zeros, 0xFFFF'FFFF), zeros, false,
       true},
      {"too large, stated right", packed_zeros, zeros, false, true},
      {"too large, understated", test::with_length_field(packed_zeros, 9), zeros, false, true},
      {"too large, plain", test::fws(zeros), zeros, false, true},
      {"too large, stated below its stream", big_noise_understated, big_noise, false, true},
  };
  {
    const BodyStorageLimit limited(limit);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      BodyStorageLimit::requests.clear();
      const auto result = open_swf_container(c.file);
      const std::vector<size_t> requests = BodyStorageLimit::requests;
      std::optional<size_t> least_refused;
      for (const size_t bytes : requests) {
        if (least_refused) {
          EXPECT_LT(bytes, *least_refused) << "asked again after a refusal";
        }
        if (bytes > limit) least_refused = std::min(bytes, least_refused.value_or(SIZE_MAX));
      }
      EXPECT_EQ(least_refused.has_value(), c.refusal);
      if (!c.fits) {
        EXPECT_EQ(error_of(result), no_memory);
        continue;
      }
      const auto* body_or_not = std::get_if<SwfBody>(&result);
      if (body_or_not == nullptr) {
        ADD_FAILURE() << error_of(result);
        continue;
      }
      const SwfBody& body = *body_or_not;
      EXPECT_EQ(Bytes(body.begin(), body.end()), c.body);
      ASSERT_GE(body.capacity(), body.size() + SWF_BODY_PADDING);
      const uint8_t* end = body.data() + body.size();
      EXPECT_TRUE(std::all_of(end, end + SWF_BODY_PADDING, [](uint8_t b) { return b == 0; }));
    }
  }
  // The same files open once the memory is there: the message was the memory's, not the stream's.
  for (const auto& c : cases) {
    if (!c.fits) {
      EXPECT_EQ(body_of(c.file), c.body) << c.name;
    }
  }
}

// A fresh body of many MB is faulted in a huge page at a time, however it was opened.
TEST(SwfContainer, LargeBodiesStartOnAHugePage) {
  const Bytes big = test::incompressible(3'000'000);
  const Bytes packed = test::cws(big);
  const Bytes files[] = {test::fws(big), packed, test::with_length_field(packed, 9)};
  for (const auto& file : files) {
    const auto body = std::get<SwfBody>(open_swf_container(file));
    ASSERT_EQ(body.size(), big.size());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(body.data()) % HUGE_PAGE, 0u);
  }
  void* storage = allocate_body_storage(HUGE_PAGE);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(storage) % HUGE_PAGE, 0u);
  std::free(storage);
}

using ByteAllocator = UninitializedAllocator<uint8_t>;
// An allocator of its own: nothing inherited may allocate with operator new what it frees.
static_assert(!std::is_base_of_v<std::allocator<uint8_t>, ByteAllocator>);
static_assert(std::allocator_traits<ByteAllocator>::is_always_equal::value);
static_assert(std::is_same_v<std::allocator_traits<ByteAllocator>::rebind_alloc<uint32_t>,
                             UninitializedAllocator<uint32_t>>);

TEST(UninitializedAllocator, GrowsWithoutZeroingAndFillsWhenAsked) {
  SwfBody body;
  body.reserve(64);
  body.assign(48, 0xAB);
  body.resize(0);
  body.resize(32);  // within the capacity: what was there stays
  EXPECT_EQ(std::count(body.begin(), body.end(), 0xAB), 32);
  body.resize(64, 7);
  EXPECT_EQ(std::count(body.begin() + 32, body.end(), 7), 32);

  // Any two compare equal, whatever their element type, so storage moves between vectors.
  EXPECT_TRUE(ByteAllocator{} == UninitializedAllocator<uint32_t>{});
  EXPECT_FALSE(ByteAllocator{} != ByteAllocator{});
  const uint8_t* storage = body.data();
  SwfBody moved;
  moved = std::move(body);
  EXPECT_EQ(moved.data(), storage);

  // A count whose bytes overflow size_t is refused, not wrapped to a small block.
  UninitializedAllocator<uint32_t> words;
  EXPECT_THROW(static_cast<void>(words.allocate(SIZE_MAX / 4 + 1)), std::bad_alloc);
  uint32_t* few = words.allocate(3);
  few[2] = 5;
  words.deallocate(few, 3);
}

TEST(SwfHeader, RectRateAndTagOffset) {
  struct Case {
    Bytes body;
    std::optional<SwfHeader> expected;  // nothing: "unreadable SWF header"
  };
  // RECT with 12-bit fields: xmin -200, xmax 1000, ymin 100, ymax 700 twips = 7 bytes.
  const Bytes rect =
      BitWriter{}.ub(5, 12).sb(12, -200).sb(12, 1000).sb(12, 100).sb(12, 700).finish();
  ASSERT_EQ(rect.size(), 7u);
  auto with = [&](Bytes tail) { return test::concat({rect, tail}); };
  const Case cases[] = {
      {with({0x00, 0x18, 1, 0}), SwfHeader{60, 30, 24.0f, 11}},
      {with({0x00, 0x1E, 1, 0, 0xAA}), SwfHeader{60, 30, 30.0f, 11}},
      {with({0x80, 0x01, 1, 0}), SwfHeader{60, 30, 1.5f, 11}},
      {with({0x00, 0x80, 1, 0}), SwfHeader{60, 30, -128.0f, 11}},
      {with({0x00, 0x18, 1}), std::nullopt},  // the frame count cut short
      {{}, std::nullopt},
      {{0xFF}, std::nullopt},                       // RECT fields run past the end
      {{0x00, 0, 0, 0, 0}, SwfHeader{0, 0, 0, 5}},  // zero-width RECT in one byte
  };
  for (const auto& c : cases) {
    const auto result = read_swf_header(c.body);
    if (!c.expected) {
      ASSERT_TRUE(std::holds_alternative<LoadError>(result));
      EXPECT_EQ(std::get<LoadError>(result).message, "unreadable SWF header");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<SwfHeader>(result));
    const auto& h = std::get<SwfHeader>(result);
    EXPECT_EQ(h.width, c.expected->width);
    EXPECT_EQ(h.height, c.expected->height);
    EXPECT_EQ(h.frame_rate, c.expected->frame_rate);
    EXPECT_EQ(h.tag_offset, c.expected->tag_offset);
  }
}

// A second source: a movie written by an outside encoder.
TEST(SwfHeader, ReadsAMovieWrittenByFfmpeg) {
  test::TempDir dir;
  const auto out = dir.path / "out.swf";
  const std::string command =
      "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=64x48:rate=12 -frames:v 3 -c:v mjpeg "
      "-f swf '" +
      out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto file = read_file(out);
  ASSERT_TRUE(file);
  const auto body = open_swf_container(*file);
  ASSERT_TRUE(std::holds_alternative<SwfBody>(body));
  const auto header = read_swf_header(std::get<SwfBody>(body));
  ASSERT_TRUE(std::holds_alternative<SwfHeader>(header));
  EXPECT_EQ(std::get<SwfHeader>(header).width, 64.0f);
  EXPECT_EQ(std::get<SwfHeader>(header).height, 48.0f);
  EXPECT_EQ(std::get<SwfHeader>(header).frame_rate, 12.0f);
}

}  // namespace
}  // namespace velmora
