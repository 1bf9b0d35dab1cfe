/*
 * Turns frames on a grid of slots and 16-bit audio sample frames into one of three containers
 * behind the RecordingFile interface. Create checks the spec and picks AviFile, AsfFileWriter or
 * MpegFile; the caller then calls Begin, any mix of AddFrame and AddAudio, and Finish, or Salvage
 * after a failed write. The AVI and ASF writers share Mpeg4Slots for MPEG-4 Part 2 pictures, and
 * all three share Layer2Audio for the audio and its times. The media bytes go to the sink through
 * Put, which keeps figures_.bytes, while the ASF header rewrite writes to the sink directly.
 */
#include "peers/vidgrab/recording_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "peers/asf_writer/asf_mux.h"
#include "peers/avi_mux/avi_writer.h"
#include "peers/codec/layer2_stream.h"
#include "peers/codec/mpeg4_rgb_encoder.h"
#include "peers/codec/yuv_picture.h"
#include "peers/mpeg/program_stream.h"
#include "peers/mpeg/video_coding.h"
#include "peers/vidgrab/audio_convert.h"

namespace vidgrab {

namespace {

// 100-ns units per second: the unit of slot times, frame times and audio frame times in this file.
constexpr int64_t kSecond = 10000000;
// Bytes of one audio sample frame: two bytes for each 16-bit value of each of kAudioChannels
// channels.
constexpr uint32_t kBlockAlign = kAudioChannels * 2;
constexpr uint32_t kDefaultVideoBitrate = 1000000;
constexpr int kDefaultAudioBitrate = 128000;
// Slots skipped beyond this (a capture that stalled) are not filled with repeated pictures.
constexpr int64_t kMaxRepeatSlots = 300;

// The picture of each slot as MPEG-4 Part 2: skipped slots get pictures that repeat the one
// before (a repeated index entry would show a predicted picture twice).
class Mpeg4Slots {
 public:
  // bytes_ is the size of one bottom-up 24-bit DIB frame, e.g. width 320 gives rows of
  // ((320*24+31)/32)*4 = 960 bytes, times height 200 = 192000 bytes; at 15 fps frame_time is
  // 10000000/15 = 666666.
  bool Open(const FileSpec& spec) {
    mpeg4::RgbSource source;
    source.width = spec.width;
    source.height = spec.height;
    source.bits_per_pixel = 24;
    source.bottom_up = true;
    source.frame_time = kSecond / spec.frameRate;
    source.bit_rate = spec.videoBitrate ? spec.videoBitrate : kDefaultVideoBitrate;
    // Kept so that the ASF stream spec can report the rate that was actually used, including the
    // default.
    bitRate_ = source.bit_rate;
    bytes_ = DibRowBytes(spec.width) * static_cast<size_t>(spec.height);
    return encoder_.Open(source);
  }
  const std::vector<uint8_t>& Headers() const { return encoder_.Headers(); }
  uint32_t BitRate() const { return bitRate_; }
  // Calls put(slot, bytes, size, key) for the repeats before slot and for the frame.
  template <class Put>
  bool Add(int64_t lastSlot, int64_t slot, const uint8_t* frame, Put put) {
    // Repeats are written only after an earlier frame and for a gap of at most kMaxRepeatSlots,
    // e.g. lastSlot 4 and slot 8 put slots 5, 6 and 7; a longer gap puts no picture for those
    // slots. A slot whose Repeat returns false is passed over and the loop goes on.
    if (lastSlot >= 0 && slot - lastSlot - 1 <= kMaxRepeatSlots)
      for (int64_t s = lastSlot + 1; s < slot; ++s)
        if (encoder_.Repeat(&coded_) && !put(s, coded_.data(), coded_.size(), false)) return false;
    bool key = false;
    // key comes from the encoder, so the container marks exactly the pictures it coded as key
    // pictures.
    if (!encoder_.Encode(frame, bytes_, &coded_, &key)) return false;
    return put(slot, coded_.data(), coded_.size(), key);
  }

