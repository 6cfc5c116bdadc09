#include "main/swf_container.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "base/huge_pages.h"
#include "main/body_storage_gate.h"
#include "swf/inflate.h"
#include "swf/reader.h"

namespace velmora {
namespace {

// An SWF's length field is 32 bits, so no genuine body is larger; this bounds what a
// hostile stream can make us allocate.
constexpr uint64_t MAX_INFLATED_BODY = std::numeric_limits<uint32_t>::max();

// Zeroes SWF_BODY_PADDING bytes past the end, in storage the vector already holds.
void pad_body(SwfBody& body) {
  const size_t size = body.size();
  body.resize(size + SWF_BODY_PADDING);  // within the capacity: nothing moves
  std::fill(body.begin() + static_cast<std::ptrdiff_t>(size), body.end(), uint8_t{0});
  body.resize(size);
}

// Whether the body could reserve `bytes`; when it could not, it is as it was.
bool try_reserve(SwfBody& body, size_t bytes) {
  try {
    body.reserve(bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Why inflate_stated gave no body.
enum class StatedMiss { CANNOT_RESERVE, STREAM_MISFITS };

// The body inflated in one call into the size the header states (within what the input can
// give); else why not: that size cannot be reserved, or the stream does not fit it or is
// refused. The buffer is gone by then.
std::variant<SwfBody, StatedMiss> inflate_stated(std::span<const uint8_t> input,
                                                 uint64_t expected) {
  const auto size =
      static_cast<size_t>(std::min({expected, max_inflated_size(input.size()), MAX_INFLATED_BODY}));
  SwfBody out;
  if (!try_reserve(out, size + SWF_BODY_PADDING)) return StatedMiss::CANNOT_RESERVE;
  out.resize(size);
  const auto produced = inflate_whole(input, out);
  if (!produced) return StatedMiss::STREAM_MISFITS;
  out.resize(*produced);  // a header that overstated the size: the capacity stays as reserved
  pad_body(out);
  return out;
}

// Ends the stream whichever way inflate_all leaves, a failed allocation included.
struct InflateStream {
  z_stream z{};
  bool started = false;
  ~InflateStream() {
    if (started) inflateEnd(&z);
  }
};

const char* const UNREADABLE = "unreadable SWF (zlib)";

// zlib's stream inflate, for a header that understates the body, a stream libdeflate refuses, or
// a stated size that cannot be reserved (`stated_refused`: inflate_stated has just failed to).
// The output is sized for the stated size at once, within what the input can give, and written
// only by zlib; a stated size proves nothing before the stream does, so when it cannot be
// reserved the output starts at the input's size. A start no smaller than a size just refused is
// not asked for again: the memory is not there. The output grows by doubling when it is too
// small; growth that cannot be had throws bad_alloc.
std::variant<SwfBody, LoadError> inflate_all(std::span<const uint8_t> input, uint64_t expected,
                                             bool stated_refused) {
  InflateStream stream;
  const int init = inflateInit(&stream.z);
  if (init == Z_MEM_ERROR) return LoadError{NO_MEMORY_ERROR};
  if (init != Z_OK) return LoadError{UNREADABLE};
  stream.started = true;
  SwfBody out;
  const uint64_t possible = max_inflated_size(input.size());
  const auto initial = static_cast<size_t>(
      std::clamp<uint64_t>(std::min(expected, possible), 4096, MAX_INFLATED_BODY));
  size_t size = initial;
  if (stated_refused || !try_reserve(out, size + SWF_BODY_PADDING)) {
    // Only a start below what was refused (the stated size, or the initial one, never smaller)
    // is worth asking for.
    size = std::min(initial, std::max<size_t>(input.size(), 4096));
    if (size == initial) return LoadError{NO_MEMORY_ERROR};
    out.reserve(size + SWF_BODY_PADDING);
  }
  out.resize(size);
  size_t in_used = 0;
  size_t out_used = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    if (out_used == out.size()) {
      if (out.size() >= MAX_INFLATED_BODY) break;
      const auto grown =
          static_cast<size_t>(std::min<uint64_t>(uint64_t{out.size()} * 2, MAX_INFLATED_BODY));
      out.reserve(grown + SWF_BODY_PADDING);
      out.resize(grown);
    }
    // zlib counts in 32-bit units; feed it slices.
    const size_t in_chunk = std::min<size_t>(input.size() - in_used, 1u << 30);
    const size_t out_chunk = std::min<size_t>(out.size() - out_used, 1u << 30);
    stream.z.next_in = const_cast<Bytef*>(input.data() + in_used);
    stream.z.avail_in = static_cast<uInt>(in_chunk);
    stream.z.next_out = out.data() + out_used;
    stream.z.avail_out = static_cast<uInt>(out_chunk);
    status = inflate(&stream.z, Z_NO_FLUSH);
    in_used += in_chunk - stream.z.avail_in;
    out_used += out_chunk - stream.z.avail_out;
    // No progress possible: the input ended inside the stream.
    if (status == Z_BUF_ERROR ||
        (status == Z_OK && in_used == input.size() && stream.z.avail_out != 0)) {
      break;
    }
  }
  if (status == Z_MEM_ERROR) return LoadError{NO_MEMORY_ERROR};
  if (status != Z_STREAM_END) return LoadError{UNREADABLE};
  out.resize(out_used);
  pad_body(out);
  return out;
}

// The body after the 8-byte header; a failed allocation escapes as bad_alloc.
std::variant<SwfBody, LoadError> open_body(std::span<const uint8_t> file, bool compressed) {
  const auto rest = file.subspan(8);
  if (!compressed) {
    SwfBody body;
    body.reserve(rest.size() + SWF_BODY_PADDING);
    body.assign(rest.begin(), rest.end());
    pad_body(body);
    return body;
  }
  // The length field counts the whole file, the 8 bytes before the body included.
  const uint64_t length = uint64_t{file[4]} | (uint64_t{file[5]} << 8) | (uint64_t{file[6]} << 16) |
                          (uint64_t{file[7]} << 24);
  const uint64_t expected = length > 8 ? length - 8 : 0;
  auto stated = inflate_stated(rest, expected);
  if (auto* body = std::get_if<SwfBody>(&stated)) return std::move(*body);
  return inflate_all(rest, expected, std::get<StatedMiss>(stated) == StatedMiss::CANNOT_RESERVE);
}

std::atomic<BodyStorageGate> body_storage_gate{nullptr};

}  // namespace

void* allocate_body_storage(size_t bytes) {
  if (const BodyStorageGate gate = body_storage_gate.load(std::memory_order_relaxed);
      gate != nullptr && !gate(bytes)) {
    throw std::bad_alloc();
  }
  if (bytes >= HUGE_PAGE) return allocate_huge_pages(bytes);
  void* storage = std::malloc(std::max<size_t>(bytes, 1));
  if (storage == nullptr) throw std::bad_alloc();
  return storage;
}

void set_body_storage_gate(BodyStorageGate gate) {
  body_storage_gate.store(gate, std::memory_order_relaxed);
}

std::variant<SwfBody, LoadError> open_swf_container(std::span<const uint8_t> file) {
  const bool compressed = file.size() >= 3 && std::memcmp(file.data(), "CWS", 3) == 0;
  const bool plain = file.size() >= 3 && std::memcmp(file.data(), "FWS", 3) == 0;
  if (!compressed && !plain) return LoadError{"not a SWF file"};
  if (file.size() < 8) return LoadError{"truncated SWF"};
  try {
    return open_body(file, compressed);
  } catch (const std::bad_alloc&) {
    return LoadError{NO_MEMORY_ERROR};
  }
}

std::variant<SwfHeader, LoadError> read_swf_header(std::span<const uint8_t> body) {
  SwfReader reader(body);
  const auto frame = read_rect(reader);
  if (!frame || reader.remaining() < 4) return unreadable_header_error();
  const auto rate = static_cast<int16_t>(reader.u16());
  SwfHeader header;
  header.frame_rate = static_cast<float>(rate) * (1.0f / 256.0f);
  header.tag_offset = reader.pos() + 2;  // the frame count is not needed
  header.width = frame->xmax - frame->xmin;
  header.height = frame->ymax - frame->ymin;
  return header;
}

}  // namespace velmora
