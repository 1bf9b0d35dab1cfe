/*
 * Runs one recording. Start opens the output through a FileSink and a RecordingFile, then starts a
 * thread that copies the screen rectangle once per frame slot. Format and Audio take audio packets
 * to convert and append. Writes to file_, the converter and figures_ all happen under lock_, so
 * frames and audio never reach the file at the same time, and failed_ stops every writer once a
 * write fails. Finish signals stop_, joins the thread, completes or salvages the file and closes
 * the sink. Times are in 100-ns units from start_.
 */
#include "peers/vidgrab/capture_session.h"

#include <algorithm>

#include "peers/common/program_args.h"

namespace vidgrab {


namespace {

// A bottom-up 24-bit DIB section that GDI copies the screen rectangle into.
class ScreenCopy {
 public:
  // Resources are freed in the reverse order of Open, and each step is skipped when Open stopped
  // before it.
  ~ScreenCopy() {
    if (memory_ && previous_) SelectObject(memory_, previous_);
    if (bitmap_) DeleteObject(bitmap_);
    if (memory_) DeleteDC(memory_);
    if (screen_) ReleaseDC(nullptr, screen_);
  }
  bool Open(int width, int height) {
    width_ = width;
    height_ = height;
    screen_ = GetDC(nullptr);
    if (!screen_) return false;
    memory_ = CreateCompatibleDC(screen_);
    if (!memory_) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_ || !bits) return false;
    previous_ = SelectObject(memory_, bitmap_);
    bits_ = static_cast<const uint8_t*>(bits);
    return true;
  }
  // Copies the rectangle at (left, top); the bits are valid until the next grab.
  const uint8_t* Grab(int left, int top) {
    // CAPTUREBLT takes layered windows too, as a user sees the screen.
    if (!BitBlt(memory_, 0, 0, width_, height_, screen_, left, top, SRCCOPY | CAPTUREBLT)) return nullptr;
    // Makes sure the batched blit has finished before the caller reads the DIB's bits directly.
    GdiFlush();
    return bits_;
  }

 private:
  int width_ = 0, height_ = 0;
  HDC screen_ = nullptr, memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  const uint8_t* bits_ = nullptr;
};

}  // namespace

CaptureSession::CaptureSession() { QueryPerformanceFrequency(&frequency_); }

CaptureSession::~CaptureSession() {
  Finish();
  if (stop_) CloseHandle(stop_);
}

int64_t CaptureSession::Now() const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart - start_.QuadPart;
  const int64_t f = frequency_.QuadPart;
  // Splitting avoids overflow in ticks times 10^7; at 10 MHz, 25,000,000 ticks give 2 s plus
  // 5,000,000 units, so 2.5 s.
  return ticks / f * 10000000 + ticks % f * 10000000 / f;
}

bool CaptureSession::Start(const Options& options, std::string* error) {
  options_ = options;
  FileSpec spec;
  spec.container = options.FileContainer();
  spec.video = options.audioOnly == 0;
  spec.width = spec.video ? options.Width() : 0;
  spec.height = spec.video ? options.Height() : 0;
  spec.frameRate = options.frameRate;
  // Rates in bit/s; any number the command line carries stays within 32 bits.
  auto bitRate = [](int32_t kbps) { return kbps > 0 ? static_cast<uint32_t>(std::min(kbps, 4000000)) * 1000u : 0u; };
  spec.videoBitrate = bitRate(options.videoKbps);
  spec.audioBitrate = bitRate(options.audioKbps);
  spec.mpeg1 = options.format == 2;
  sink_ = std::make_unique<peers::FileSink>();
  // FILE_SHARE_READ lets other programs read the file while it is being written.
  if (!sink_->Create(peers::Wide(options.file), FILE_SHARE_READ)) {
    *error = "cannot create " + options.file + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  file_ = RecordingFile::Create(spec, sink_.get());
  if (!file_ || !file_->Begin()) {
    *error = "cannot start writing " + options.file;
    sink_->Close();
    // A file whose start could not be written is removed rather than left half-made.
    DeleteFileW(peers::Wide(options.file).c_str());
    return false;
  }
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stop_) {
    *error = "cannot create an event";
    return false;
  }
  QueryPerformanceCounter(&start_);
  running_ = true;
  // Audio-only recordings have no capture thread; Finish joins only when there is one.
  if (spec.video) capture_ = std::thread(&CaptureSession::CaptureLoop, this);
  return true;
}

