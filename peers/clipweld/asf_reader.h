// Reading an ASF file (Windows Media) for the segment joiner (pure core): the header's streams
// and figures, then the media objects of the data packets in file order, reassembled from
// their payloads. Reads every packet layout the format allows except compressed payloads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace clipweld {

// Random access to a file's bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly size bytes at offset, or false.
  virtual bool Read(uint64_t offset, void* data, size_t size) = 0;
};

struct AsfStream {
  uint8_t number = 0;
  bool video = false;             // otherwise audio
  std::vector<uint8_t> format;    // video: the BITMAPINFOHEADER; audio: the WAVEFORMATEX
  uint32_t bitrate = 0;           // bit/s, from the extended stream properties (0 if none)
  int64_t avgTimePerFrame = 0;    // 100-ns, from the extended stream properties
  uint32_t avgBytesPerSecond = 0; // audio, from its format
};

struct AsfInfo {
  std::vector<AsfStream> streams;
  uint8_t fileId[16] = {};
  uint64_t creationTime = 0;
  uint64_t playDuration = 0;  // 100-ns, preroll included as the header states it
  uint64_t prerollMs = 0;
  uint32_t packetSize = 0;
  uint64_t packets = 0;       // in the data object
  uint64_t dataStart = 0;     // offset of the first packet
  bool hasIndex = false;
};

struct AsfObject {
  size_t stream = 0;          // index into AsfInfo::streams
  int64_t time = 0;           // 100-ns from the start (preroll taken off, never negative)
  bool key = false;
  std::vector<uint8_t> data;
};

class AsfReader {
 public:
  explicit AsfReader(ByteSource* source) : source_(source) {}
  // Reads the header objects. False (with the reason in Error()) when it is not an ASF file
  // this reader can take.
  bool Open();
  const AsfInfo& Info() const { return info_; }
  // Calls each for every complete media object in file order; each returning false stops.
  // False on a damaged packet (with Error()); objects cut off at the end are left out.
  bool ReadObjects(const std::function<bool(const AsfObject&)>& each);
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& why);
  bool ParseHeader(const std::vector<uint8_t>& header);
  bool ParseExtension(const uint8_t* data, size_t size);
  bool ParsePacket(const uint8_t* p, size_t size, const std::function<bool(const AsfObject&)>& each,
                   bool* stop);

  struct Partial {
    bool open = false;
    uint32_t number = 0, size = 0, presentationMs = 0;
    bool key = false;
    std::vector<uint8_t> data;
  };

  ByteSource* source_;
  AsfInfo info_;
  std::string error_;
  std::vector<Partial> partial_;  // per stream
};

}  // namespace clipweld
