/*
 * Builds the Windows Media ASF writer for a recording in a fixed order. The profile file is read
 * as UTF-16 and loaded into the process-wide profile. The writer filter is then created into its
 * role, given the target file and added to the graph. Next a WM writer object is made from the
 * profile, and finally the filter is configured with it. Each step returns on the first failure,
 * and earlier objects stay until ReleaseAsfWriterObjects.
 */
#include "recorder/engine/asf_writer_setup.h"

#include <new>
#include <vector>

#include "platform/dshow_asf.h"
#include "recorder/engine/com_ptr.h"
#include "recorder/engine/filter_toolkit.h"
#include "recorder/engine/wm_profile_file.h"
#include "recorder/engine/wm_runtime.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/trace.h"

IWMProfile* g_wmProfile = nullptr;
IWMWriter* g_wmWriter = nullptr;

namespace {

constexpr int kTracedProfileBytes = 4800;
constexpr LONGLONG kLargestProfileFile = 16 << 20;  // far beyond any profile; guards the buffer

// Reads the whole profile file as UTF-16 text ending in a zero character. Shows what went wrong
// and returns false on failure.
bool ReadProfileFile(HANDLE file, std::vector<wchar_t>& text) {
  if (GetFileType(file) != FILE_TYPE_DISK) {
    ShowMessage("FAILED 3");
    return false;
  }
  LARGE_INTEGER fileSize;
  if (!GetFileSizeEx(file, &fileSize) || fileSize.QuadPart < 0) {
    ShowMessage("FAILED 4");
    return false;
  }
  if (fileSize.QuadPart > kLargestProfileFile) {
    ShowMessage("FAILED 5");
    return false;
  }
  const DWORD size = DWORD(fileSize.QuadPart);
  try {
    // The size plus at least one whole zero character, whatever the byte count.
    text.assign(size / sizeof(wchar_t) + 2, L'\0');
  } catch (const std::bad_alloc&) {
    ShowMessage("FAILED 5");
    return false;
  }
  // A 7-byte file gets 5 characters (10 bytes); the read fills bytes 0 to 6, so character 4 stays
  // a whole zero.
  DWORD read = 0;
  // An empty file skips the read and leaves a buffer of two zero characters.
  return size == 0 || (ReadFile(file, text.data(), size, &read, nullptr) && read == size);
}

// Loads the profile file into g_wmProfile. Every failure is shown, then "FAILED 1".
void LoadProfile() {
  // Any profile from an earlier recording is released first, so g_wmProfile holds nothing stale
  // from it.
  ReleaseAndClear(g_wmProfile);
  bool loaded = false;
  ComPtr<IWMProfileManager> manager;
  FileHandle file;
  if (FAILED(WmCreateProfileManager(manager.out())) || !manager) {
    ShowMessage("Cannot create profile manager");
  } else {
    file.reset(CreateFileA(ProfileFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::vector<wchar_t> text;
    if (!file) {
      ShowMessage("Cannot create profile file");
    } else if (ReadProfileFile(file.get(), text)) {
      char traced[kTracedProfileBytes + 1] = {};
      // The buffer is one byte longer than the conversion limit and zero-initialised, so the
      // traced text stays terminated.
      WideCharToMultiByte(CP_ACP, 0, text.data(), -1, traced, kTracedProfileBytes, nullptr,
                          nullptr);
      Trace("\r\n%s\r\n", traced);
      // The profile manager takes the text as a zero-terminated string, which the extra characters
      // from ReadProfileFile provide.
      if (SUCCEEDED(manager->LoadProfileByData(text.data(), &g_wmProfile)) && g_wmProfile)
        loaded = true;
      else
        Trace("\r\nFAILED proFileManager");
    }
  }
  Trace("pProfile=0x%llx", PointerBits(g_wmProfile));
  file.reset();
  manager.reset();
  if (!loaded) ShowMessage("FAILED 1");
}

HRESULT MakeWriterObject(const wchar_t* path) {
  ReleaseAndClear(g_wmWriter);
  HRESULT hr = WmCreateWriter(&g_wmWriter);
  // A success code without an object becomes a failure, so the calls below never go through a null
  // writer.
  if (SUCCEEDED(hr) && !g_wmWriter) hr = E_NOINTERFACE;
  ComPtr<IWMHeaderInfo> header;
  if (SUCCEEDED(hr)) hr = g_wmWriter->QueryInterface(__uuidof(IWMHeaderInfo), header.outVoid());
  if (SUCCEEDED(hr)) hr = g_wmProfile ? g_wmWriter->SetProfile(g_wmProfile) : E_POINTER;
  if (SUCCEEDED(hr)) hr = g_wmWriter->SetOutputFilename(path);
  return hr;
}

HRESULT ConfigureWithProfile(IBaseFilter* writer) {
  ComPtr<IConfigAsfWriter> config;
  HRESULT hr = writer->QueryInterface(IID_IConfigAsfWriter, config.outVoid());
  Trace("\r\nConfiguring the ASF writer with profile 0x%llx", PointerBits(g_wmProfile));
  if (SUCCEEDED(hr)) hr = g_wmProfile ? config->ConfigureFilterUsingProfile(g_wmProfile) : E_POINTER;
  if (FAILED(hr)) {
    Trace("\r\nFailed to configure filter to use profile!  hr=0x%x\n", unsigned(hr));
    Trace("\r\nFailed to set profile!  hr=0x%x\n", unsigned(hr));
    return hr;
  }
  Trace("\r\nASF writer configured with the profile  hr=0x%x", unsigned(hr));
  return hr;
}

}  // namespace

HRESULT AddAsfWriter(const char* currentFile, IGraphBuilder* graph) {
  wchar_t path[261] = {};
  // A name that cannot be converted, or is too long for the 261 characters, leaves an empty path.
  if (!MultiByteToWideChar(CP_ACP, 0, currentFile ? currentFile : "", -1, path, 261))
    path[0] = L'\0';
  path[260] = L'\0';

  // A failed load is not acted on here: the configuration below then fails.
  LoadProfile();

  IBaseFilter* created = nullptr;
  HRESULT hr = CreateFilter(CLSID_WMAsfWriter, &created);
  // The result is stored in the role before hr is checked, so a failed creation stores whatever
  // created holds, null unless CreateFilter set it.
  g_graphSet.StoreRoleFilter(kRoleAsfWriter, created);
  if (FAILED(hr)) {
    Trace("\r\nFailed to create WMAsfWriter filter!  hr=0x%x\n", unsigned(hr));
    return hr;
  }
  IBaseFilter* writer = g_graphSet.RoleFilter(kRoleAsfWriter);

  ComPtr<IFileSinkFilter2> sink;
  hr = writer->QueryInterface(IID_IFileSinkFilter2, sink.outVoid());
  if (FAILED(hr)) {
    Trace("\r\nFailed to create QI IFileSinkFilter!  hr=0x%x\n", unsigned(hr));
    return hr;
  }
  hr = sink->SetFileName(path, nullptr);
  if (FAILED(hr)) {
    Trace("\r\nFailed to set target filename!  hr=0x%x\n", unsigned(hr));
    return hr;
  }
  hr = graph ? graph->AddFilter(writer, L"Mux") : E_POINTER;
  if (FAILED(hr)) {
    Trace("\r\nFailed to add Mux filter to graph!  hr=0x%x\n", unsigned(hr));
    return hr;
  }
  hr = MakeWriterObject(path);
  if (FAILED(hr)) {
    Trace("\r\nFailed to WMV create writer  hr=0x%x\n", unsigned(hr));
    return hr;
  }
  hr = ConfigureWithProfile(writer);
  if (FAILED(hr)) return hr;

  // Reached only when every step succeeded; on any failure the profile file stays on disk.
  DeleteFileA(ProfileFilePath().c_str());
  Trace("\r\nADD ASF WRITER OK pASFWriter=0x%llx", PointerBits(writer));
  return hr;
}

// Both globals end up null, so the next AddAsfWriter starts from nothing.
void ReleaseAsfWriterObjects() {
  ReleaseAndClear(g_wmWriter);
  ReleaseAndClear(g_wmProfile);
}
