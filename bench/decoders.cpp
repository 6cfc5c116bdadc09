// Decoding speed of the ADPCM, Nellymoser and MP3 decoders on a minute of sound each, the
// Nellymoser one beside libavcodec's on the same blocks and the MP3 one beside a plain libmpg123
// loop over the same frames. The "x_realtime" counter is seconds of sound decoded per second of
// CPU time.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/adpcm.h"
#include "audio/decode.h"
#include "audio/nellymoser.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "swf/character.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace {

constexpr double SECONDS = 60.0;

// Any bit pattern is a valid ADPCM stream; the first two bits choose the code size.
std::vector<uint8_t> random_adpcm(unsigned code_bits, unsigned channels, unsigned rate) {
  const size_t frames = static_cast<size_t>(SECONDS * rate);
  const size_t packets = (frames + 4095) / 4096;
  const size_t bits = 2 + packets * channels * (22 + size_t{4095} * code_bits);
  std::vector<uint8_t> data((bits + 7) / 8);
  uint32_t x = 0x2545F491u;
  for (uint8_t& b : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  data[0] = static_cast<uint8_t>((data[0] & 0x3F) | ((code_bits - 2) << 6));
  return data;
}

void adpcm_minute(benchmark::State& state, unsigned channels, unsigned rate) {
  const std::vector<uint8_t> data = random_adpcm(4, channels, rate);
  for (auto _ : state) {
    auto samples = velmora::decode_adpcm(data, channels == 2);
    benchmark::DoNotOptimize(samples);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(SECONDS, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_AdpcmMinuteMono22k(benchmark::State& state) {
  adpcm_minute(state, 1, 22050);
}
void BM_AdpcmMinuteStereo44k(benchmark::State& state) {
  adpcm_minute(state, 2, 44100);
}
BENCHMARK(BM_AdpcmMinuteMono22k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdpcmMinuteStereo44k)->Unit(benchmark::kMillisecond);

// A real tone encoded by ffmpeg, its blocks repeated to one minute at 22.05 kHz.
std::vector<uint8_t> nellymoser_minute() {
  std::ifstream file(VELMORA_TEST_DATA_DIR "/audio/nelly_tone.bin", std::ios::binary);
  const std::vector<uint8_t> tone{std::istreambuf_iterator<char>(file), {}};
  const size_t tone_blocks = tone.size() / 64;
  std::vector<uint8_t> data;
  if (tone_blocks == 0) return data;
  const size_t blocks = static_cast<size_t>(SECONDS * 22050 / 256);
  for (size_t b = 0; b < blocks; ++b) {
    const auto first = tone.begin() + static_cast<std::ptrdiff_t>((b % tone_blocks) * 64);
    data.insert(data.end(), first, first + 64);
  }
  return data;
}

void nellymoser_counters(benchmark::State& state, const std::vector<uint8_t>& data) {
  const double seconds = static_cast<double>(data.size() / 64) * 256 / 22050;
  state.counters["x_realtime"] =
      benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_NellymoserMinute22k(benchmark::State& state) {
  const std::vector<uint8_t> data = nellymoser_minute();
  if (data.empty()) {
    state.SkipWithError("missing tests/data/audio/nelly_tone.bin");
    return;
  }
  for (auto _ : state) {
    auto samples = velmora::decode_nellymoser(data);
    benchmark::DoNotOptimize(samples);
  }
  nellymoser_counters(state, data);
}
BENCHMARK(BM_NellymoserMinute22k)->Unit(benchmark::kMillisecond);

// The same minute through libavcodec's decoder, for a side-by-side figure from one run. The
// packets hold 16 blocks each, as a container would carry them, and are built before timing
// as reference-counted buffers so that sending one copies nothing. Only decoding is timed: the
// decoder writes 32-bit float samples, our own output format, into frames it reuses.
void BM_NellymoserMinute22kLibavcodec(benchmark::State& state) {
  constexpr size_t PACKET_BYTES = 16 * 64;
  const std::vector<uint8_t> data = nellymoser_minute();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_NELLYMOSER);
  if (data.empty() || codec == nullptr) {
    state.SkipWithError("missing nelly_tone.bin or libavcodec's Nellymoser decoder");
    return;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->sample_rate = 22050;
  av_channel_layout_default(&context->ch_layout, 1);
  AVFrame* frame = av_frame_alloc();
  std::vector<AVPacket*> packets;
  for (size_t at = 0; at < data.size(); at += PACKET_BYTES) {
    const size_t size = std::min(PACKET_BYTES, data.size() - at);
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, static_cast<int>(size));
    std::memcpy(packet->data, data.data() + at, size);
    packets.push_back(packet);
  }
  if (avcodec_open2(context, codec, nullptr) < 0) {
    state.SkipWithError("libavcodec would not open its Nellymoser decoder");
  } else {
    for (auto _ : state) {
      int64_t samples = 0;
      for (AVPacket* packet : packets) {
        if (avcodec_send_packet(context, packet) < 0) {
          state.SkipWithError("libavcodec refused a packet");
          break;
        }
        while (avcodec_receive_frame(context, frame) == 0) {
          benchmark::DoNotOptimize(frame->data[0]);
          samples += frame->nb_samples;
          av_frame_unref(frame);
        }
      }
      if (samples != static_cast<int64_t>(data.size() / 64 * 256)) {
        state.SkipWithError("libavcodec decoded a different number of samples");
        break;
      }
      avcodec_flush_buffers(context);
    }
    if (context->sample_fmt != AV_SAMPLE_FMT_FLT) {
      state.SkipWithError("libavcodec gave a sample format other than 32-bit float");
    }
    nellymoser_counters(state, data);
  }
  for (AVPacket*& packet : packets) av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
}
BENCHMARK(BM_NellymoserMinute22kLibavcodec)->Unit(benchmark::kMillisecond);

// A minute of tones encoded by ffmpeg's MP3 encoder, as the game's sounds are: mono 22.05 kHz
// at 32 kbit/s, or stereo 44.1 kHz at 128 kbit/s with a different tone on each side. Empty when
// ffmpeg cannot make it.
std::vector<uint8_t> mp3_minute(bool stereo) {
  static velmora::test::TempDir dir;
  const auto path = dir.path / (stereo ? "stereo.mp3" : "mono.mp3");
  const std::string command =
      std::string("ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc=") +
      (stereo ? "0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100" : "0.5*sin(2*PI*440*t):s=22050") +
      ":d=60\" -ac " + (stereo ? "2" : "1") + " -c:a libmp3lame -b:a " + (stereo ? "128k" : "32k") +
      " -write_xing 0 -id3v2_version 0 -map_metadata -1 -f mp3 '" + path.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  auto bytes = velmora::read_file(path);
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

// The Sound character the game would hold: the seek field, then the frames; the header counts
// the minute's frames, so the decoder's own delay and padding are cut.
velmora::Sound mp3_sound(bool stereo) {
  velmora::Sound sound;
  sound.format = velmora::SoundFormat::Mp3;
  sound.format_code = 2;
  sound.is_16bit = true;
  sound.stereo = stereo;
  sound.sample_rate = stereo ? 44100 : 22050;
  sound.sample_count = static_cast<uint32_t>(SECONDS * sound.sample_rate);
  const std::vector<uint8_t> frames = mp3_minute(stereo);
  if (frames.empty()) return sound;
  sound.data.assign(2, 0);
  sound.data.insert(sound.data.end(), frames.begin(), frames.end());
  return sound;
}

const velmora::Sound& mp3_sound_cached(bool stereo) {
  static const velmora::Sound sounds[2] = {mp3_sound(false), mp3_sound(true)};
  return sounds[stereo ? 1 : 0];
}

void mp3_counters(benchmark::State& state, const velmora::Sound& sound) {
  state.counters["x_realtime"] =
      benchmark::Counter(SECONDS, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sound.data.size()));
}

// The program's path: the decoded-sound step that starting a sound takes.
void mp3_minute_program(benchmark::State& state, bool stereo) {
  const velmora::Sound& sound = mp3_sound_cached(stereo);
  if (sound.data.empty()) {
    state.SkipWithError("ffmpeg could not encode the MP3 minute");
    return;
  }
  for (auto _ : state) {
    auto decoded = velmora::decode_sound(sound);
    if (!decoded) {
      state.SkipWithError("decode_sound failed");
      break;
    }
    benchmark::DoNotOptimize(decoded->samples.data());
  }
  mp3_counters(state, sound);
}

// The same frames through libmpg123 alone: a float decoder fed the whole stream, its frames
// copied into one vector reserved for the header's count, as far as that count.
void mp3_minute_libmpg123(benchmark::State& state, bool stereo) {
  const velmora::Sound& sound = mp3_sound_cached(stereo);
  if (sound.data.empty()) {
    state.SkipWithError("ffmpeg could not encode the MP3 minute");
    return;
  }
  const size_t wanted = size_t{sound.sample_count} * (stereo ? 2 : 1);
  for (auto _ : state) {
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i) {
      mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    mpg123_open_feed(handle);
    mpg123_feed(handle, sound.data.data() + 2, sound.data.size() - 2);
    std::vector<float> samples;
    samples.reserve(wanted);
    while (samples.size() < wanted) {
      off_t frame_number = 0;
      unsigned char* audio = nullptr;
      size_t bytes = 0;
      const int result = mpg123_decode_frame(handle, &frame_number, &audio, &bytes);
      if (result == MPG123_NEW_FORMAT) continue;
      if (result != MPG123_OK) break;
      const size_t count = std::min(bytes / sizeof(float), wanted - samples.size());
      const auto* decoded = reinterpret_cast<const float*>(audio);
      samples.insert(samples.end(), decoded, decoded + count);
    }
    mpg123_delete(handle);
    if (samples.size() != wanted) {
      state.SkipWithError("libmpg123 decoded fewer samples than the header counts");
      break;
    }
    benchmark::DoNotOptimize(samples.data());
  }
  mp3_counters(state, sound);
}

void BM_Mp3MinuteMono22k(benchmark::State& state) {
  mp3_minute_program(state, false);
}
void BM_Mp3MinuteMono22kLibmpg123(benchmark::State& state) {
  mp3_minute_libmpg123(state, false);
}
void BM_Mp3MinuteStereo44k(benchmark::State& state) {
  mp3_minute_program(state, true);
}
void BM_Mp3MinuteStereo44kLibmpg123(benchmark::State& state) {
  mp3_minute_libmpg123(state, true);
}
BENCHMARK(BM_Mp3MinuteMono22k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3MinuteMono22kLibmpg123)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3MinuteStereo44k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3MinuteStereo44kLibmpg123)->Unit(benchmark::kMillisecond);

}  // namespace
