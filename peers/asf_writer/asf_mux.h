// Writing an ASF file (the container of Windows Media files), pure bytes without Windows types.
//
// The layout is deliberately plain, so that other tools (the segment joiner) can rewrite it:
//   Header Object: File Properties, one Stream Properties per stream, Header Extension holding
//     one Extended Stream Properties per stream (average time per frame).
//   Data Object: fixed-size packets (kAsfPacketSize). Each packet: error-correction bytes
//     82 00 00, length-type flags 0x11 (several payloads, padding length as WORD, no packet
//     length, no sequence), property flags 0x5D, padding length WORD, send time DWORD (ms),
//     duration WORD 0, payload flags (count | 0x80), then payloads: stream number BYTE (0x80 =
//     key frame), media object number BYTE, offset into the media object DWORD, replicated
//     data length BYTE 8, media object size DWORD, presentation time DWORD (ms), payload
//     length WORD, data; zero padding up to the packet size.
//   Simple Index Object (optional): one entry per second of the first video stream.
// Preroll is 0: presentation times are milliseconds from the start of the recording.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

constexpr uint32_t kAsfPacketSize = 32768;

struct AsfStreamSpec {
  uint8_t number = 0;  // 1 to 127
  bool video = false;
  // Video: the BITMAPINFOHEADER bytes (40 or more), width and height from it. Audio: the
  // WAVEFORMATEX bytes (18 or more).
  std::vector<uint8_t> format;
  uint32_t bitrate = 0;          // bit/s, average, for the header
  int64_t avgTimePerFrame = 0;   // 100-ns units, video
};

// The format bytes of a stream spec: a BITMAPINFOHEADER (no palette), and a PCM WAVEFORMATEX
// with cbSize 0.
std::vector<uint8_t> BitmapInfoHeaderBytes(int32_t width, int32_t height, int bits,
                                           uint32_t compression, uint32_t imageSize);
// The BITMAPINFOHEADER of a compressed video stream whose stream headers follow it (biSize
// covers them), as MPEG-4 readers want them ahead of the frames.
std::vector<uint8_t> CodedBitmapInfoBytes(int32_t width, int32_t height, uint32_t compression,
                                          const std::vector<uint8_t>& headers);
std::vector<uint8_t> PcmWaveFormatBytes(uint16_t channels, uint32_t rate, uint16_t blockAlign,
                                        uint16_t bits);

struct AsfFigures {
  uint64_t packets = 0;
  uint64_t bytes = 0;       // everything appended so far
  uint64_t objects = 0;     // media objects (samples) written
  int64_t duration = 0;     // 100-ns: the end of the latest object
};

class AsfMux {
 public:
  // Appends bytes to the file; false stops the writing.
  using Sink = std::function<bool(const uint8_t* data, size_t size)>;

  // Checks the streams and appends the header (to be rewritten by Header() at the end) and the
  // start of the data object. fileId: 16 bytes naming the file; creationTime: 100-ns since
  // 1601 (a FILETIME).
  bool Begin(const std::vector<AsfStreamSpec>& streams, const uint8_t fileId[16],
             uint64_t creationTime, bool index, Sink sink);
  // One media object (a whole sample) of the stream at streamIndex (order given to Begin).
  // time and duration in 100-ns units from the start; negative times count as 0.
  bool Add(size_t streamIndex, const uint8_t* data, uint32_t size, int64_t time, int64_t duration,
           bool key);
  // Pads and appends the last packet, then the index when asked for.
  bool End();
  // The header and data-object start with the final figures; exactly as long as the bytes
  // Begin appended, to be written over them at offset 0.
  std::vector<uint8_t> Header() const;

  const AsfFigures& Figures() const { return figures_; }
  bool Failed() const { return failed_; }

 private:
  struct Stream {
    AsfStreamSpec spec;
    uint8_t objectNumber = 0;
  };
  struct KeyObject {
    uint32_t timeMs;
    uint32_t firstPacket;
    uint16_t packetCount;
  };

  bool Append(const std::vector<uint8_t>& bytes);
  bool FlushPacket();
  void StartPacket(uint32_t sendTimeMs);
  std::vector<uint8_t> IndexObject() const;

  std::vector<Stream> streams_;
  uint8_t fileId_[16] = {};
  uint64_t creationTime_ = 0;
  bool index_ = false;
  Sink sink_;
  bool failed_ = false;
  bool begun_ = false;
  bool ended_ = false;
  uint64_t headerSize_ = 0;

  std::vector<uint8_t> packet_;  // payloads of the packet being filled (after its header)
  int payloads_ = 0;
  uint32_t sendTimeMs_ = 0;
  uint32_t lastSendTimeMs_ = 0;
  bool packetOpen_ = false;
  uint32_t maxObjectSize_ = 0;
  int indexStream_ = -1;
  std::vector<KeyObject> keys_;
  AsfFigures figures_;
};
