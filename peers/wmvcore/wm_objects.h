// The objects of the stand-in Windows Media runtime: stream configurations, profiles, the
// profile manager and the writer object, with the interfaces of MinGW's wmsdkidl.h.
#pragma once
#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif
#include <windows.h>
#include <nserror.h>
#include <wmsdkidl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "peers/dshow_base/com_ptr.h"
#include "peers/wmvcore/wm_profile_xml.h"

// A buffer given to a Get* method was too small; the needed length is reported with it.
constexpr HRESULT kWmBufferTooSmall = static_cast<HRESULT>(0x8007007A);  // ERROR_INSUFFICIENT_BUFFER

// Counts the module's live objects (for diagnostics) and implements reference counting.
class WmRefCounted {
 public:
  WmRefCounted();
  virtual ~WmRefCounted();
  // The atomic increment lets several threads add references at once without a lock. The new count
  // is returned, as IUnknown::AddRef expects.
  ULONG AddRefImpl() { return ++ref_; }
  ULONG ReleaseImpl();

 private:
  // Starts at 1, so whoever creates an object holds its first reference and needs no AddRef before
  // handing it out.
  std::atomic<ULONG> ref_{1};
};
long WmLiveObjects();

// A media type with its format block kept alongside.
struct WmMediaType {
  // GUID_NULL marks a type that has not been set.
  GUID majortype = GUID_NULL, subtype = GUID_NULL, formattype = GUID_NULL;
  BOOL fixedSizeSamples = FALSE, temporalCompression = FALSE;
  ULONG sampleSize = 0;
  // Holds the format bytes by value, so copying a WmMediaType copies its format block as well.
  std::vector<BYTE> format;
};

// One stream of a profile: IWMStreamConfig with IWMMediaProps. GetStream hands out copies, as
// the runtime does; ReconfigStream puts a changed copy back.
class WmStreamConfig final : public IWMStreamConfig, public IWMMediaProps, public WmRefCounted {
 public:
  WmStreamConfig() = default;
  // Builds a configuration from one stream record that ParseWmProfile produced.
  static WmStreamConfig* FromParsed(const WmProfileStream& parsed);
  // A copy of any IWMStreamConfig (also one of another implementation).
  static HRESULT CopyOf(IWMStreamConfig* source, WmStreamConfig** copy);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  // Both interfaces share the single count in WmRefCounted. A reference taken through
  // IWMMediaProps may therefore be released through IWMStreamConfig, and the reverse.
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
  // IWMStreamConfig
  STDMETHODIMP GetStreamType(GUID* type) override;
  STDMETHODIMP GetStreamNumber(WORD* number) override;
  STDMETHODIMP SetStreamNumber(WORD number) override;
  STDMETHODIMP GetStreamName(WCHAR* name, WORD* length) override;
  STDMETHODIMP SetStreamName(LPCWSTR_WMSDK_TYPE_SAFE name) override;
  STDMETHODIMP GetConnectionName(WCHAR* name, WORD* length) override;
  STDMETHODIMP SetConnectionName(LPCWSTR_WMSDK_TYPE_SAFE name) override;
  STDMETHODIMP GetBitrate(DWORD* bitrate) override;
  STDMETHODIMP SetBitrate(DWORD bitrate) override;
  STDMETHODIMP GetBufferWindow(DWORD* window) override;
  STDMETHODIMP SetBufferWindow(DWORD window) override;
  // IWMMediaProps
  STDMETHODIMP GetType(GUID* type) override;
  STDMETHODIMP GetMediaType(WM_MEDIA_TYPE* type, DWORD* size) override;
  STDMETHODIMP SetMediaType(WM_MEDIA_TYPE* type) override;

  // Reads the stream number through a plain C++ call, without the COM out-parameter.
  WORD Number();

 private:
  // Guards the fields declared after it.
  std::mutex mutex_;
  WORD number_ = 0;
  std::wstring name_, connection_;
  DWORD bitrate_ = 0;
  DWORD bufferWindow_ = 0;
  // The media type reported through IWMMediaProps, with its format block held in type_.format.
  WmMediaType type_;
};

class WmProfile final : public IWMProfile, public WmRefCounted {
 public:
  WmProfile() = default;
  // Reads UTF-8 profile text. On failure a message is written to *error.
  static HRESULT FromText(const std::string& utf8, WmProfile** profile, std::string* error);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
  // IWMProfile
  STDMETHODIMP GetVersion(WMT_VERSION* version) override;
  STDMETHODIMP GetName(WCHAR* name, DWORD* length) override;
  STDMETHODIMP SetName(const WCHAR* name) override;
  STDMETHODIMP GetDescription(WCHAR* description, DWORD* length) override;
  STDMETHODIMP SetDescription(const WCHAR* description) override;
  STDMETHODIMP GetStreamCount(DWORD* count) override;
  STDMETHODIMP GetStream(DWORD index, IWMStreamConfig** config) override;
  STDMETHODIMP GetStreamByNumber(WORD number, IWMStreamConfig** config) override;
  STDMETHODIMP RemoveStream(IWMStreamConfig* config) override;
  STDMETHODIMP RemoveStreamByNumber(WORD number) override;
  STDMETHODIMP AddStream(IWMStreamConfig* config) override;
  STDMETHODIMP ReconfigStream(IWMStreamConfig* config) override;
  STDMETHODIMP CreateNewStream(REFGUID type, IWMStreamConfig** config) override;
  STDMETHODIMP GetMutualExclusionCount(DWORD* count) override;
  STDMETHODIMP GetMutualExclusion(DWORD index, IWMMutualExclusion** exclusion) override;
  STDMETHODIMP RemoveMutualExclusion(IWMMutualExclusion* exclusion) override;
  STDMETHODIMP AddMutualExclusion(IWMMutualExclusion* exclusion) override;
  STDMETHODIMP CreateNewMutualExclusion(IWMMutualExclusion** exclusion) override;