void CaptureSession::CaptureLoop() {
  ScreenCopy screen;
  if (!screen.Open(options_.Width(), options_.Height())) {
    peers::DebugLine("vidgrab: cannot set up the screen copy (error %lu)", GetLastError());
    std::lock_guard<std::mutex> hold(lock_);
    // Finish then reports failure, but still completes the file with its audio.
    captureFailed_ = true;  // the file still gets its audio and is completed
    return;
  }
  const int64_t rate = options_.frameRate;
  int64_t last = -1;
  for (;;) {
    // The slot of this moment; wait for the next one when it has its frame already.
    int64_t slot = Now() * rate / 10000000;
    if (slot <= last) {
      const int64_t due = SlotTime(last + 1, options_.frameRate);
      // Milliseconds until the time SlotTime gives for the next slot; setting stop_ ends the wait
      // at once.
      const int64_t wait = (due - Now()) / 10000;
      if (WaitForSingleObject(stop_, wait > 0 ? static_cast<DWORD>(wait) : 0) == WAIT_OBJECT_0) return;
      continue;
    }
    if (WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) return;
    const uint8_t* bits = screen.Grab(options_.left, options_.top);
    std::lock_guard<std::mutex> hold(lock_);
    // Audio or Finish may already have failed; nothing more is written then.
    if (failed_) return;
    if (!bits) continue;  // a failed copy (screen locked): the slot shows the previous frame
    if (!file_->AddFrame(slot, bits)) {
      peers::DebugLine("vidgrab: writing a frame failed (error %lu)", GetLastError());
      failed_ = writeFailed_ = true;
      return;
    }
    ++figures_.frames;
    // Slots between two captured frames count as skipped; from slot 10 to 13, that is 2.
    if (last >= 0) figures_.skippedSlots += static_cast<uint64_t>(slot - last - 1);
    last = slot;
  }
}

void CaptureSession::Format(const uint8_t* data, size_t size) {
  WaveFormat format;
  const char* why = nullptr;
  if (!ReadWaveFormat(data, size, &format, &why)) {
    peers::DebugLine("vidgrab: audio format packet of %zu bytes refused: %s", size, why);
    std::lock_guard<std::mutex> hold(lock_);
    haveFormat_ = false;  // its data cannot be read as the earlier format either
    // Packets are dropped until a format is accepted again.
    formatRefused_ = true;
    return;
  }
  std::lock_guard<std::mutex> hold(lock_);
  converter_.Reset(format);
  haveFormat_ = true;
  formatRefused_ = false;
}

void CaptureSession::Audio(const uint8_t* data, size_t size) {
  // The time is taken before the lock, so waiting for a frame write does not make the audio seem
  // later.
  const int64_t arrival = Now();
  std::lock_guard<std::mutex> hold(lock_);
  if (!running_ || failed_) return;
  ++figures_.audioPackets;
  if (formatRefused_) {
    ++figures_.audioDropped;
    return;
  }
  if (!haveFormat_) {
    // Data of a stream that opened before we were connected: the usual format is the best guess.
    converter_.Reset(DefaultWaveFormat());
    haveFormat_ = true;
    peers::DebugLine("vidgrab: audio data before any format; taking 44100 Hz 16-bit stereo");
  }
  converted_.clear();
  converter_.Convert(data, size, &converted_);
  const size_t frames = converted_.size() / kAudioChannels;
  if (!frames) return;
  // Compared with frames already in the file, so a gap in the packets becomes zeros and later
  // audio stays on the clock.
  const uint64_t silence = SilenceBefore(arrival, file_->Figures().audioFrames);
  bool ok = true;
  if (silence) {
    std::vector<int16_t> zeros(static_cast<size_t>(silence) * kAudioChannels, 0);
    ok = file_->AddAudio(zeros.data(), static_cast<size_t>(silence));
    figures_.silenceFrames += silence;
  }
  // Silence goes in before the converted audio, and a failure in either stops both.
  if (ok) ok = file_->AddAudio(converted_.data(), frames);
  if (!ok) {
    peers::DebugLine("vidgrab: writing audio failed (error %lu)", GetLastError());
    failed_ = writeFailed_ = true;
  }
}

bool CaptureSession::Finish() {
  // A second call, such as the destructor's after an explicit Finish, only repeats the result.
  if (!running_) return !failed_ && !captureFailed_;
  if (stop_) SetEvent(stop_);
  // The join happens before taking lock_, because the capture thread takes that lock for each
  // frame and could not end while Finish held it.
  if (capture_.joinable()) capture_.join();
  std::lock_guard<std::mutex> hold(lock_);
  running_ = false;
  if (!failed_ && !file_->Finish()) {
    peers::DebugLine("vidgrab: completing the file failed (error %lu)", GetLastError());
    failed_ = writeFailed_ = true;
  }
  // What was written whole stays readable.
  if (failed_) file_->Salvage();
  // A failed close also counts as a failed recording.
  if (!sink_->Close()) failed_ = true;
  const FileFigures& f = file_->Figures();
  figures_.audioFrames = f.audioFrames;
  figures_.bytes = f.bytes;
  peers::DebugLine("vidgrab: %s: %llu frames (%llu slots skipped), %llu audio packets (%llu dropped), "
                   "%llu audio frames (%llu of inserted silence), %llu bytes%s",
                   options_.file.c_str(), (unsigned long long)figures_.frames,
                   (unsigned long long)figures_.skippedSlots, (unsigned long long)figures_.audioPackets,
                   (unsigned long long)figures_.audioDropped, (unsigned long long)f.audioFrames,
                   (unsigned long long)figures_.silenceFrames, (unsigned long long)f.bytes,
                   failed_ ? ", FAILED" : (captureFailed_ ? ", no video captured" : ""));
  return !failed_ && !captureFailed_;
}

SessionFigures CaptureSession::Figures() {
  std::lock_guard<std::mutex> hold(lock_);
  return figures_;
}

}  // namespace vidgrab
