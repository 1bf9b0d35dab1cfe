#include "peers/vidgrab/recording_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "peers/asf_writer/asf_mux.h"
#include "peers/asf_writer/video_frame.h"
#include "peers/avi_mux/avi_writer.h"
#include "peers/codec/mpeg2_video.h"
#include "peers/mpeg/program_stream.h"
#include "peers/codec/yuv_picture.h"
#include "peers/vidgrab/audio_convert.h"

namespace vidgrab {

namespace {

constexpr int64_t kSecond = 10000000;
constexpr uint32_t kBlockAlign = kAudioChannels * 2;
constexpr uint32_t kAvgBytes = kAudioRate * kBlockAlign;

// ---------------------------------------------------------------------------------------- AVI

class AviFile : public RecordingFile {
 public:
  bool Begin() override {
    std::vector<avi::StreamFormat> streams;
    if (spec_.video) {
      avi::StreamFormat v;
      v.video = true;
      v.format = BitmapInfoHeaderBytes(spec_.width, spec_.height, 24, 0,
                                     static_cast<uint32_t>(DibRowBytes(spec_.width) * spec_.height));
      v.frame_time = kSecond / spec_.frameRate;
      streams.push_back(v);
    }
    avi::StreamFormat a;
    a.video = false;
    a.format = PcmWaveFormatBytes(kAudioChannels, kAudioRate, kBlockAlign, 16);
    a.block_align = kBlockAlign;
    a.avg_bytes = kAvgBytes;
    streams.push_back(a);
    audioStream_ = static_cast<int>(streams.size()) - 1;
    writer_ = std::make_unique<avi::Writer>(&adapter_, streams);
    return writer_->Begin();
  }
  bool AddFrame(int64_t slot, const uint8_t* frame) override {
    if (!spec_.video || slot <= lastSlot_) return false;
    const uint32_t bytes = static_cast<uint32_t>(DibRowBytes(spec_.width) * spec_.height);
    if (!writer_->AddVideo(0, slot, frame, bytes, true)) return false;
    lastSlot_ = slot;
    figures_.frames = writer_->Frames(0);
    return true;
  }
  bool AddAudio(const int16_t* samples, size_t frames) override {
    if (!frames) return true;
    if (!writer_->AddAudio(audioStream_, reinterpret_cast<const uint8_t*>(samples),
                           static_cast<uint32_t>(frames * kBlockAlign)))
      return false;
    figures_.audioFrames += frames;
    return true;
  }
  bool Finish() override {
    const uint64_t want = AudioFramesForVideo();
    if (want > figures_.audioFrames) {
      if (!writer_->AddSilence(audioStream_, (want - figures_.audioFrames) * kBlockAlign)) return false;
      figures_.audioFrames = want;
    }
    return writer_->Finish();
  }

 private:
  // The AVI writer's sink: our sink, with the bytes counted.
  class Adapter : public avi::ByteSink {
   public:
    explicit Adapter(AviFile* file) : file_(file) {}
    bool Write(const void* data, size_t bytes) override { return file_->Put(data, bytes); }
    bool Seek(uint64_t offset) override { return file_->sink_->Seek(offset); }

   private:
    AviFile* file_;
  };

  Adapter adapter_{this};
  std::unique_ptr<avi::Writer> writer_;
  int audioStream_ = 0;
};

// ---------------------------------------------------------------------------------------- ASF

class AsfFileWriter : public RecordingFile {
 public:
  bool Begin() override {
    std::vector<AsfStreamSpec> streams;
    const int64_t frameTime = kSecond / spec_.frameRate;
    if (spec_.video) {
      AsfStreamSpec v;
      v.number = 1;
      v.video = true;
      const uint32_t image = static_cast<uint32_t>(I420Size(spec_.width, spec_.height));
      v.format = BitmapInfoHeaderBytes(spec_.width, spec_.height, 12, kFourCcI420, image);
      v.avgTimePerFrame = frameTime;
      v.bitrate = static_cast<uint32_t>(std::min<int64_t>(int64_t(image) * 8 * spec_.frameRate, 0xFFFFFFFF));
      streams.push_back(v);
      frame_.resize(image);
    }
    AsfStreamSpec a;
    a.number = static_cast<uint8_t>(streams.size() + 1);
    a.video = false;
    a.format = PcmWaveFormatBytes(kAudioChannels, kAudioRate, kBlockAlign, 16);
    a.bitrate = kAvgBytes * 8;
    streams.push_back(a);
    audioStream_ = streams.size() - 1;
    uint8_t id[16];
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(0x5A ^ (i * 37));
    return mux_.Begin(streams, id, 0, true, [this](const uint8_t* d, size_t n) { return Put(d, n); });
  }
  bool AddFrame(int64_t slot, const uint8_t* frame) override {
    if (!spec_.video || slot <= lastSlot_) return false;
    if (!RgbToI420(frame, spec_.width, spec_.height, 24, frame_.data())) return false;
    const int64_t start = SlotTime(slot, spec_.frameRate);
    const int64_t stop = SlotTime(slot + 1, spec_.frameRate);
    if (!mux_.Add(0, frame_.data(), static_cast<uint32_t>(frame_.size()), start, stop - start, true))
      return false;
    lastSlot_ = slot;
    ++figures_.frames;
    return true;
  }
  bool AddAudio(const int16_t* samples, size_t frames) override {
    // Objects of at most half a second keep the packets' send times close to real time.
    const size_t most = kAudioRate / 2;
    while (frames) {
      const size_t n = std::min(frames, most);
      const int64_t start = static_cast<int64_t>(figures_.audioFrames) * kSecond / kAudioRate;
      const int64_t stop = static_cast<int64_t>(figures_.audioFrames + n) * kSecond / kAudioRate;
      if (!mux_.Add(audioStream_, reinterpret_cast<const uint8_t*>(samples),
                    static_cast<uint32_t>(n * kBlockAlign), start, stop - start, true))
        return false;
      figures_.audioFrames += n;
      samples += n * kAudioChannels;
      frames -= n;
    }
    return true;
  }
  bool Finish() override {
    if (!AddSilenceToVideoEnd()) return false;
    if (!mux_.End()) return false;
    const std::vector<uint8_t> header = mux_.Header();
    return sink_->Seek(0) && sink_->Write(header.data(), header.size());
  }

