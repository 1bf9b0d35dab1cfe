// IMediaSeeking on a transform's output pin, handed on to the pin upstream of its input: the
// graph asks its renderers, the renderers ask upstream, and a transform in between must not
// end that chain (a player would find no duration and no seeking). Lives inside its pin and
// shares the pin's identity and reference count.
#pragma once
#include "peers/dshow_base/dshow.h"
#include "peers/dshow_base/pin.h"

namespace dsb {

class SeekingPassThrough : public IMediaSeeking {
 public:
  // owner: the pin answering for it; input: the pin whose peer is asked.
  SeekingPassThrough(Pin* owner, Pin* input) : owner_(owner), input_(input) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return owner_->Release(); }

  STDMETHODIMP GetCapabilities(DWORD* caps) override;
  STDMETHODIMP CheckCapabilities(DWORD* caps) override;
  STDMETHODIMP IsFormatSupported(const GUID* format) override;
  STDMETHODIMP QueryPreferredFormat(GUID* format) override;
  STDMETHODIMP GetTimeFormat(GUID* format) override;
  STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
  STDMETHODIMP SetTimeFormat(const GUID* format) override;
  STDMETHODIMP GetDuration(LONGLONG* duration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
  STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
  STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* target_format, LONGLONG source,
                                 const GUID* source_format) override;
  STDMETHODIMP SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG* stop,
                            DWORD stop_flags) override;
  STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
  STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  STDMETHODIMP SetRate(double rate) override;
  STDMETHODIMP GetRate(double* rate) override;
  STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

 private:
  // The upstream pin's IMediaSeeking (AddRef'd), or null when unconnected or it has none.
  IMediaSeeking* Upstream();

  Pin* owner_;
  Pin* input_;
};

}  // namespace dsb
