/*
 * Implements the wmvcore COM objects: stream configs, profiles, a profile manager and a writer. A
 * profile is built from profile text by FromText, each parsed stream turned into a WmStreamConfig.
 * GetStream and AddStream pass configs out and in only as copies made by CopyOf through the public
 * interfaces, so a caller never edits a config a profile holds; ReconfigStream is the way to
 * change one. The writer stores a profile and attributes in memory, and its writing calls return
 * E_NOTIMPL. Each object guards its fields with its own mutex, and every WmRefCounted object is
 * counted in g_live.
 */
#include "peers/wmvcore/wm_objects.h"

#include <dshow.h>
#include <mmreg.h>

#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Live WmRefCounted objects: raised by each constructor, lowered by each destructor, read by
// WmLiveObjects.
std::atomic<long> g_live{0};

// Format blocks larger than this are refused (real ones are a few hundred bytes).
constexpr size_t kMaxFormatBytes = 1 << 20;

// Two passes: the first call measures, the second fills the sized string; a failed measure yields
// an empty string.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

// length counts characters without a terminator, so the result carries no trailing zero.
std::string Utf8(const wchar_t* text, size_t length) {
  if (!length) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

// Copies the profile's GUID fields one by one into the platform GUID layout.
GUID ToGuid(const WmGuid& g) {
  GUID out;
  out.Data1 = g.data1;
  out.Data2 = g.data2;
  out.Data3 = g.data3;
  std::memcpy(out.Data4, g.data4, 8);
  return out;
}

// The two-call convention of the runtime's text getters: a null buffer asks for the length
// (characters with the terminating zero); a short buffer gets the length and an error.
template <class Length>
HRESULT CopyText(const std::wstring& text, WCHAR* buffer, Length* length) {
  // Length is WORD or DWORD, so the same code serves both getter widths.
  if (!length) return E_POINTER;
  const size_t needed = text.size() + 1;
  // For a WORD length, a 65535-character text needs 65536 and cannot be reported.
  if (needed > static_cast<Length>(-1)) return E_UNEXPECTED;
  if (!buffer) {
    *length = static_cast<Length>(needed);
    return S_OK;
  }
  // E.g. text "abc" needs 4; a buffer of 3 gets 4 back and kWmBufferTooSmall, a buffer of 4 gets
  // all four characters including the zero.
  if (*length < needed) {
    *length = static_cast<Length>(needed);
    return kWmBufferTooSmall;
  }
  std::memcpy(buffer, text.c_str(), needed * sizeof(WCHAR));
  *length = static_cast<Length>(needed);
  return S_OK;
}

void Report(const wchar_t* format, ...) {
  wchar_t line[512];
  va_list args;
  va_start(args, format);
  // Writing at most 511 and then forcing the last slot to zero keeps the line terminated when the
  // message is truncated.
  _vsnwprintf(line, 511, format, args);
  va_end(args);
  line[511] = L'\0';
  // The narrow call: Wine's debugger channel (WINEDEBUG=+debugstr) shows only that one.
  char narrow[3 * 512];
  // Three bytes per UTF-16 unit covers any UTF-8 expansion; a failed conversion drops the message.
  if (WideCharToMultiByte(CP_UTF8, 0, line, -1, narrow, sizeof narrow, nullptr, nullptr) > 0)
    OutputDebugStringA(narrow);
}

// The format block is a WAVEFORMATEX followed by the codec bytes, cbSize giving their count; e.g.
// 10 codec bytes give an 18 + 10 = 28 byte block with cbSize 10.
WmMediaType AudioType(const WmProfileStream& s) {
  WmMediaType t;
  t.majortype = MEDIATYPE_Audio;
  t.subtype = ToGuid(s.subType);
  t.formattype = FORMAT_WaveFormatEx;
  t.fixedSizeSamples = s.fixedSizeSamples;
  t.temporalCompression = s.temporalCompression;
  t.sampleSize = s.sampleSize;
  t.format.assign(sizeof(WAVEFORMATEX) + s.audio.codecData.size(), 0);
  auto* wave = reinterpret_cast<WAVEFORMATEX*>(t.format.data());
  wave->wFormatTag = s.audio.formatTag;
  wave->nChannels = s.audio.channels;
  wave->nSamplesPerSec = s.audio.samplesPerSec;
  wave->nAvgBytesPerSec = s.audio.avgBytesPerSec;
  wave->nBlockAlign = s.audio.blockAlign;
  wave->wBitsPerSample = s.audio.bitsPerSample;
  wave->cbSize = static_cast<WORD>(s.audio.codecData.size());
  if (!s.audio.codecData.empty())
    std::memcpy(t.format.data() + sizeof(WAVEFORMATEX), s.audio.codecData.data(),
                s.audio.codecData.size());
  return t;
}

// A fixed VIDEOINFOHEADER with no trailing bytes; the rectangle arrays are taken in left, top,
// right, bottom order.
WmMediaType VideoType(const WmProfileStream& s) {
  const WmVideoFormat& v = s.video;
  WmMediaType t;
  t.majortype = MEDIATYPE_Video;
  t.subtype = ToGuid(s.subType);
  t.formattype = FORMAT_VideoInfo;
  t.fixedSizeSamples = s.fixedSizeSamples;
  t.temporalCompression = s.temporalCompression;
  t.sampleSize = s.sampleSize;
  t.format.assign(sizeof(VIDEOINFOHEADER), 0);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(t.format.data());
  info->rcSource = {v.rcSource[0], v.rcSource[1], v.rcSource[2], v.rcSource[3]};
  info->rcTarget = {v.rcTarget[0], v.rcTarget[1], v.rcTarget[2], v.rcTarget[3]};
  info->dwBitRate = v.bitRate;
  info->dwBitErrorRate = v.bitErrorRate;
  info->AvgTimePerFrame = v.avgTimePerFrame;
  BITMAPINFOHEADER& bmi = info->bmiHeader;
  bmi.biSize = sizeof(BITMAPINFOHEADER);
  bmi.biWidth = v.width;
  bmi.biHeight = v.height;
  bmi.biPlanes = v.planes;
  bmi.biBitCount = v.bitCount;
  bmi.biCompression = v.compression;
  bmi.biSizeImage = v.sizeImage;
  bmi.biXPelsPerMeter = v.xPelsPerMeter;
  bmi.biYPelsPerMeter = v.yPelsPerMeter;
  bmi.biClrUsed = v.clrUsed;
  bmi.biClrImportant = v.clrImportant;
  return t;
}

}  // namespace

