// The file vidgrab records into, in the container its format asks for, coded as the recorder's
// own stand-ins code (pure core):
//   MPEG: MPEG-2 video in a program stream, or MPEG-1 video in an MPEG-1 system stream, with
//     MPEG-1 Layer II audio (the MPEG stand-ins' coders and multiplexer);
//   ASF (Windows Media): MPEG-4 Part 2 video and Layer II audio in the ASF writer stand-in's
//     layout, so that clipweld can join vidgrab's files too;
//   AVI: MPEG-4 Part 2 video and Layer II audio, as the MPEG-4 codec and AVI Mux stand-ins
//     write them.
// Video comes as bottom-up 24-bit DIB frames on a grid of frame slots (slots skipped show the
// picture before again); audio as 16-bit stereo at kAudioRate, continuous from the recording's
// start (audio_convert.h places it). Video and audio are coded at the bit rates of the spec.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "peers/common/byte_sink.h"
#include "peers/vidgrab/vidgrab_options.h"

namespace vidgrab {

// Where the bytes go: appended in order, with seeks back to rewrite headers.
using ByteSink = peers::ByteSink;

struct FileSpec {
  Container container = Container::kAvi;
  bool video = true;
  int32_t width = 0, height = 0;  // of the video
  int32_t frameRate = 15;
  uint32_t videoBitrate = 0;  // bit/s; 0: the coder's own choice (1 Mbit/s)
  uint32_t audioBitrate = 0;  // bit/s, rounded to a Layer II rate; 0: 128 kbit/s
  bool mpeg1 = false;         // MPEG container: MPEG-1 video in an MPEG-1 system stream
};

struct FileFigures {
  uint64_t frames = 0;       // coded pictures written (repeats of skipped slots included)
  uint64_t audioFrames = 0;  // audio sample frames written, silence included
  uint64_t bytes = 0;        // bytes handed to the sink
};

// Bytes of one row of a 24-bit DIB.
inline size_t DibRowBytes(int32_t width) { return ((static_cast<size_t>(width) * 24 + 31) / 32) * 4; }
// The 100-ns time of a frame slot at the rate (exact, no accumulated rounding).
inline int64_t SlotTime(int64_t slot, int32_t frameRate) { return slot * 10000000 / frameRate; }

class RecordingFile {
 public:
  virtual ~RecordingFile() = default;
  // Null when the spec cannot be recorded (size, rate).
  static std::unique_ptr<RecordingFile> Create(const FileSpec& spec, ByteSink* sink);

  // Writes what comes before the media data.
  virtual bool Begin() = 0;
  // The frame of a slot (0 = the start); slots must increase; skipped slots show the previous
  // frame. frame: DibRowBytes(width) * height bytes, bottom row first.
  virtual bool AddFrame(int64_t slot, const uint8_t* frame) = 0;
  // frames sample frames (2 values each), following the audio written before.
  virtual bool AddAudio(const int16_t* samples, size_t frames) = 0;
  // Pads the audio with silence to the end of the video and completes the file. The file is
  // complete (readable) only after this returned true.
  virtual bool Finish() = 0;
  // After a failed write: cuts off the piece that was half written and completes what the
  // file holds as far as it can without more room (headers rewritten over themselves). The
  // file then reads up to its last whole piece.
  virtual void Salvage() { sink_->CutToWritten(); }

  const FileFigures& Figures() const { return figures_; }
  const FileSpec& Spec() const { return spec_; }

 protected:
  FileSpec spec_;
  ByteSink* sink_ = nullptr;
  FileFigures figures_;
  int64_t lastSlot_ = -1;
  bool Put(const void* data, size_t size);
  // Audio frames that reach the end of the last video frame.
  uint64_t AudioFramesForVideo() const;
  // Writes silence through AddAudio up to AudioFramesForVideo.
  bool AddSilenceToVideoEnd();
};

}  // namespace vidgrab