 private:
  mpeg4::RgbEncoder encoder_;
  std::vector<uint8_t> coded_;
  size_t bytes_ = 0;
  uint32_t bitRate_ = 0;
};

// vidgrab's audio as Layer II frames with their times.
class Layer2Audio {
 public:
  // An audioBitrate of 0 picks kDefaultAudioBitrate; the input is always kAudioChannels 16-bit
  // values at kAudioRate.
  bool Open(const FileSpec& spec) {
    return stream_.Open(kAudioRate, kAudioChannels, 16,
                        spec.audioBitrate ? static_cast<int>(spec.audioBitrate) : kDefaultAudioBitrate);
  }
  const mpeg::Layer2Stream& Stream() const { return stream_; }
  // The wave format bytes of the Layer II stream, used as the audio stream's format in AVI and
  // ASF.
  std::vector<uint8_t> WaveFormat() const {
    return mpeg::Layer2WaveFormat(stream_.SampleRate(), stream_.Channels(), stream_.BitRate());
  }
  // The frames the samples complete (the first sample frame is sample frame `position`).
  const std::vector<mpeg::Layer2Frame>& Add(const int16_t* samples, size_t frames, uint64_t position) {
    // frames_ is reused, so the returned reference holds only until the next Add or Flush.
    frames_.clear();
    // The start time converts the sample frame position to 100-ns units: a position equal to
    // kAudioRate gives kSecond, one second.
    stream_.Add(reinterpret_cast<const uint8_t*>(samples), frames * kBlockAlign,
                static_cast<int64_t>(position) * kSecond / kAudioRate, &frames_);
    return frames_;
  }
  // Codes the samples still buffered at the end into the last frames.
  const std::vector<mpeg::Layer2Frame>& Flush() {
    frames_.clear();
    stream_.Flush(&frames_);
    return frames_;
  }

 private:
  mpeg::Layer2Stream stream_;
  std::vector<mpeg::Layer2Frame> frames_;
};

// ---------------------------------------------------------------------------------------- AVI

class AviFile : public RecordingFile {
 public:
  // Video, when present, is stream 0, which AddFrame uses; audio is always the last stream, so
  // audioStream_ is 1 with video and 0 without. block_align 1 and avg_bytes = bit rate / 8 (128000
  // bit/s gives 16000 bytes/s) describe the audio as a plain byte stream.
  bool Begin() override {
    std::vector<avi::StreamFormat> streams;
    if (spec_.video) {
      if (!video_.Open(spec_)) return false;
      avi::StreamFormat v;
      v.video = true;
      v.format = CodedBitmapInfoBytes(spec_.width, spec_.height, mpeg4::kFourCcXvid, video_.Headers());
      v.frame_time = kSecond / spec_.frameRate;
      streams.push_back(v);
    }
    if (!audio_.Open(spec_)) return false;
    avi::StreamFormat a;
    a.video = false;
    a.format = audio_.WaveFormat();
    a.block_align = 1;
    a.avg_bytes = static_cast<uint32_t>(audio_.Stream().BitRate() / 8);
    streams.push_back(a);
    audioStream_ = static_cast<int>(streams.size()) - 1;
    // The writer writes through adapter_, so its bytes are counted by Put and its seeks reach
    // sink_.
    writer_ = std::make_unique<avi::Writer>(&adapter_, streams);
    return writer_->Begin();
  }
  bool AddFrame(int64_t slot, const uint8_t* frame) override {
    // lastSlot_ starts at -1, so slot 0 is the first slot accepted; a slot not after the last one,
    // or any frame without video, is refused.
    if (!spec_.video || slot <= lastSlot_) return false;
    if (!video_.Add(lastSlot_, slot, frame, [this](int64_t s, const uint8_t* data, size_t size, bool key) {
          return writer_->AddVideo(0, s, data, static_cast<uint32_t>(size), key);
        }))
      return false;
    lastSlot_ = slot;
    // Taken from the writer, so the count includes the repeated pictures of skipped slots.
    figures_.frames = writer_->Frames(0);
    return true;
  }
  bool AddAudio(const int16_t* samples, size_t frames) override {
    // The samples are placed at position figures_.audioFrames, right after the audio written so
    // far; the count rises only when the write succeeded.
    if (!frames) return true;
    if (!WriteFrames(audio_.Add(samples, frames, figures_.audioFrames))) return false;
    figures_.audioFrames += frames;
    return true;
  }
  bool Finish() override {
    // Silence comes first so that the flush also codes it; the writer finishes only after all
    // audio is written.
    return AddSilenceToVideoEnd() && WriteFrames(audio_.Flush()) && writer_->Finish();
  }