long WmLiveObjects() { return g_live; }

WmRefCounted::WmRefCounted() { ++g_live; }
WmRefCounted::~WmRefCounted() { --g_live; }

// The decremented count is kept in a local so nothing is read from the object after it is deleted.
ULONG WmRefCounted::ReleaseImpl() {
  ULONG left = --ref_;
  if (left == 0) delete this;
  return left;
}

// ----------------------------------------------------------------------------- WmStreamConfig

WmStreamConfig* WmStreamConfig::FromParsed(const WmProfileStream& parsed) {
  // Returns nullptr on allocation failure, which FromText reports as E_OUTOFMEMORY.
  auto* config = new (std::nothrow) WmStreamConfig();
  if (!config) return nullptr;
  config->number_ = parsed.number;
  config->name_ = Wide(parsed.name);
  config->connection_ = Wide(parsed.inputName);
  config->bitrate_ = parsed.bitrate;
  config->bufferWindow_ = parsed.bufferWindow;
  // Any kind other than audio gets the video layout.
  config->type_ = parsed.kind == WmStreamKind::kAudio ? AudioType(parsed) : VideoType(parsed);
  return config;
}

// Built only from interface calls, so the source may be any IWMStreamConfig that also exposes
// IWMMediaProps.
HRESULT WmStreamConfig::CopyOf(IWMStreamConfig* source, WmStreamConfig** copy) {
  if (!source || !copy) return E_POINTER;
  *copy = nullptr;
  // The ComPtr owns the copy, so each early return below releases it.
  dsb::ComPtr<WmStreamConfig> config(new (std::nothrow) WmStreamConfig());
  if (!config) return E_OUTOFMEMORY;
  WORD length = 0;
  HRESULT hr = source->GetStreamNumber(&config->number_);
  if (SUCCEEDED(hr)) hr = source->GetBitrate(&config->bitrate_);
  if (SUCCEEDED(hr)) hr = source->GetBufferWindow(&config->bufferWindow_);
  // First call of the two-call convention: asks only for the length; a length of 0 leaves the name
  // empty.
  if (SUCCEEDED(hr)) hr = source->GetStreamName(nullptr, &length);
  if (SUCCEEDED(hr) && length) {
    std::vector<WCHAR> text(length);
    hr = source->GetStreamName(text.data(), &length);
    // wcsnlen stops at the first zero, so the terminator is not stored in the name.
    if (SUCCEEDED(hr)) config->name_.assign(text.data(), wcsnlen(text.data(), text.size()));
  }
  // Reset because the name query overwrote it.
  length = 0;
  if (SUCCEEDED(hr)) hr = source->GetConnectionName(nullptr, &length);
  if (SUCCEEDED(hr) && length) {
    std::vector<WCHAR> text(length);
    hr = source->GetConnectionName(text.data(), &length);
    if (SUCCEEDED(hr)) config->connection_.assign(text.data(), wcsnlen(text.data(), text.size()));
  }
  dsb::ComPtr<IWMMediaProps> props;
  if (SUCCEEDED(hr)) hr = source->QueryInterface(__uuidof(IWMMediaProps), props.PutVoid());
  DWORD size = 0;
  if (SUCCEEDED(hr)) hr = props->GetMediaType(nullptr, &size);
  if (SUCCEEDED(hr)) {
    // The size must cover the structure plus at most kMaxFormatBytes of format, checked before
    // anything is allocated.
    if (size < sizeof(WM_MEDIA_TYPE) || size > sizeof(WM_MEDIA_TYPE) + kMaxFormatBytes)
      return E_INVALIDARG;
    std::vector<BYTE> buffer(size);
    auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
    hr = props->GetMediaType(type, &size);
    // SetMediaType copies the format bytes out of the local buffer, so the copy owns them once the
    // buffer is freed.
    if (SUCCEEDED(hr)) hr = config->SetMediaType(type);
  }
  // On any failure *copy stays null.
  if (FAILED(hr)) return hr;
  *copy = config.Detach();
  return S_OK;
}

