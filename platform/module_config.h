// IModuleConfig, the parameter interface of the MainConcept MPEG filters, which MinGW's headers
// lack: methods in their documented vtable order (it extends IPersistStream); IID
// 486F726E-4D43-49B9-8A0C-C22A2B0524E8. Also the parameter identifiers the recorder sets.
#pragma once
#include "ui/win.h"
#include <objidl.h>
#include <oaidl.h>

struct IParamConfig;
struct IModuleCallback;

struct IModuleConfig : public IPersistStream {
  virtual HRESULT STDMETHODCALLTYPE SetValue(const GUID* param, const VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(const GUID* param, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParamConfig(const GUID* param, IParamConfig** config) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsSupported(const GUID* param) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefState() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumParams(long* count, GUID* params) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommitChanges(VARIANT* reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeclineChanges() = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveToRegistry(DWORD root, const BSTR key, const BOOL readable) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadFromRegistry(DWORD root, const BSTR key, const BOOL readable) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterForNotifies(IModuleCallback* callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterFromNotifies(IModuleCallback* callback) = 0;
};

inline const IID IID_IModuleConfig = {
    0x486f726e, 0x4d43, 0x49b9, {0x8a, 0x0c, 0xc2, 0x2a, 0x2b, 0x05, 0x24, 0xe8}};
__CRT_UUID_DECL(IModuleConfig, 0x486f726e, 0x4d43, 0x49b9, 0x8a, 0x0c, 0xc2, 0x2a, 0x2b, 0x05,
                0x24, 0xe8)

// Parameters the recording graph sets (their meaning is the filter's).
// MPEG multiplexer: written 1, keeping the variant type GetValue gave.
inline const GUID kMuxParamOutputType = {
    0x6e7564e3, 0x05fa, 0x417a, {0xaa, 0x8e, 0x50, 0xe4, 0x74, 0x53, 0x7e, 0xc3}};
// MPEG sink: written 2, keeping the variant type GetValue gave.
inline const GUID kSinkParamWriteMode = {
    0x4ca841f8, 0x9677, 0x4d23, {0xb0, 0xbc, 0xd0, 0x33, 0xbb, 0x96, 0xd8, 0xa4}};
// MPEG-2 video encoder: lowered to half the bit rate when above it.
inline const GUID kVideoParamMinBitrate = {
    0x38a26df5, 0xd04e, 0x4931, {0xbb, 0xc2, 0x19, 0x09, 0x7f, 0x81, 0x20, 0x69}};
// MPEG-2 video encoder: raised to 1.5 times the bit rate (an 8-byte real) when below it.
inline const GUID kVideoParamMaxBitrate = {
    0x51eb9a74, 0xb317, 0x4fbb, {0x83, 0x2b, 0xca, 0x5c, 0x2d, 0xaa, 0x19, 0x3f}};
// MPEG-2 video encoder: the bit rate (32-bit integer, bit/s).
inline const GUID kVideoParamBitrate = {
    0xbdd50372, 0x38e2, 0x4a26, {0xba, 0x15, 0x48, 0x2b, 0x70, 0xee, 0x13, 0x6c}};
// Tavlo's own parameters (not the vendor's): which standard the video encoder writes (0 MPEG-2,
// 1 MPEG-1; the multiplexer follows with a program stream or an MPEG-1 system stream) and the
// Layer II encoder's bit rate (bit/s). A filter that lacks them refuses them; the recording
// then goes on with the filter's own choice.
inline const GUID kVideoParamStreamType = {
    0x358d45bd, 0xb296, 0x47ba, {0x90, 0xcb, 0x9d, 0x53, 0x7b, 0xbb, 0x45, 0x63}};
inline const GUID kAudioParamBitrate = {
    0xa02952f0, 0x82e9, 0x4120, {0xb5, 0x4e, 0x1c, 0xe4, 0x92, 0x82, 0x8e, 0x76}};