 private:
  // The frames of one call in one chunk.
  bool WriteFrames(const std::vector<mpeg::Layer2Frame>& frames) {
    // All Layer II frames of one Add or Flush go into one chunk; when the samples completed no
    // frame yet, nothing is written.
    chunk_.clear();
    for (const auto& f : frames) chunk_.insert(chunk_.end(), f.bytes.begin(), f.bytes.end());
    return chunk_.empty() || writer_->AddAudio(audioStream_, chunk_.data(), static_cast<uint32_t>(chunk_.size()));
  }

  // The AVI writer's sink: our sink, with the bytes counted.
  class Adapter : public avi::ByteSink {
   public:
    explicit Adapter(AviFile* file) : file_(file) {}
    bool Write(const void* data, size_t bytes) override { return file_->Put(data, bytes); }
    // Seeks go straight to the sink; only writes pass through Put and are counted.
    bool Seek(uint64_t offset) override { return file_->sink_->Seek(offset); }

   private:
    AviFile* file_;
  };

  Adapter adapter_{this};
  std::unique_ptr<avi::Writer> writer_;
  Mpeg4Slots video_;
  Layer2Audio audio_;
  std::vector<uint8_t> chunk_;
  int audioStream_ = 0;
};

// ---------------------------------------------------------------------------------------- ASF

class AsfFileWriter : public RecordingFile {
 public:
  // ASF stream numbers start at 1 (video 1, audio 1 or 2), while mux_.Add takes the index in
  // streams: 0 for video, audioStream_ for audio.
  bool Begin() override {
    std::vector<AsfStreamSpec> streams;
    if (spec_.video) {
      if (!video_.Open(spec_)) return false;
      AsfStreamSpec v;
      v.number = 1;
      v.video = true;
      v.format = CodedBitmapInfoBytes(spec_.width, spec_.height, mpeg4::kFourCcM4S2, video_.Headers());
      v.avgTimePerFrame = kSecond / spec_.frameRate;
      v.bitrate = video_.BitRate();
      streams.push_back(v);
    }
    if (!audio_.Open(spec_)) return false;
    AsfStreamSpec a;
    a.number = static_cast<uint8_t>(streams.size() + 1);
    a.video = false;
    a.format = audio_.WaveFormat();
    a.bitrate = static_cast<uint32_t>(audio_.Stream().BitRate());
    streams.push_back(a);
    audioStream_ = streams.size() - 1;
    uint8_t id[16];
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(0x5A ^ (i * 37));
    // The multiplexer's bytes go through Put, so they are counted in figures_.bytes.
    return mux_.Begin(streams, id, 0, true, [this](const uint8_t* d, size_t n) { return Put(d, n); });
  }
  bool AddFrame(int64_t slot, const uint8_t* frame) override {
    if (!spec_.video || slot <= lastSlot_) return false;
    if (!video_.Add(lastSlot_, slot, frame, [this](int64_t s, const uint8_t* data, size_t size, bool key) {
          // Start and duration both come from SlotTime, so rounding does not build up: at 15 fps
          // slot 1 starts at 666666, slot 2 at 1333333, a duration of 666667.
          const int64_t start = SlotTime(s, spec_.frameRate);
          if (!mux_.Add(0, data, static_cast<uint32_t>(size), start, SlotTime(s + 1, spec_.frameRate) - start, key))
            return false;
          // Counted per picture written, repeats of skipped slots included.
          ++figures_.frames;
          return true;
        }))
      return false;
    lastSlot_ = slot;
    return true;
  }
  bool AddAudio(const int16_t* samples, size_t frames) override {
    if (!frames) return true;
    if (!WriteFrames(audio_.Add(samples, frames, figures_.audioFrames))) return false;
    figures_.audioFrames += frames;
    return true;
  }
  bool Finish() override {
    if (!AddSilenceToVideoEnd() || !WriteFrames(audio_.Flush()) || !mux_.End()) return false;
    // The header is built after End and written over the start of the file directly, so
    // figures_.bytes does not count it again.
    const std::vector<uint8_t> header = mux_.Header();
    return sink_->Seek(0) && sink_->Write(header.data(), header.size());
  }
  void Salvage() override {
    // The header counts the packets written whole; it is as long as the one at the start.
    if (!sink_->CutToWritten()) return;
    const std::vector<uint8_t> header = mux_.Header();
    // When the seek fails the header stays as first written.
    if (sink_->Seek(0)) sink_->Write(header.data(), header.size());
  }