 private:
  AsfMux mux_;
  size_t audioStream_ = 0;
  std::vector<uint8_t> frame_;
};

// ------------------------------------------------------------------------------ MPEG program

class MpegFile : public RecordingFile {
 public:
  bool Begin() override {
    mpeg::AudioFormat audio;
    audio.sample_rate = kAudioRate;
    audio.channels = kAudioChannels;
    muxer_.Reset(spec_.video, &audio);
    if (spec_.video) {
      if (!picture_.Allocate(spec_.width, spec_.height)) return false;
      sequence_.width = spec_.width;
      sequence_.height = spec_.height;
      sequence_.rate = mpeg::ChooseFrameRate(kSecond / spec_.frameRate);
      sequence_.bit_rate = spec_.videoBitrate;
      rate_.Reset(spec_.videoBitrate, sequence_.rate);
    }
    return true;
  }
  bool AddFrame(int64_t slot, const uint8_t* frame) override {
    if (!spec_.video || slot <= lastSlot_) return false;
    mpeg::RgbToYuv420(frame, static_cast<int>(DibRowBytes(spec_.width)), 3, true, &picture_);
    coded_.clear();
    mpeg::WriteSequenceAndGop(sequence_, slot, &coded_);
    const size_t before = coded_.size();
    const int q = rate_.Quantiser();
    mpeg::WriteIntraPicture(picture_, q, &coded_);
    rate_.Update(coded_.size() - before);
    packs_.clear();
    muxer_.AddVideo(coded_.data(), coded_.size(), SlotTime(slot, spec_.frameRate), &packs_);
    if (!Put(packs_.data(), packs_.size())) return false;
    lastSlot_ = slot;
    ++figures_.frames;
    return true;
  }
  bool AddAudio(const int16_t* samples, size_t frames) override {
    if (!frames) return true;
    const size_t bytes = frames * kBlockAlign;
    swapped_.resize(bytes);
    mpeg::SwapBytes16(reinterpret_cast<const uint8_t*>(samples), swapped_.data(), bytes);
    const int64_t start = static_cast<int64_t>(figures_.audioFrames) * kSecond / kAudioRate;
    packs_.clear();
    muxer_.AddAudio(swapped_.data(), bytes, start, &packs_);
    if (!Put(packs_.data(), packs_.size())) return false;
    figures_.audioFrames += frames;
    return true;
  }
  bool Finish() override {
    if (!AddSilenceToVideoEnd()) return false;
    packs_.clear();
    mpeg::WriteProgramEnd(&packs_);
    return Put(packs_.data(), packs_.size());
  }

 private:
  mpeg::ProgramStreamMuxer muxer_;
  mpeg::YuvPicture picture_;
  mpeg::SequenceInfo sequence_;
  mpeg::RateControl rate_;
  std::vector<uint8_t> coded_, packs_, swapped_;
};

}  // namespace

bool RecordingFile::Put(const void* data, size_t size) {
  if (size && !sink_->Write(data, size)) return false;
  figures_.bytes += size;
  return true;
}

bool RecordingFile::AddSilenceToVideoEnd() {
  const uint64_t want = AudioFramesForVideo();
  if (want <= figures_.audioFrames) return true;
  std::vector<int16_t> silence(static_cast<size_t>(want - figures_.audioFrames) * kAudioChannels, 0);
  return AddAudio(silence.data(), silence.size() / kAudioChannels);
}

uint64_t RecordingFile::AudioFramesForVideo() const {
  if (!spec_.video || lastSlot_ < 0) return 0;
  return static_cast<uint64_t>(SlotTime(lastSlot_ + 1, spec_.frameRate)) * kAudioRate / kSecond;
}

std::unique_ptr<RecordingFile> RecordingFile::Create(const FileSpec& spec, ByteSink* sink) {
  if (!sink || spec.frameRate < kMinFrameRate || spec.frameRate > kMaxFrameRate) return nullptr;
  if (spec.video && (spec.width <= 0 || spec.height <= 0 || spec.width > kMaxSide || spec.height > kMaxSide))
    return nullptr;
  std::unique_ptr<RecordingFile> file;
  switch (spec.container) {
    case Container::kAvi: file = std::make_unique<AviFile>(); break;
    case Container::kAsf: file = std::make_unique<AsfFileWriter>(); break;
    case Container::kMpeg: file = std::make_unique<MpegFile>(); break;
  }
  file->spec_ = spec;
  file->sink_ = sink;
  return file;
}

}  // namespace vidgrab
