// A filter with one input and one output that turns each input sample into at most one output
// sample on the caller's thread. Flushes, new segments and end of stream pass downstream.
#pragma once
#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/pin.h"
#include "peers/dshow_base/seeking_pass_through.h"

namespace dsb {

class TransformFilter;

class TransformInputPin : public InputPin {
 public:
  TransformInputPin(TransformFilter* filter, const wchar_t* name);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  // The filter's preferred input types (TransformFilter::GetInputType).
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;

 protected:
  HRESULT OnReceive(IMediaSample* sample) override;
  HRESULT OnEndOfStream() override;
  HRESULT OnBeginFlush() override;
  HRESULT OnEndFlush() override;
  HRESULT OnNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT CompleteConnect(IPin* peer) override;

 private:
  TransformFilter* owner_;
};

class TransformOutputPin : public OutputPin {
 public:
  TransformOutputPin(TransformFilter* filter, const wchar_t* name);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;

 protected:
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT CompleteConnect(IPin* peer) override;
  // The filter's OutputPinExtra first, then IMediaSeeking handed upstream.
  HRESULT QueryExtra(REFIID iid, void** out) override;

 private:
  TransformFilter* owner_;
  SeekingPassThrough seeking_;
};

class TransformFilter : public Filter {
 public:
  TransformFilter(const CLSID& clsid, const wchar_t* name, const wchar_t* input_name = L"XForm In",
                  const wchar_t* output_name = L"XForm Out");

  int PinCount() override { return 2; }
  Pin* PinAt(int index) override;

  TransformInputPin& Input() { return input_; }
  TransformOutputPin& Output() { return output_; }

  // --- What a transform implements ---
  // S_OK when the input type can be taken.
  virtual HRESULT CheckInputType(const AM_MEDIA_TYPE& in) = 0;
  // S_OK when in can become out.
  virtual HRESULT CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) = 0;
  // Optional: input types the filter prefers, listed by its input pin (partial types allowed),
  // for an upstream pin that picks among its own types by them.
  virtual HRESULT GetInputType(int, AM_MEDIA_TYPE*) { return VFW_S_NO_MORE_ITEMS; }
  // Output types offered for the connected input type (Input().CurrentType()).
  virtual HRESULT GetOutputType(int index, AM_MEDIA_TYPE* out) = 0;
  // Buffer count and size for the output allocator (SetProperties).
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  // Fills out from in (times and flags are already copied). S_FALSE: deliver nothing.
  virtual HRESULT Transform(IMediaSample* in, IMediaSample* out) = 0;
  // Optional: connection completed on either side; end of stream before it passes on.
  virtual HRESULT OnConnected(PIN_DIRECTION) { return S_OK; }
  virtual HRESULT OnEndOfStream() { return S_OK; }
  // Optional: interfaces the output pin offers besides IPin (for example IAMStreamConfig);
  // set *out (AddRef'd) and return S_OK.
  virtual HRESULT OutputPinExtra(REFIID, void**) { return E_NOINTERFACE; }

 protected:
  // Called on the streaming thread under the input pin's streaming lock.
  virtual HRESULT ProcessSample(IMediaSample* in);

 private:
  friend class TransformInputPin;
  TransformInputPin input_;
  TransformOutputPin output_;
};

}  // namespace dsb