 private:
  bool WriteFrames(const std::vector<mpeg::Layer2Frame>& frames) {
    // Each Layer II frame goes in with its own time and duration and is always marked as a key
    // frame.
    for (const auto& f : frames)
      if (!mux_.Add(audioStream_, f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), f.time, f.duration, true))
        return false;
    return true;
  }

  AsfMux mux_;
  Mpeg4Slots video_;
  Layer2Audio audio_;
  size_t audioStream_ = 0;
};

// ------------------------------------------------------------------------------ MPEG program

class MpegFile : public RecordingFile {
 public:
  // Audio is opened first because the muxer needs its sample rate and channels; without video only
  // the muxer and the audio are set up.
  bool Begin() override {
    if (!audio_.Open(spec_)) return false;
    mpeg::AudioFormat audio;
    audio.sample_rate = audio_.Stream().SampleRate();
    audio.channels = audio_.Stream().Channels();
    audio.mpeg = true;
    muxer_.Reset(spec_.video, &audio, spec_.mpeg1);
    if (spec_.video) {
      coding_ = mpeg::ChooseVideoCoding(spec_.width, spec_.height, kSecond / spec_.frameRate,
                                        spec_.videoBitrate ? spec_.videoBitrate : kDefaultVideoBitrate, spec_.mpeg1);
      if (!picture_.Allocate(spec_.width, spec_.height) || !encoder_.Configure(coding_.config)) return false;
    }
    return true;
  }
  bool AddFrame(int64_t slot, const uint8_t* frame) override {
    if (!spec_.video || slot <= lastSlot_) return false;
    // Each slot makes `repeat` coded pictures; skipped slots repeat the picture before.
    const int repeat = coding_.repeat;
    // Coded picture `index` = slot * repeat + r: with repeat 3, slot 2 takes pictures 6, 7 and 8.
    // Skipped slots follow the same gap rule as Mpeg4Slots, each filled with repeat repeats.
    if (lastSlot_ >= 0 && slot - lastSlot_ - 1 <= kMaxRepeatSlots)
      for (int64_t s = lastSlot_ + 1; s < slot; ++s)
        for (int r = 0; r < repeat; ++r)
          if (!Code(nullptr, s * repeat + r)) return false;
    // The stride is DibRowBytes(width) with 3 bytes per pixel, from the bottom-up DIB into
    // picture_.
    mpeg::RgbToYuv420(frame, static_cast<int>(DibRowBytes(spec_.width)), 3, true, &picture_);
    if (!Code(&picture_, slot * repeat)) return false;
    // The rest of the slot's repeat pictures repeat the picture just coded.
    for (int r = 1; r < repeat; ++r)
      if (!Code(nullptr, slot * repeat + r)) return false;
    lastSlot_ = slot;
    return true;
  }
  bool AddAudio(const int16_t* samples, size_t frames) override {
    if (!frames) return true;
    if (!WriteFrames(audio_.Add(samples, frames, figures_.audioFrames))) return false;
    figures_.audioFrames += frames;
    return true;
  }
  bool Finish() override {
    if (!AddSilenceToVideoEnd() || !WriteFrames(audio_.Flush())) return false;
    packs_.clear();
    // The program end follows the last audio, so it is written only after the silence and the
    // flush succeeded.
    mpeg::WriteProgramEnd(&packs_);
    return Put(packs_.data(), packs_.size());
  }