  // Writes version_ without taking mutex_, so it belongs before the profile is shared between
  // threads.
  void SetVersion(WMT_VERSION version) { version_ = version; }

 private:
  int IndexOf(WORD number);  // under mutex_; -1 when absent

  std::mutex mutex_;
  // Profiles start at version 9 until SetVersion changes it.
  WMT_VERSION version_ = WMT_VER_9_0;
  std::wstring name_, description_;
  // Each entry holds one reference to a configuration the profile owns. The vector order is the
  // index used by GetStream.
  std::vector<dsb::ComPtr<WmStreamConfig>> streams_;
};

// Holds no state of its own beyond the reference count, so each call stands alone.
class WmProfileManager final : public IWMProfileManager, public WmRefCounted {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
  STDMETHODIMP CreateEmptyProfile(WMT_VERSION version, IWMProfile** profile) override;
  STDMETHODIMP LoadProfileByID(REFGUID id, IWMProfile** profile) override;
  STDMETHODIMP LoadProfileByData(const WCHAR* text, IWMProfile** profile) override;
  STDMETHODIMP SaveProfile(IWMProfile* profile, WCHAR* text, DWORD* length) override;
  STDMETHODIMP GetSystemProfileCount(DWORD* count) override;
  STDMETHODIMP LoadSystemProfile(DWORD index, IWMProfile** profile) override;
};

// The writer object: keeps the profile and file name it is given and the header attributes
// set on it. Writing samples through it is not offered (the ASF writer filter writes files).
class WmWriter final : public IWMWriter, public IWMHeaderInfo, public WmRefCounted {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
  // IWMWriter
  STDMETHODIMP SetProfileByID(REFGUID id) override;
  STDMETHODIMP SetProfile(IWMProfile* profile) override;
  STDMETHODIMP SetOutputFilename(const WCHAR* name) override;
  STDMETHODIMP GetInputCount(DWORD* count) override;
  STDMETHODIMP GetInputProps(DWORD input, IWMInputMediaProps** props) override;
  STDMETHODIMP SetInputProps(DWORD input, IWMInputMediaProps* props) override;
  STDMETHODIMP GetInputFormatCount(DWORD input, DWORD* count) override;
  STDMETHODIMP GetInputFormat(DWORD input, DWORD format, IWMInputMediaProps** props) override;
  STDMETHODIMP BeginWriting() override;
  STDMETHODIMP EndWriting() override;
  STDMETHODIMP AllocateSample(DWORD size, INSSBuffer** sample) override;
  STDMETHODIMP WriteSample(DWORD input, QWORD time, DWORD flags, INSSBuffer* sample) override;
  STDMETHODIMP Flush() override;
  // IWMHeaderInfo
  STDMETHODIMP GetAttributeCount(WORD stream, WORD* count) override;
  STDMETHODIMP GetAttributeByIndex(WORD index, WORD* stream, WCHAR* name, WORD* nameLength,
                                   WMT_ATTR_DATATYPE* type, BYTE* value, WORD* length) override;
  STDMETHODIMP GetAttributeByName(WORD* stream, LPCWSTR name, WMT_ATTR_DATATYPE* type,
                                  BYTE* value, WORD* length) override;
  STDMETHODIMP SetAttribute(WORD stream, LPCWSTR name, WMT_ATTR_DATATYPE type, const BYTE* value,
                            WORD length) override;
  STDMETHODIMP GetMarkerCount(WORD* count) override;
  STDMETHODIMP GetMarker(WORD index, WCHAR* name, WORD* nameLength, QWORD* time) override;
  STDMETHODIMP AddMarker(LPCWSTR_WMSDK_TYPE_SAFE name, QWORD time) override;
  STDMETHODIMP RemoveMarker(WORD index) override;
  STDMETHODIMP GetScriptCount(WORD* count) override;
  STDMETHODIMP GetScript(WORD index, WCHAR* type, WORD* typeLength, WCHAR* command,
                         WORD* commandLength, QWORD* time) override;
  STDMETHODIMP AddScript(LPCWSTR_WMSDK_TYPE_SAFE type, LPCWSTR_WMSDK_TYPE_SAFE command,
                         QWORD time) override;
  STDMETHODIMP RemoveScript(WORD index) override;

 private:
  // One header attribute as set through SetAttribute, with its value bytes copied into value.
  struct Attribute {
    WORD stream;
    std::wstring name;
    WMT_ATTR_DATATYPE type;
    std::vector<BYTE> value;
  };
  std::mutex mutex_;
  // Holds a reference to the profile given to SetProfile.
  dsb::ComPtr<IWMProfile> profile_;
  std::wstring file_;
  // Attributes in the order they were set.
  std::vector<Attribute> attributes_;
};
