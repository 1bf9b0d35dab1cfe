// MPEG-2 program stream and MPEG-1 system stream writing (ISO/IEC 13818-1, 11172-1; pure
// core): pack headers with the system clock reference, a system header, PES packets with
// presentation time stamps, carrying one MPEG video stream (stream id 0xE0) and either MPEG
// audio (stream id 0xC0) or, in a program stream, linear PCM audio in private stream 1
// (sub-stream 0xA0, the DVD layout: 16-bit big-endian samples behind a three-byte LPCM header).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpeg {

constexpr uint8_t kPackStartCode = 0xBA;
constexpr uint8_t kSystemHeaderCode = 0xBB;
constexpr uint8_t kProgramEndCode = 0xB9;
constexpr uint8_t kVideoStreamId = 0xE0;
constexpr uint8_t kAudioStreamId = 0xC0;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kLpcmSubstream = 0xA0;

// 90 kHz clock of time stamps, 27 MHz of the system clock reference.
constexpr int64_t kClock90k = 90000;
// Presentation lags the system clock by this much, so every packet arrives before it is due.
constexpr int64_t kPresentationDelay90k = 45000;
// program_mux_rate in units of 50 bytes/s: 50 MB/s, above anything the encoder produces.
constexpr uint32_t kMuxRate = 1000000;

// Rounded to the nearest tick, so that frame times of whole 100-ns units land on the grid.
inline int64_t To90k(int64_t time_100ns) { return time_100ns < 0 ? 0 : (time_100ns * 9 + 500) / 1000; }

// The LPCM header's sampling frequency index: 0 48000, 1 96000, 2 44100, 3 32000; -1 otherwise.
int LpcmRateIndex(int sample_rate);

// A pack header with scr in 27 MHz units: the MPEG-2 form (14 bytes, no stuffing) or the
// MPEG-1 form (12 bytes, the clock in 90 kHz units).
void WritePackHeader(uint64_t scr27, uint32_t mux_rate, std::vector<uint8_t>* out, bool mpeg1 = false);
// The program end code 00 00 01 B9.
void WriteProgramEnd(std::vector<uint8_t>* out);
// Reads the SCR of an MPEG-2 or MPEG-1 pack header in 27 MHz units; false when it is not one.
bool ReadPackScr(const uint8_t* pack, size_t size, uint64_t* scr27);

// Five-byte PTS/DTS field with the four-bit prefix (2 for PTS only).
void PutTimeStamp(uint8_t prefix, uint64_t ts90, uint8_t* field);
uint64_t GetTimeStamp(const uint8_t* field);

struct AudioFormat {
  int sample_rate = 0;
  int channels = 0;   // 1..8, 16-bit samples (LPCM)
  bool mpeg = false;  // MPEG audio frames instead of LPCM
};

// Builds the packs of a program stream from access units as they arrive. Each pack holds one
// PES packet and is at most kPackSize bytes. The first pack also carries the system header.
class ProgramStreamMuxer {
 public:
  static constexpr size_t kPackSize = 2048;

  // The streams the system header announces; an MPEG-1 system stream (MPEG audio only) or an
  // MPEG-2 program stream.
  void Reset(bool video, const AudioFormat* audio, bool mpeg1_system = false);
  // One coded video picture starting at time (100-ns units of stream time).
  void AddVideo(const uint8_t* data, size_t size, int64_t time_100ns, std::vector<uint8_t>* out);
  // LPCM: big-endian 16-bit samples, whole sample frames, the first one at time. MPEG audio:
  // whole frames, the first starting at time.
  void AddAudio(const uint8_t* data, size_t size, int64_t time_100ns, std::vector<uint8_t>* out);
  // The system clock reference of the next pack, 27 MHz.
  uint64_t NextScr() const { return next_scr27_; }

 private:
  // Appends one pack holding a PES packet; header_extra bytes go before the payload inside the
  // packet (the LPCM header). Returns payload bytes taken.
  void Pack(uint8_t stream_id, int64_t arrival_100ns, bool has_pts, uint64_t pts90, bool aligned,
            const uint8_t* extra, size_t extra_size, const uint8_t* payload, size_t size,
            std::vector<uint8_t>* out);

  bool video_ = false;
  bool mpeg1_ = false;
  AudioFormat audio_;
  bool audio_on_ = false;
  bool system_header_written_ = false;
  uint64_t next_scr27_ = 0;
  uint8_t lpcm_frame_ = 0;
};

}  // namespace mpeg

namespace mpeg {
// Little-endian 16-bit samples to the big-endian order LPCM carries (size bytes, even).
void SwapBytes16(const uint8_t* in, uint8_t* out, size_t size);
}  // namespace mpeg
