/*
 * Forwards every IMediaSeeking call of a pin to the peer of another pin, the input. Upstream reads
 * that peer under the filter lock, then asks it for IMediaSeeking outside the lock. Each forwarder
 * answers E_NOTIMPL when there is no such interface and otherwise returns the upstream answer
 * unchanged. IsFormatSupported alone answers S_FALSE without one.
 */
#include "peers/dshow_base/seeking_pass_through.h"

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/lock.h"

namespace dsb {

IMediaSeeking* SeekingPassThrough::Upstream() {
  ComPtr<IPin> peer;
  {
    AutoLock lock(input_->Owner()->Lock());
    // The peer is copied under the owning filter's lock, so a Disconnect on another thread cannot
    // clear it mid-read; QueryInterface is called after the lock is released.
    peer = ComPtr<IPin>::Share(input_->Peer());
  }
  if (!peer) return nullptr;
  IMediaSeeking* seeking = nullptr;
  // A peer without IMediaSeeking makes the callers answer E_NOTIMPL, or S_FALSE from
  // IsFormatSupported.
  if (FAILED(peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))))
    return nullptr;
  return seeking;
}

// Each call goes to the upstream pin; without one the transform cannot seek.
#define DSB_PASS(call)                              \
  ComPtr<IMediaSeeking> up(Upstream());             \
  if (!up) return E_NOTIMPL;                        \
  return up->call

// Arguments and results pass through unchanged, so positions, rates and time formats are those of
// the upstream pin.
STDMETHODIMP SeekingPassThrough::GetCapabilities(DWORD* caps) { DSB_PASS(GetCapabilities(caps)); }
STDMETHODIMP SeekingPassThrough::CheckCapabilities(DWORD* caps) { DSB_PASS(CheckCapabilities(caps)); }
STDMETHODIMP SeekingPassThrough::QueryPreferredFormat(GUID* format) { DSB_PASS(QueryPreferredFormat(format)); }
STDMETHODIMP SeekingPassThrough::GetTimeFormat(GUID* format) { DSB_PASS(GetTimeFormat(format)); }
STDMETHODIMP SeekingPassThrough::IsUsingTimeFormat(const GUID* format) { DSB_PASS(IsUsingTimeFormat(format)); }
STDMETHODIMP SeekingPassThrough::SetTimeFormat(const GUID* format) { DSB_PASS(SetTimeFormat(format)); }
STDMETHODIMP SeekingPassThrough::GetDuration(LONGLONG* duration) { DSB_PASS(GetDuration(duration)); }
STDMETHODIMP SeekingPassThrough::GetStopPosition(LONGLONG* stop) { DSB_PASS(GetStopPosition(stop)); }
STDMETHODIMP SeekingPassThrough::GetCurrentPosition(LONGLONG* current) { DSB_PASS(GetCurrentPosition(current)); }
STDMETHODIMP SeekingPassThrough::ConvertTimeFormat(LONGLONG* target, const GUID* target_format,
                                                   LONGLONG source, const GUID* source_format) {
  DSB_PASS(ConvertTimeFormat(target, target_format, source, source_format));
}
STDMETHODIMP SeekingPassThrough::SetPositions(LONGLONG* current, DWORD current_flags,
                                              LONGLONG* stop, DWORD stop_flags) {
  DSB_PASS(SetPositions(current, current_flags, stop, stop_flags));
}
STDMETHODIMP SeekingPassThrough::GetPositions(LONGLONG* current, LONGLONG* stop) { DSB_PASS(GetPositions(current, stop)); }
STDMETHODIMP SeekingPassThrough::GetAvailable(LONGLONG* earliest, LONGLONG* latest) { DSB_PASS(GetAvailable(earliest, latest)); }
STDMETHODIMP SeekingPassThrough::SetRate(double rate) { DSB_PASS(SetRate(rate)); }
STDMETHODIMP SeekingPassThrough::GetRate(double* rate) { DSB_PASS(GetRate(rate)); }
STDMETHODIMP SeekingPassThrough::GetPreroll(LONGLONG* preroll) { DSB_PASS(GetPreroll(preroll)); }

// Asked before anything else: "no" (S_FALSE) tells the caller this pin does not seek at all.
STDMETHODIMP SeekingPassThrough::IsFormatSupported(const GUID* format) {
  ComPtr<IMediaSeeking> up(Upstream());
  if (!up) return S_FALSE;
  return up->IsFormatSupported(format);
}

#undef DSB_PASS

}  // namespace dsb
