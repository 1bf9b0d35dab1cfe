// One vidgrab recording: the screen region captured with GDI at the frame rate on a thread of
// its own, the audio packets converted and placed on the same time line, both written into
// the file (recording_file.h).
#pragma once
#include "ui/win.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "peers/common/file_sink.h"
#include "peers/vidgrab/audio_convert.h"
#include "peers/vidgrab/recording_file.h"
#include "peers/vidgrab/vidgrab_options.h"

namespace vidgrab {

struct SessionFigures {
  uint64_t frames = 0, skippedSlots = 0, audioPackets = 0, audioDropped = 0, silenceFrames = 0;
  uint64_t audioFrames = 0, bytes = 0;
};

class CaptureSession {
 public:
  CaptureSession();
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // Creates the file and starts capturing. False (with a line in *error) when the file cannot
  // be created or the capture cannot start.
  bool Start(const Options& options, std::string* error);
  // A wave format packet (its bytes).
  void Format(const uint8_t* data, size_t size);
  // An audio data packet, arriving now.
  void Audio(const uint8_t* data, size_t size);
  // Stops the capture and completes the file. Safe to call twice. False when writing failed
  // at any point.
  bool Finish();

  bool Running() const { return running_; }
  // Writing the file failed: the recording cannot go on.
  bool WriteFailed() const { return writeFailed_; }
  SessionFigures Figures();

 private:
  void CaptureLoop();
  int64_t Now() const;  // 100-ns units since the start

  Options options_;
  std::unique_ptr<peers::FileSink> sink_;
  std::unique_ptr<RecordingFile> file_;
  std::mutex lock_;  // the file and the figures, shared by the capture thread and the window
  bool failed_ = false;         // writing failed: nothing more is written
  std::atomic<bool> writeFailed_{false};  // the same, readable without the lock
  bool captureFailed_ = false;  // the screen could not be copied
  bool running_ = false;
  SessionFigures figures_;

  AudioConverter converter_;
  bool haveFormat_ = false;
  bool formatRefused_ = false;  // the latest format cannot be read: its data is dropped
  std::vector<int16_t> converted_;

  std::thread capture_;
  HANDLE stop_ = nullptr;  // manual-reset event: the capture thread ends
  LARGE_INTEGER start_ = {}, frequency_ = {};
};

}  // namespace vidgrab