 private:
  // Codes the picture (a repeat of the one before when null) as coded picture `index`.
  bool Code(const mpeg::YuvPicture* picture, int64_t index) {
    coded_.clear();
    if (picture)
      encoder_.Encode(*picture, false, &coded_);
    else
      encoder_.Repeat(&coded_);
    // An empty result writes nothing and counts no frame, yet is not a failure.
    if (coded_.empty()) return true;
    packs_.clear();
    muxer_.AddVideo(coded_.data(), coded_.size(),
                    static_cast<int64_t>(static_cast<double>(index) * coding_.PictureTime() + 0.5), &packs_);
    if (!Put(packs_.data(), packs_.size())) return false;
    ++figures_.frames;
    return true;
  }
  bool WriteFrames(const std::vector<mpeg::Layer2Frame>& frames) {
    for (const auto& f : frames) {
      packs_.clear();
      // Each audio frame is multiplexed at its own time and its packs are written before the next
      // frame.
      muxer_.AddAudio(f.bytes.data(), f.bytes.size(), f.time, &packs_);
      if (!Put(packs_.data(), packs_.size())) return false;
    }
    return true;
  }

  mpeg::ProgramStreamMuxer muxer_;
  mpeg::VideoCoding coding_;
  mpeg::VideoEncoder encoder_;
  mpeg::YuvPicture picture_;
  Layer2Audio audio_;
  std::vector<uint8_t> coded_, packs_;
};

}  // namespace

bool RecordingFile::Put(const void* data, size_t size) {
  // A size of 0 writes nothing and succeeds; bytes are counted only after a successful write.
  if (size && !sink_->Write(data, size)) return false;
  figures_.bytes += size;
  return true;
}

bool RecordingFile::AddSilenceToVideoEnd() {
  const uint64_t want = AudioFramesForVideo();
  // Without video, or with audio already reaching the video's end, no silence is written.
  if (want <= figures_.audioFrames) return true;
  // The missing sample frames are written in one AddAudio call, e.g. at 10 fps with lastSlot_ 24
  // the video ends at 25000000, so the audio must reach 2.5 * kAudioRate sample frames.
  std::vector<int16_t> silence(static_cast<size_t>(want - figures_.audioFrames) * kAudioChannels, 0);
  return AddAudio(silence.data(), silence.size() / kAudioChannels);
}

uint64_t RecordingFile::AudioFramesForVideo() const {
  if (!spec_.video || lastSlot_ < 0) return 0;
  // Uses the time of the slot after the last one, because the last frame lasts until then; the
  // division truncates.
  return static_cast<uint64_t>(SlotTime(lastSlot_ + 1, spec_.frameRate)) * kAudioRate / kSecond;
}

std::unique_ptr<RecordingFile> RecordingFile::Create(const FileSpec& spec, ByteSink* sink) {
  // A null sink or a rate outside kMinFrameRate..kMaxFrameRate gives null; the size limits apply
  // only when the spec has video.
  if (!sink || spec.frameRate < kMinFrameRate || spec.frameRate > kMaxFrameRate) return nullptr;
  if (spec.video && (spec.width <= 0 || spec.height <= 0 || spec.width > kMaxSide || spec.height > kMaxSide))
    return nullptr;
  std::unique_ptr<RecordingFile> file;
  switch (spec.container) {
    case Container::kAvi: file = std::make_unique<AviFile>(); break;
    case Container::kAsf: file = std::make_unique<AsfFileWriter>(); break;
    case Container::kMpeg: file = std::make_unique<MpegFile>(); break;
  }
  // The spec and sink are set here, not in constructors; nothing is written until Begin.
  file->spec_ = spec;
  file->sink_ = sink;
  return file;
}

}  // namespace vidgrab
