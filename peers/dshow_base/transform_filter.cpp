/*
 * Wires a one-input, one-output filter's pins to the transform's hooks: each pin passes type
 * checks, type lists and connection completion to its owner, and the input pin's streaming calls
 * either reach ProcessSample or are passed on through the output pin. ProcessSample gets an output
 * buffer, copies the input sample's times, media times and flags onto it, lets Transform fill it
 * and delivers it. Output types are derived from the connected input type, so the output pin can
 * connect only after the input pin.
 */
#include "peers/dshow_base/transform_filter.h"

#include "peers/dshow_base/com_ptr.h"

namespace dsb {

TransformInputPin::TransformInputPin(TransformFilter* filter, const wchar_t* name)
    : InputPin(filter, name), owner_(filter) {}

HRESULT TransformInputPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  HRESULT hr = owner_->CheckInputType(mt);
  // CheckInputType's S_FALSE becomes VFW_E_TYPE_NOT_ACCEPTED, so a caller that tests only for
  // failure refuses the type; other failures pass through unchanged.
  if (hr != S_OK) return hr == S_FALSE ? VFW_E_TYPE_NOT_ACCEPTED : hr;
  // If the output is already connected, a new input type must also transform into the output's
  // current type.
  if (owner_->Output().IsConnected())
    return owner_->CheckTransform(mt, owner_->Output().CurrentType());
  return S_OK;
}

HRESULT TransformInputPin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  return owner_->GetInputType(index, mt);
}

HRESULT TransformInputPin::CompleteConnect(IPin* peer) {
  HRESULT hr = InputPin::CompleteConnect(peer);
  return SUCCEEDED(hr) ? owner_->OnConnected(PINDIR_INPUT) : hr;
}

HRESULT TransformInputPin::OnReceive(IMediaSample* sample) { return owner_->ProcessSample(sample); }

HRESULT TransformInputPin::OnEndOfStream() {
  owner_->OnEndOfStream();
  return owner_->Output().DeliverEndOfStream();
}

HRESULT TransformInputPin::OnBeginFlush() { return owner_->Output().DeliverBeginFlush(); }
HRESULT TransformInputPin::OnEndFlush() { return owner_->Output().DeliverEndFlush(); }

HRESULT TransformInputPin::OnNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  // Without a downstream pin the segment goes nowhere and is reported as accepted.
  return owner_->Output().IsConnected() ? owner_->Output().DeliverNewSegment(start, stop, rate)
                                        : S_OK;
}

// The filter's input pin is built before its output pin.
TransformOutputPin::TransformOutputPin(TransformFilter* filter, const wchar_t* name)
    : OutputPin(filter, name), owner_(filter), seeking_(this, &filter->Input()) {}

HRESULT TransformOutputPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  if (!owner_->Input().IsConnected()) return VFW_E_NOT_CONNECTED;
  return owner_->CheckTransform(owner_->Input().CurrentType(), mt);
}

HRESULT TransformOutputPin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  // Before the input connects, no output type can be derived, so the list is empty.
  if (!owner_->Input().IsConnected()) return VFW_S_NO_MORE_ITEMS;
  return owner_->GetOutputType(index, mt);
}

HRESULT TransformOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                             ALLOCATOR_PROPERTIES* request) {
  return owner_->DecideBufferSize(allocator, request);
}

HRESULT TransformOutputPin::QueryExtra(REFIID iid, void** out) {
  // The subclass's interfaces are asked first, so a transform can answer IMediaSeeking itself
  // instead of the pass-through.
  if (SUCCEEDED(owner_->OutputPinExtra(iid, out))) return S_OK;
  if (iid == IID_IMediaSeeking) {
    *out = static_cast<IMediaSeeking*>(&seeking_);
    AddRef();
    return S_OK;
  }
  return OutputPin::QueryExtra(iid, out);
}

HRESULT TransformOutputPin::CompleteConnect(IPin* peer) {
  HRESULT hr = OutputPin::CompleteConnect(peer);
  return SUCCEEDED(hr) ? owner_->OnConnected(PINDIR_OUTPUT) : hr;
}

TransformFilter::TransformFilter(const CLSID& clsid, const wchar_t* name,
                                 const wchar_t* input_name, const wchar_t* output_name)
    : Filter(clsid, name), input_(this, input_name), output_(this, output_name) {}

Pin* TransformFilter::PinAt(int index) {
  if (index == 0) return &input_;
  if (index == 1) return &output_;
  return nullptr;
}

HRESULT TransformFilter::ProcessSample(IMediaSample* in) {
  if (!output_.IsConnected()) return S_OK;  // nothing downstream: accept and drop
  REFERENCE_TIME start = 0, stop = 0;
  HRESULT times = in->GetTime(&start, &stop);
  ComPtr<IMediaSample> out;
  // The buffer is requested with the input's times when it has them, and with null pointers
  // otherwise.
  HRESULT hr = output_.GetDeliveryBuffer(out.Put(), SUCCEEDED(times) ? &start : nullptr,
                                         SUCCEEDED(times) ? &stop : nullptr, 0);
  if (FAILED(hr)) return hr;
  // VFW_S_NO_STOP_TIME means only start is valid, so the output sample gets no stop time either.
  if (SUCCEEDED(times)) out->SetTime(&start, times == VFW_S_NO_STOP_TIME ? nullptr : &stop);
  LONGLONG media_start = 0, media_stop = 0;
  if (SUCCEEDED(in->GetMediaTime(&media_start, &media_stop)))
    out->SetMediaTime(&media_start, &media_stop);
  out->SetSyncPoint(in->IsSyncPoint() == S_OK);
  out->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
  out->SetPreroll(in->IsPreroll() == S_OK);
  hr = Transform(in, out.Get());
  // S_FALSE drops this sample without an error, so streaming goes on with the next one.
  if (hr == S_FALSE) return S_OK;
  if (FAILED(hr)) return hr;
  return output_.Deliver(out.Get());
}

}  // namespace dsb
