/*
 * Records from a waveIn device into a ring of equal slices of one allocation, with an auto-reset
 * event the device signals as it hands buffers back. Open prepares and queues every header in ring
 * order. NextFilled, FilledBytes and Requeue all walk the ring from next_, so buffers are consumed
 * in the order they were queued. Close undoes Open and is also the cleanup path for every failure
 * inside Open; prepared_ tells it how many headers to unprepare.
 */
#include "peers/wave_capture/wave_input.h"

#include <algorithm>
#include <cwctype>
#include <new>

MMRESULT WaveInput::Open(UINT device, const WAVEFORMATEX& format, uint32_t bytes, int count) {
  // Reopening first releases any previous device, buffers and event.
  Close();
  if (bytes == 0 || count <= 0) return MMSYSERR_INVALPARAM;
  event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  headers_.reset(new (std::nothrow) WAVEHDR[count]());
  // One block holds every buffer, sized in size_t; e.g. bytes 4096 and count 4 give 16384 bytes,
  // header i starting at 4096 * i.
  memory_.reset(new (std::nothrow) char[static_cast<size_t>(bytes) * count]);
  if (!event_ || !headers_ || !memory_) {
    Close();
    return MMSYSERR_NOMEM;
  }
  MMRESULT r = waveInOpen(&handle_, device, &format, reinterpret_cast<DWORD_PTR>(event_), 0,
                          CALLBACK_EVENT);
  if (r != MMSYSERR_NOERROR) {
    // Clearing the handle makes Close skip the device teardown and free only the event and
    // allocations.
    handle_ = nullptr;
    Close();
    return r;
  }
  count_ = count;
  for (int i = 0; i < count; ++i) {
    WAVEHDR& h = headers_[i];
    h.lpData = memory_.get() + static_cast<size_t>(bytes) * i;
    h.dwBufferLength = bytes;
    r = waveInPrepareHeader(handle_, &h, sizeof h);
    if (r != MMSYSERR_NOERROR) break;
    // Counted only after a successful prepare, so a failure partway leaves Close unpreparing just
    // the headers that were prepared.
    ++prepared_;
    r = waveInAddBuffer(handle_, &h, sizeof h);
    if (r != MMSYSERR_NOERROR) break;
  }
  // Any prepare or add failure tears the whole device down and returns that error.
  if (r != MMSYSERR_NOERROR) Close();
  next_ = 0;
  return r;
}

MMRESULT WaveInput::Start() { return handle_ ? waveInStart(handle_) : MMSYSERR_INVALHANDLE; }

MMRESULT WaveInput::Stop() { return handle_ ? waveInStop(handle_) : MMSYSERR_INVALHANDLE; }

void WaveInput::Close() {
  if (handle_) {
    waveInReset(handle_);  // marks every queued buffer done
    // Unpreparing comes after the reset has returned every buffer from the device's queue.
    for (int i = 0; i < prepared_; ++i) waveInUnprepareHeader(handle_, &headers_[i], sizeof(WAVEHDR));
    waveInClose(handle_);
    handle_ = nullptr;
  }
  prepared_ = 0;
  count_ = 0;
  next_ = 0;
  headers_.reset();
  memory_.reset();
  if (event_) {
    CloseHandle(event_);
    event_ = nullptr;
  }
}

const WAVEHDR* WaveInput::NextFilled() {
  if (!handle_ || count_ == 0) return nullptr;
  const WAVEHDR& h = headers_[next_];
  // Only the head of the ring is checked, so later done buffers wait until this one is requeued
  // and order is kept.
  return (h.dwFlags & WHDR_DONE) ? &h : nullptr;
}

uint64_t WaveInput::FilledBytes() const {
  uint64_t bytes = 0;
  // Sums the run of done buffers from next_, stopping at the first not done; e.g. count 4, next_
  // 2, buffers 2 and 3 done and 0 not: returns the bytes of 2 and 3.
  for (int i = 0; handle_ && i < count_; ++i) {
    const WAVEHDR& h = headers_[(next_ + i) % count_];
    if (!(h.dwFlags & WHDR_DONE)) break;
    bytes += h.dwBytesRecorded;
  }
  return bytes;
}

MMRESULT WaveInput::Requeue() {
  if (!handle_ || count_ == 0) return MMSYSERR_INVALHANDLE;
  WAVEHDR& h = headers_[next_];
  // The ring advances even when the add below fails.
  next_ = (next_ + 1) % count_;
  // Without clearing the flag, NextFilled would hand this buffer out again before the device
  // refills it.
  h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  h.dwBytesRecorded = 0;
  return waveInAddBuffer(handle_, &h, sizeof h);
}

std::wstring WaveInName(UINT device) {
  WAVEINCAPSW caps = {};
  // A device whose caps can't be read gets an empty name, which matches no word below.
  if (waveInGetDevCapsW(device, &caps, sizeof caps) != MMSYSERR_NOERROR) return L"";
  return caps.szPname;
}

UINT PlaybackMonitorDevice() {
  // Names are lowercased first, so matching is a case-insensitive substring search; the lowest
  // device index with any word wins.
  static const wchar_t* const kWords[] = {L"monitor", L"stereo mix", L"what u hear", L"wave out"};
  UINT count = waveInGetNumDevs();
  for (UINT i = 0; i < count; ++i) {
    std::wstring name = WaveInName(i);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    for (const wchar_t* word : kWords)
      if (name.find(word) != std::wstring::npos) return i;
  }
  return WAVE_MAPPER;
}
