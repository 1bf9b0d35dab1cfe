// Helpers of the recording-graph tests: lines the stand-ins write to the debugger output, stand-in
// registrations taken away for one test and put back, and a spy around the platform's AVI
// multiplexer that remembers how the recorder configured it.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "recorder/engine/graph_set.h"

// Every OutputDebugString line of the process (from any thread) while the object lives. The
// stand-in filters report what they were given this way.
class DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;
  std::vector<std::string> Lines() const;
  // The lines that contain text.
  std::vector<std::string> Containing(const std::string& text) const;
  void Clear();

  void Add(const char* line);

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
  void* handler_ = nullptr;
};

// A registry key with everything below it, taken away by the constructor (unless keep is set)
// and put back, exactly as it was, by the destructor; a key that did not exist is removed again.
// ok() is true when the key existed and, unless kept, is gone now.
class HiddenRegistryKey {
 public:
  HiddenRegistryKey(HKEY root, const std::wstring& path, bool keep = false);
  ~HiddenRegistryKey();
  HiddenRegistryKey(const HiddenRegistryKey&) = delete;
  HiddenRegistryKey& operator=(const HiddenRegistryKey&) = delete;
  bool ok() const { return ok_; }

  struct Value {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
  };
  struct Node {
    std::wstring name;
    std::vector<Value> values;
    std::vector<Node> children;
  };

 private:
  HKEY root_;
  std::wstring path_;
  Node saved_;
  enum { kUntouched, kAbsent, kSaved } state_ = kUntouched;
  bool ok_ = false;
};

// The filter-mapper entry that makes the device enumerator list name in category.
std::wstring FilterInstanceKey(const GUID& category, const std::string& name);
// The class key of a class id (its server registration).
std::wstring ClassKey(const CLSID& clsid);

// A filter a test needs from the prefix: its device category and display name.
struct NeededFilter {
  const GUID* category;
  const char* name;
};
// The MainConcept filters of the MPEG graphs, in the legacy filter category.
std::vector<NeededFilter> MpegStandIns();
// Why a test cannot run: the first needed filter that is not registered in the prefix, or empty.
std::string MissingStandIn(const std::vector<NeededFilter>& needed);

// What the recorder asked of the AVI multiplexer while the spy was in place.
struct AviMuxCalls {
  int masterStreamCalls = 0;
  long masterStream = 0;
  int modeCalls = 0;
  InterleavingMode mode = INTERLEAVE_NONE;
  int interleavingCalls = 0;
  REFERENCE_TIME interleave = 0, preroll = 0;
  bool prerollGiven = false;
};

// While it lives, CLSID_AviDest made in this process is the platform's own AVI multiplexer
// (from qcap.dll, whatever the class id is registered to) wrapped by a spy, through COM
// aggregation, that records the configuration calls and passes them on or fails them.
class AviMuxSpy {
 public:
  // What the spy does instead of passing a call on.
  struct Faults {
    bool noConfigAviMux = false;     // IConfigAviMux is not offered
    bool interleavingFails = false;  // put_Mode and put_Interleaving answer E_NOTIMPL
  };
  AviMuxSpy() : AviMuxSpy(Faults()) {}
  explicit AviMuxSpy(Faults faults);
  ~AviMuxSpy();
  AviMuxSpy(const AviMuxSpy&) = delete;
  AviMuxSpy& operator=(const AviMuxSpy&) = delete;
  bool ok() const { return cookie_ != 0; }
  int made() const;
  AviMuxCalls calls() const;

 private:
  DWORD cookie_ = 0;
};