STDMETHODIMP WmStreamConfig::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == __uuidof(IWMStreamConfig)) {
    *out = static_cast<IWMStreamConfig*>(this);
  } else if (iid == __uuidof(IWMMediaProps)) {
    *out = static_cast<IWMMediaProps*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// Takes the lock so WmProfile::IndexOf can read numbers of its stored configs while holding the
// profile's lock, profile first, stream second.
WORD WmStreamConfig::Number() {
  std::lock_guard<std::mutex> lock(mutex_);
  return number_;
}

STDMETHODIMP WmStreamConfig::GetStreamType(GUID* type) { return GetType(type); }

STDMETHODIMP WmStreamConfig::GetStreamNumber(WORD* number) {
  if (!number) return E_POINTER;
  *number = Number();
  return S_OK;
}

STDMETHODIMP WmStreamConfig::SetStreamNumber(WORD number) {
  // Stream numbers run from 1 to 63, the same range AddStream checks.
  if (number < 1 || number > 63) return NS_E_INVALID_STREAM;
  std::lock_guard<std::mutex> lock(mutex_);
  number_ = number;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetStreamName(WCHAR* name, WORD* length) {
  std::lock_guard<std::mutex> lock(mutex_);
  return CopyText(name_, name, length);
}

STDMETHODIMP WmStreamConfig::SetStreamName(LPCWSTR_WMSDK_TYPE_SAFE name) {
  if (!name) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetConnectionName(WCHAR* name, WORD* length) {
  std::lock_guard<std::mutex> lock(mutex_);
  return CopyText(connection_, name, length);
}

STDMETHODIMP WmStreamConfig::SetConnectionName(LPCWSTR_WMSDK_TYPE_SAFE name) {
  if (!name) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  connection_ = name;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetBitrate(DWORD* bitrate) {
  if (!bitrate) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *bitrate = bitrate_;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::SetBitrate(DWORD bitrate) {
  std::lock_guard<std::mutex> lock(mutex_);
  bitrate_ = bitrate;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetBufferWindow(DWORD* window) {
  if (!window) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *window = bufferWindow_;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::SetBufferWindow(DWORD window) {
  std::lock_guard<std::mutex> lock(mutex_);
  bufferWindow_ = window;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetType(GUID* type) {
  if (!type) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *type = type_.majortype;
  return S_OK;
}

// The media type and its format block in one buffer, the format right after the structure.
STDMETHODIMP WmStreamConfig::GetMediaType(WM_MEDIA_TYPE* type, DWORD* size) {
  if (!size) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  // E.g. a video type needs sizeof(WM_MEDIA_TYPE) plus sizeof(VIDEOINFOHEADER).
  const DWORD needed = static_cast<DWORD>(sizeof(WM_MEDIA_TYPE) + type_.format.size());
  if (!type) {
    *size = needed;
    return S_OK;
  }
  if (*size < needed) {
    *size = needed;
    return kWmBufferTooSmall;
  }
  // Zeroing first leaves every field not set below, such as pUnk, null.
  std::memset(type, 0, sizeof *type);
  type->majortype = type_.majortype;
  type->subtype = type_.subtype;
  type->bFixedSizeSamples = type_.fixedSizeSamples;
  type->bTemporalCompression = type_.temporalCompression;
  type->lSampleSize = type_.sampleSize;
  type->formattype = type_.formattype;
  type->cbFormat = static_cast<ULONG>(type_.format.size());
  // pbFormat points into the caller's own buffer just past the structure, so the result is one
  // self-contained block.
  type->pbFormat = type_.format.empty() ? nullptr : reinterpret_cast<BYTE*>(type + 1);
  if (!type_.format.empty()) std::memcpy(type + 1, type_.format.data(), type_.format.size());
  *size = needed;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::SetMediaType(WM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  // A nonzero cbFormat needs a pointer; cbFormat 0 with a null pointer clears the stored format.
  if ((type->cbFormat && !type->pbFormat) || type->cbFormat > kMaxFormatBytes) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  type_.majortype = type->majortype;
  type_.subtype = type->subtype;
  type_.formattype = type->formattype;
  type_.fixedSizeSamples = type->bFixedSizeSamples;
  type_.temporalCompression = type->bTemporalCompression;
  type_.sampleSize = type->lSampleSize;
  type_.format.assign(type->pbFormat, type->pbFormat + type->cbFormat);
  return S_OK;
}

// ---------------------------------------------------------------------------------- WmProfile

HRESULT WmProfile::FromText(const std::string& utf8, WmProfile** profile, std::string* error) {
  *profile = nullptr;
  WmProfileData data;
  // Parse failures report NS_E_INVALID_DATA with the parser's message left in *error.
  if (!ParseWmProfile(utf8, &data, error)) return NS_E_INVALID_DATA;
  dsb::ComPtr<WmProfile> made(new (std::nothrow) WmProfile());
  if (!made) return E_OUTOFMEMORY;
  made->version_ = static_cast<WMT_VERSION>(data.version);
  made->name_ = Wide(data.name);
  made->description_ = Wide(data.description);
  for (const auto& s : data.streams) {
    dsb::ComPtr<WmStreamConfig> config(WmStreamConfig::FromParsed(s));
    // Returning here releases made together with the streams already added.
    if (!config) return E_OUTOFMEMORY;
    made->streams_.push_back(std::move(config));
  }
  *profile = made.Detach();
  return S_OK;
}

STDMETHODIMP WmProfile::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == __uuidof(IWMProfile)) {
    *out = static_cast<IWMProfile*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The caller must hold mutex_; returns the first stream with that number, or -1.
int WmProfile::IndexOf(WORD number) {
  for (size_t i = 0; i < streams_.size(); ++i)
    if (streams_[i]->Number() == number) return static_cast<int>(i);
  return -1;
}

STDMETHODIMP WmProfile::GetVersion(WMT_VERSION* version) {
  if (!version) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *version = version_;
  return S_OK;
}

STDMETHODIMP WmProfile::GetName(WCHAR* name, DWORD* length) {
  std::lock_guard<std::mutex> lock(mutex_);
  return CopyText(name_, name, length);
}

STDMETHODIMP WmProfile::SetName(const WCHAR* name) {
  if (!name) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name;
  return S_OK;
}

STDMETHODIMP WmProfile::GetDescription(WCHAR* description, DWORD* length) {
  std::lock_guard<std::mutex> lock(mutex_);
  return CopyText(description_, description, length);
}

STDMETHODIMP WmProfile::SetDescription(const WCHAR* description) {
  if (!description) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  description_ = description;
  return S_OK;
}

STDMETHODIMP WmProfile::GetStreamCount(DWORD* count) {
  if (!count) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *count = static_cast<DWORD>(streams_.size());
  return S_OK;
}

STDMETHODIMP WmProfile::GetStream(DWORD index, IWMStreamConfig** config) {
  if (!config) return E_POINTER;
  *config = nullptr;
  // Holding a reference keeps the config alive for the copy even if it is removed once the lock is
  // released.
  dsb::ComPtr<WmStreamConfig> stream;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= streams_.size()) return E_INVALIDARG;
    stream = streams_[index];
  }
  WmStreamConfig* copy = nullptr;
  // The caller gets an independent copy; its edits reach the profile only through ReconfigStream.
  HRESULT hr = WmStreamConfig::CopyOf(stream.Get(), &copy);
  if (SUCCEEDED(hr)) *config = copy;
  return hr;
}

STDMETHODIMP WmProfile::GetStreamByNumber(WORD number, IWMStreamConfig** config) {
  if (!config) return E_POINTER;
  *config = nullptr;
  DWORD index = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    int found = IndexOf(number);
    if (found < 0) return NS_E_NO_STREAM;
    index = static_cast<DWORD>(found);
  }
  // The lock is released before GetStream because GetStream takes mutex_ itself and std::mutex is
  // not recursive.
  return GetStream(index, config);
}

STDMETHODIMP WmProfile::RemoveStream(IWMStreamConfig* config) {
  if (!config) return E_POINTER;
  WORD number = 0;
  // Streams are matched by number only, so any config with the same number removes the stored one.
  HRESULT hr = config->GetStreamNumber(&number);
  return FAILED(hr) ? hr : RemoveStreamByNumber(number);
}

STDMETHODIMP WmProfile::RemoveStreamByNumber(WORD number) {
  std::lock_guard<std::mutex> lock(mutex_);
  int found = IndexOf(number);
  if (found < 0) return NS_E_NO_STREAM;
  streams_.erase(streams_.begin() + found);
  return S_OK;
}

STDMETHODIMP WmProfile::AddStream(IWMStreamConfig* config) {
  WmStreamConfig* copy = nullptr;
  // The copy is made before locking, so the source's own methods run without the profile's lock
  // held.
  HRESULT hr = WmStreamConfig::CopyOf(config, &copy);
  if (FAILED(hr)) return hr;
  dsb::ComPtr<WmStreamConfig> stream(copy);
  const WORD number = stream->Number();
  std::lock_guard<std::mutex> lock(mutex_);
  // Numbers outside 1 to 63 and duplicates of a stored stream are refused.
  if (number < 1 || number > 63 || IndexOf(number) >= 0) return NS_E_INVALID_STREAM;
  streams_.push_back(std::move(stream));
  return S_OK;
}

STDMETHODIMP WmProfile::ReconfigStream(IWMStreamConfig* config) {
  WmStreamConfig* copy = nullptr;
  HRESULT hr = WmStreamConfig::CopyOf(config, &copy);
  if (FAILED(hr)) return hr;
  dsb::ComPtr<WmStreamConfig> stream(copy);
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces the stored stream whose number matches the copy's; there is no way to add one here.
  int found = IndexOf(stream->Number());
  if (found < 0) return NS_E_INVALID_STREAM;
  streams_[found] = std::move(stream);
  return S_OK;
}

STDMETHODIMP WmProfile::CreateNewStream(REFGUID type, IWMStreamConfig** config) {
  if (!config) return E_POINTER;
  *config = nullptr;
  if (type != MEDIATYPE_Audio && type != MEDIATYPE_Video) return E_INVALIDARG;
  // The new config is not added to the profile; the caller passes it to AddStream once it is
  // filled in.
  auto* stream = new (std::nothrow) WmStreamConfig();
  if (!stream) return E_OUTOFMEMORY;
  WM_MEDIA_TYPE mt = {};
  mt.majortype = type;
  // With cbFormat 0 this call cannot fail, so its result is not checked.
  stream->SetMediaType(&mt);
  *config = stream;
  return S_OK;
}

STDMETHODIMP WmProfile::GetMutualExclusionCount(DWORD* count) {
  if (!count) return E_POINTER;
  *count = 0;  // profiles of this runtime carry no mutual exclusions
  return S_OK;
}

STDMETHODIMP WmProfile::GetMutualExclusion(DWORD, IWMMutualExclusion** exclusion) {
  if (!exclusion) return E_POINTER;
  *exclusion = nullptr;
  // With a count of 0, every index is out of range.
  return E_INVALIDARG;
}

STDMETHODIMP WmProfile::RemoveMutualExclusion(IWMMutualExclusion*) { return E_INVALIDARG; }
STDMETHODIMP WmProfile::AddMutualExclusion(IWMMutualExclusion*) { return E_NOTIMPL; }

STDMETHODIMP WmProfile::CreateNewMutualExclusion(IWMMutualExclusion** exclusion) {
  if (exclusion) *exclusion = nullptr;
  return E_NOTIMPL;
}

// --------------------------------------------------------------------------- WmProfileManager

STDMETHODIMP WmProfileManager::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == __uuidof(IWMProfileManager)) {
    *out = static_cast<IWMProfileManager*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP WmProfileManager::CreateEmptyProfile(WMT_VERSION version, IWMProfile** profile) {
  if (!profile) return E_POINTER;
  auto* made = new (std::nothrow) WmProfile();
  if (!made) return E_OUTOFMEMORY;
  // The new profile holds no streams; only the version is set.
  made->SetVersion(version);
  *profile = made;
  return S_OK;
}

// This runtime has no system profiles: only profile texts are loaded.
STDMETHODIMP WmProfileManager::LoadProfileByID(REFGUID, IWMProfile** profile) {
  if (!profile) return E_POINTER;
  *profile = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP WmProfileManager::LoadProfileByData(const WCHAR* text, IWMProfile** profile) {
  if (!profile) return E_POINTER;
  *profile = nullptr;
  if (!text) return E_POINTER;
  // The text ends at its zero; one longer than any profile is refused unread past the limit.
  const size_t length = wcsnlen(text, kWmProfileMaxBytes + 1);
  if (length > kWmProfileMaxBytes) {
    Report(L"wmvcore: LoadProfileByData refused: the text is too long");
    return NS_E_INVALID_DATA;
  }
  std::string error;
  WmProfile* made = nullptr;
  // The parser works on UTF-8, and its error text is narrow, hence %hs below.
  HRESULT hr = WmProfile::FromText(Utf8(text, length), &made, &error);
  if (FAILED(hr)) {
    Report(L"wmvcore: LoadProfileByData refused: %hs", error.c_str());
    return hr;
  }
  DWORD count = 0;
  // The count is used only for the log line.
  made->GetStreamCount(&count);
  Report(L"wmvcore: LoadProfileByData: %lu stream(s)", count);
  *profile = made;
  return S_OK;
}

STDMETHODIMP WmProfileManager::SaveProfile(IWMProfile*, WCHAR*, DWORD*) { return E_NOTIMPL; }

STDMETHODIMP WmProfileManager::GetSystemProfileCount(DWORD* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP WmProfileManager::LoadSystemProfile(DWORD, IWMProfile** profile) {
  if (!profile) return E_POINTER;
  *profile = nullptr;
  return E_INVALIDARG;
}

// ----------------------------------------------------------------------------------- WmWriter

STDMETHODIMP WmWriter::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == __uuidof(IWMWriter)) {
    *out = static_cast<IWMWriter*>(this);
  } else if (iid == __uuidof(IWMHeaderInfo)) {
    *out = static_cast<IWMHeaderInfo*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP WmWriter::SetProfileByID(REFGUID) { return E_NOTIMPL; }

STDMETHODIMP WmWriter::SetProfile(IWMProfile* profile) {
  if (!profile) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  // The writer keeps the caller's profile object itself, so later edits to it change
  // GetInputCount.
  profile_ = dsb::ComPtr<IWMProfile>::Share(profile);
  return S_OK;
}

STDMETHODIMP WmWriter::SetOutputFilename(const WCHAR* name) {
  if (!name) return E_POINTER;
  if (!*name) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  file_ = name;
  Report(L"wmvcore: writer output file %ls", name);
  return S_OK;
}

STDMETHODIMP WmWriter::GetInputCount(DWORD* count) {
  if (!count) return E_POINTER;
  dsb::ComPtr<IWMProfile> profile;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The pointer is copied under the writer's lock and used outside it, so the profile's lock is
    // never taken while the writer's is held.
    profile = profile_;
  }
  // Without a profile there are no inputs to count.
  if (!profile) return NS_E_INVALID_REQUEST;
  return profile->GetStreamCount(count);
}

// Writing through the writer object is not part of this runtime.
STDMETHODIMP WmWriter::GetInputProps(DWORD, IWMInputMediaProps** props) {
  if (props) *props = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP WmWriter::SetInputProps(DWORD, IWMInputMediaProps*) { return E_NOTIMPL; }
STDMETHODIMP WmWriter::GetInputFormatCount(DWORD, DWORD*) { return E_NOTIMPL; }
STDMETHODIMP WmWriter::GetInputFormat(DWORD, DWORD, IWMInputMediaProps** props) {
  if (props) *props = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP WmWriter::BeginWriting() { return E_NOTIMPL; }
STDMETHODIMP WmWriter::EndWriting() { return E_NOTIMPL; }
STDMETHODIMP WmWriter::AllocateSample(DWORD, INSSBuffer** sample) {
  if (sample) *sample = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP WmWriter::WriteSample(DWORD, QWORD, DWORD, INSSBuffer*) { return E_NOTIMPL; }
STDMETHODIMP WmWriter::Flush() { return E_NOTIMPL; }

STDMETHODIMP WmWriter::GetAttributeCount(WORD stream, WORD* count) {
  if (!count) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  WORD n = 0;
  // Attributes are kept per stream number, and the count covers only those of the given stream.
  for (const auto& a : attributes_)
    if (a.stream == stream) ++n;
  *count = n;
  return S_OK;
}

STDMETHODIMP WmWriter::GetAttributeByIndex(WORD index, WORD* stream, WCHAR* name, WORD* nameLength,
                                           WMT_ATTR_DATATYPE* type, BYTE* value, WORD* length) {
  if (!stream || !nameLength || !type || !length) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  WORD seen = 0;
  for (const auto& a : attributes_) {
    // Because of the short-circuit, seen advances only on attributes of this stream; e.g. with
    // [stream 0 A, stream 1 B, stream 0 C], stream 0 index 1 returns C.
    if (a.stream != *stream || seen++ != index) continue;
    HRESULT hr = CopyText(a.name, name, nameLength);
    // A short name buffer fails here, before any value is written.
    if (FAILED(hr)) return hr;
    *type = a.type;
    // Fits a WORD because SetAttribute takes the length as a WORD.
    const WORD needed = static_cast<WORD>(a.value.size());
    // A null value buffer only reports the length.
    if (value && *length < needed) {
      *length = needed;
      return kWmBufferTooSmall;
    }
    if (value && needed) std::memcpy(value, a.value.data(), needed);
    *length = needed;
    return S_OK;
  }
  return E_INVALIDARG;
}

STDMETHODIMP WmWriter::GetAttributeByName(WORD* stream, LPCWSTR name, WMT_ATTR_DATATYPE* type,
                                          BYTE* value, WORD* length) {
  if (!stream || !name || !type || !length) return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& a : attributes_) {
    if (a.stream != *stream || a.name != name) continue;
    *type = a.type;
    const WORD needed = static_cast<WORD>(a.value.size());
    if (value && *length < needed) {
      *length = needed;
      return kWmBufferTooSmall;
    }
    if (value && needed) std::memcpy(value, a.value.data(), needed);
    *length = needed;
    return S_OK;
  }
  return E_INVALIDARG;  // no such attribute
}

STDMETHODIMP WmWriter::SetAttribute(WORD stream, LPCWSTR name, WMT_ATTR_DATATYPE type,
                                    const BYTE* value, WORD length) {
  // An empty name, or a nonzero length with no value, is refused.
  if (!name || !*name || (length && !value)) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  Attribute attribute{stream, name, type, std::vector<BYTE>(value, value + length)};
  // An attribute with the same stream and name is replaced where it stands; otherwise the new one
  // goes at the end, keeping index order stable.
  for (auto& a : attributes_)
    if (a.stream == stream && a.name == name) {
      a = std::move(attribute);
      return S_OK;
    }
  attributes_.push_back(std::move(attribute));
  return S_OK;
}

// Markers and scripts are not kept by this runtime.
STDMETHODIMP WmWriter::GetMarkerCount(WORD* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
// With a marker count of 0, every index is out of range.
STDMETHODIMP WmWriter::GetMarker(WORD, WCHAR*, WORD*, QWORD*) { return E_INVALIDARG; }
STDMETHODIMP WmWriter::AddMarker(LPCWSTR_WMSDK_TYPE_SAFE, QWORD) { return E_NOTIMPL; }
STDMETHODIMP WmWriter::RemoveMarker(WORD) { return E_INVALIDARG; }
STDMETHODIMP WmWriter::GetScriptCount(WORD* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
// With a script count of 0, every index is out of range.
STDMETHODIMP WmWriter::GetScript(WORD, WCHAR*, WORD*, WCHAR*, WORD*, QWORD*) { return E_INVALIDARG; }
STDMETHODIMP WmWriter::AddScript(LPCWSTR_WMSDK_TYPE_SAFE, LPCWSTR_WMSDK_TYPE_SAFE, QWORD) {
  return E_NOTIMPL;
}
STDMETHODIMP WmWriter::RemoveScript(WORD) { return E_INVALIDARG; }
