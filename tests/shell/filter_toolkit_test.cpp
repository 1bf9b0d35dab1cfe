// Finding filters and pins by exact name, listing names and the trace lines, against Wine's real
// device enumerator, filter mapper and filters (Smart Tee and AVI Mux under names of our own).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "recorder/engine/filter_toolkit.h"
#include "recorder/settings/settings_window_fields.h"
#include "tests/shell/dshow_test_support.h"

namespace {

// Device categories of the tests' own; the empty one never receives a registration.
const GUID kTestCategory = {0x6a0d3f51, 0x2c4e, 0x4b7a, {0x9e, 0x12, 0x5f, 0x33, 0x0c, 0x71, 0xa8, 0x01}};
// Receives kManyNames devices, all of the Smart Tee class.
const GUID kManyCategory = {0x6a0d3f51, 0x2c4e, 0x4b7a, {0x9e, 0x12, 0x5f, 0x33, 0x0c, 0x71, 0xa8, 0x02}};
const GUID kEmptyCategory = {0x6a0d3f51, 0x2c4e, 0x4b7a, {0x9e, 0x12, 0x5f, 0x33, 0x0c, 0x71, 0xa8, 0x03}};

// The number of devices registered in kManyCategory; the listing test expects every one of them in
// the name table.
constexpr int kManyNames = 12;  // more than the ten entries a table once had

// Registrations and one COM apartment are made once for the whole suite and kept behind heap
// pointers, so TearDownTestSuite controls the order in which they go. Each test also holds its own
// apartment, a fresh filter graph and a cleared trace.
class FilterToolkit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    apartment = new ComApartment;
    registrations = new std::vector<std::unique_ptr<RegisteredFilter>>;
    // The vector owns each registration, so deleting the vector removes them all; the last
    // argument is a description built from the name.
    auto add = [](const GUID& category, const std::wstring& name, const CLSID& clsid) {
      registrations->push_back(std::make_unique<RegisteredFilter>(
          category, name.c_str(), clsid, L"Tavlo toolkit test " + name));
    };
    add(kTestCategory, L"Tavlo Tee", CLSID_SmartTee);
    add(kTestCategory, L"Tavlo Mux ", CLSID_AviDest);  // the trailing blank is part of the name
    add(kTestCategory, L"Tavlo Second Tee", CLSID_SmartTee);
    for (int i = 1; i <= kManyNames; ++i)
      add(kManyCategory, L"Tavlo Device " + std::to_wstring(i), CLSID_SmartTee);
  }
  static void TearDownTestSuite() {
    // Registrations go before the category keys are deleted and before the suite's apartment is
    // released.
    delete registrations;
    // The mapper leaves the categories' empty keys behind: they are ours alone.
    for (const GUID* category : {&kTestCategory, &kManyCategory}) {
      // A GUID in braced text form is 38 characters, so 40 holds it with its terminator.
      wchar_t text[40];
      StringFromGUID2(*category, text, 40);
      // RegDeleteTreeW removes each category key together with any subkeys left under it.
      RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + text).c_str());
    }
    delete apartment;
  }
  void SetUp() override {
    // A failed registration stops the test in SetUp, before any lookup can miss for that reason.
    for (const auto& r : *registrations) ASSERT_TRUE(r->registered());
    // Any non-negative result counts as a created graph.
    ASSERT_GE(g_graphSet.Create(), 0);
    // Cleared after the graph is created, so each test's expected lines start from its own calls.
    trace.Clear();
  }
  void TearDown() override {
    g_graphSet.RemoveAndReleaseFilters();
    g_graphSet.ReleaseInterfaces();
  }
  static std::set<std::string> AsSet(const std::vector<std::string>& v) {
    return std::set<std::string>(v.begin(), v.end());
  }
  static std::string PinName(IPin* pin) {
    PIN_INFO info;
    if (!pin || FAILED(pin->QueryPinInfo(&info))) return "<none>";
    if (info.pFilter) info.pFilter->Release();
    return AnsiName(info.achName);
  }

  static ComApartment* apartment;
  static std::vector<std::unique_ptr<RegisteredFilter>>* registrations;
  // A per-test apartment, held alongside the suite's own.
  ComApartment com;
  TraceLines trace;
};

ComApartment* FilterToolkit::apartment = nullptr;
std::vector<std::unique_ptr<RegisteredFilter>>* FilterToolkit::registrations = nullptr;

TEST_F(FilterToolkit, FindsOnlyTheExactFriendlyName) {
  ComPtr<IBaseFilter> tee(FindFilter(kTestCategory, "Tavlo Tee"));
  ASSERT_TRUE(tee);
  EXPECT_EQ(ClassOf(tee.get()), CLSID_SmartTee);
  ComPtr<IBaseFilter> mux(FindFilter(kTestCategory, "Tavlo Mux "));
  ASSERT_TRUE(mux);
  EXPECT_EQ(ClassOf(mux.get()), CLSID_AviDest);

  // Each candidate is empty or differs from a registered name only by case, a leading or trailing
  // blank, or one character missing or added; none may match.
  for (const char* almost : {"tavlo tee", "TAVLO TEE", "Tavlo Tee ", " Tavlo Tee", "Tavlo Te",
                           "Tavlo Mux", "Tavlo Mux  ", ""}) {
    ComPtr<IBaseFilter> none(FindFilter(kTestCategory, almost));
    EXPECT_FALSE(none) << "'" << almost << "'";
  }
  // The name belongs to its category only.
  ComPtr<IBaseFilter> elsewhere(FindFilter(kManyCategory, "Tavlo Tee"));
  EXPECT_FALSE(elsewhere);
  EXPECT_TRUE(trace.lines.empty());  // finding alone traces nothing
}

TEST_F(FilterToolkit, FindAndAddPutsTheFilterInTheGraphUnderItsName) {
  ComPtr<IBaseFilter> tee(FindAndAddFilter(kTestCategory, "Tavlo Tee"));
  ASSERT_TRUE(tee);
  // A filter that is found and added traces two lines: a FOUND line with the filter's address, and
  // an Add line with hr 0x0.
  EXPECT_EQ(trace.lines, (std::vector<std::string>{
                             "\r\n\r\nFOUND Tavlo Tee. filter=" + Hex(tee.get()),
                             "\r\nAdd Tavlo Tee filter OK.  hr=0x0"}));
  ComPtr<IBaseFilter> inGraph;
  // The graph holds the filter under the friendly name searched for, and it is the same object
  // that was returned.
  ASSERT_EQ(g_graphSet.m_pGB->FindFilterByName(L"Tavlo Tee", inGraph.out()), S_OK);
  EXPECT_EQ(inGraph.get(), tee.get());
}

TEST_F(FilterToolkit, FailedFindAndAddTracesBothFailures) {
  ComPtr<IBaseFilter> none(FindAndAddFilter(kTestCategory, "tavlo tee"));
  EXPECT_FALSE(none);
  // Both steps are traced even though the find failed; 0x80004003 is E_POINTER.
  EXPECT_EQ(trace.lines, (std::vector<std::string>{
                             "\r\nFailed to find tavlo tee filter",
                             "\r\nFailed to add tavlo tee filter to graph!  hr=0x80004003"}));
  // Nothing is left in the graph after the failure.
  EXPECT_TRUE(GraphFilterNames(g_graphSet.m_pGB).empty());
}

TEST_F(FilterToolkit, EmptyCategoryFindsAndListsNothing) {
  ComPtr<ICreateDevEnum> devices;
  ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ICreateDevEnum, devices.outVoid()), S_OK);
  ComPtr<IEnumMoniker> monikers;
  // The device enumerator itself returns S_FALSE for a category with no entries, and the toolkit
  // calls below must cope with that.
  ASSERT_EQ(devices->CreateClassEnumerator(kEmptyCategory, monikers.out(), 0), S_FALSE);

  ComPtr<IBaseFilter> none(FindFilter(kEmptyCategory, "Tavlo Tee"));
  EXPECT_FALSE(none);
  none.reset(FindFilterListing(kEmptyCategory, "Tavlo Tee"));
  EXPECT_FALSE(none);
  // Seeded with a stale entry to show that listing empties the table even when nothing is found.
  g_deviceNames.names = {"left over"};
  EXPECT_EQ(ListDeviceNames(kEmptyCategory), S_FALSE);
  EXPECT_EQ(g_deviceNames.count(), 0);
  // FindFilter traces nothing, FindFilterListing traces its null result, and ListDeviceNames
  // traces a count of zero.
  EXPECT_EQ(trace.lines,
            (std::vector<std::string>{"\r\n\r\npFilter=0x0", "\r\n\r\nFilters=0"}));
}

TEST_F(FilterToolkit, ListingTracesEveryOtherName) {
  ComPtr<IBaseFilter> mux(FindFilterListing(kTestCategory, "Tavlo Mux "));
  ASSERT_TRUE(mux);
  EXPECT_EQ(ClassOf(mux.get()), CLSID_AviDest);
  ASSERT_FALSE(trace.lines.empty());
  // The last line gives the matched filter's address.
  EXPECT_EQ(trace.lines.back(), "\r\n\r\npFilter=" + Hex(mux.get()));
  // The names seen before the match, in the enumerator's order, never the match itself.
  std::vector<std::string> seen(trace.lines.begin(), trace.lines.end() - 1);
  for (const auto& line : seen)
    EXPECT_TRUE(line == "\r\nTavlo Tee" || line == "\r\nTavlo Second Tee") << line;

  trace.Clear();
  // "Tavlo" is a prefix of every registered name but matches none. So all three names are traced,
  // followed by the null result: four lines in all.
  ComPtr<IBaseFilter> none(FindFilterListing(kTestCategory, "Tavlo"));
  EXPECT_FALSE(none);
  EXPECT_EQ(AsSet(trace.lines), (std::set<std::string>{"\r\nTavlo Tee", "\r\nTavlo Mux ",
                                                       "\r\nTavlo Second Tee",
                                                       "\r\n\r\npFilter=0x0"}));
  EXPECT_EQ(trace.lines.size(), 4u);
  EXPECT_EQ(trace.lines.back(), "\r\n\r\npFilter=0x0");
}

TEST_F(FilterToolkit, DeviceNamesFillAGrowingTable) {
  // S_FALSE is the enumerator's end, reached after every entry was read.
  EXPECT_EQ(ListDeviceNames(kTestCategory), S_FALSE);  // the enumerator's end
  EXPECT_EQ(AsSet(g_deviceNames.names),
            (std::set<std::string>{"Tavlo Tee", "Tavlo Mux ", "Tavlo Second Tee"}));
  ASSERT_EQ(trace.lines.size(), 4u);
  EXPECT_EQ(trace.lines.back(), "\r\n\r\nFilters=3");
  // The traced names come in the same order as the table.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(trace.lines[i], "\r\n" + g_deviceNames.names[i]);

  // Listing again replaces the table; more than ten names are all kept.
  ListDeviceNames(kManyCategory);
  // The second listing replaces the first table instead of adding to it, so the count is exactly
  // kManyNames.
  ASSERT_EQ(g_deviceNames.count(), kManyNames);
  std::set<std::string> expected;
  for (int i = 1; i <= kManyNames; ++i) expected.insert("Tavlo Device " + std::to_string(i));
  EXPECT_EQ(AsSet(g_deviceNames.names), expected);
  EXPECT_EQ(trace.lines.back(), "\r\n\r\nFilters=12");
}

// Adds a standalone Smart Tee whose pins the tests look up; it is created but not put in the
// graph.
class Pins : public FilterToolkit {
 protected:
  void SetUp() override {
    FilterToolkit::SetUp();
    ASSERT_EQ(CreateFilter(CLSID_SmartTee, tee.out()), S_OK);
    trace.Clear();
  }
  ComPtr<IBaseFilter> tee;  // pins: input "Input", outputs "Capture" and "Preview"
};

TEST_F(Pins, FoundByExactNameAndDirection) {
  ComPtr<IPin> capture(GetPin(tee.get(), kPinOutput, "Capture"));
  ASSERT_TRUE(capture);
  EXPECT_EQ(PinName(capture.get()), "Capture");
  PIN_DIRECTION d;
  ASSERT_EQ(capture->QueryDirection(&d), S_OK);
  EXPECT_EQ(d, PINDIR_OUTPUT);
  // GetPin traces a header, then one line for each pin of the requested direction that it
  // examines, then a FOUND line for the match.
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"\r\n\r\nGet Pin Capture", "\r\nCapture",
                                                   "\r\nFOUND OUTPUT PIN Capture"}));

  trace.Clear();
  ComPtr<IPin> input(GetPin(tee.get(), kPinInput, "Input"));
  ASSERT_TRUE(input);
  EXPECT_EQ(PinName(input.get()), "Input");
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"\r\n\r\nGet Pin Input", "\r\nInput",
                                                   "\r\nFOUND INPUT PIN Input"}));

  ComPtr<IPin> preview(GetPin(tee.get(), kPinOutput, "Preview"));
  ASSERT_TRUE(preview);
  EXPECT_EQ(PinName(preview.get()), "Preview");

  // Misses by case, by a trailing blank, by the wrong direction, by a name that belongs to the
  // other direction, and by an empty name.
  struct Miss { PinDirection direction; const char* name; } misses[] = {
      {kPinOutput, "capture"}, {kPinOutput, "Capture "}, {kPinInput, "Capture"},
      {kPinOutput, "Input"},   {kPinInput, "input"},     {kPinOutput, ""}};
  // The Tee has one input pin and two output pins, so a miss traces one line more than the number
  // of pins in its direction.
  for (const auto& m : misses) {
    trace.Clear();
    ComPtr<IPin> none(GetPin(tee.get(), m.direction, m.name));
    EXPECT_FALSE(none) << m.name;
    ASSERT_FALSE(trace.lines.empty());
    EXPECT_EQ(trace.lines[0], std::string("\r\n\r\nGet Pin ") + m.name);
    // Every pin of the direction asked for is traced, none is found.
    EXPECT_EQ(trace.lines.size(), m.direction == kPinInput ? 2u : 3u) << m.name;
  }

  trace.Clear();
  // A null filter traces only the header and returns no pin.
  ComPtr<IPin> none(GetPin(nullptr, kPinOutput, "Capture"));
  EXPECT_FALSE(none);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"\r\n\r\nGet Pin Capture"});
}

TEST_F(Pins, NamesAreListedByDirection) {
  // A stale entry shows that listing replaces the table.
  g_outputPinNames.names = {"old"};
  EXPECT_GE(ListPinNames(tee.get(), kPinOutput), 0);
  EXPECT_EQ(g_outputPinNames.names, (std::vector<std::string>{"Capture", "Preview"}));
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"\r\n\r\nEnum Ouput Pins", "\r\nCapture",
                                                   "\r\nPreview"}));
  trace.Clear();
  EXPECT_GE(ListPinNames(tee.get(), kPinInput), 0);
  EXPECT_EQ(g_inputPinNames.names, std::vector<std::string>{"Input"});
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"\r\n\r\nEnum Input Pins", "\r\nInput"}));

  trace.Clear();
  // A null filter gives E_NOINTERFACE, empties the input table and traces only the header.
  EXPECT_EQ(ListPinNames(nullptr, kPinInput), E_NOINTERFACE);
  EXPECT_EQ(g_inputPinNames.count(), 0);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"\r\n\r\nEnum Input Pins"});
}

TEST_F(Pins, CountingAndSurvey) {
  ULONG pins = 99;
  // The 99 is overwritten with the Tee's three pins.
  EXPECT_EQ(CountTotalPins(tee.get(), &pins), S_OK);
  EXPECT_EQ(pins, 3u);
  // CountTotalPins traces the address of its output argument once for each pin counted: three
  // times here.
  const std::string counted = "\r\npulPins=" + Hex(&pins);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{counted, counted, counted}));

  trace.Clear();
  // A null filter and a null out pointer each give E_POINTER with one trace line.
  EXPECT_EQ(CountTotalPins(nullptr, &pins), E_POINTER);
  EXPECT_EQ(CountTotalPins(tee.get(), nullptr), E_POINTER);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"\r\nIn CountTotalPins hr = E_POINTER",
                                                   "\r\nIn CountTotalPins hr = E_POINTER"}));

  trace.Clear();
  // In the expected trace, the survey's own count returns E_POINTER and TOTAL PINS NOT FOUND. The
  // survey still goes on to list the input pins and then the output pins, filling both name
  // tables.
  EXPECT_GE(SurveyPins(tee.get()), 0);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{
                             "\r\nIn CountTotalPins hr = E_POINTER", "\r\nTOTAL PINS NOT FOUND",
                             "\r\n\r\nEnum Input Pins", "\r\nInput", "\r\n\r\nEnum Ouput Pins",
                             "\r\nCapture", "\r\nPreview"}));
  EXPECT_EQ(g_inputPinNames.names, std::vector<std::string>{"Input"});
  EXPECT_EQ(g_outputPinNames.names, (std::vector<std::string>{"Capture", "Preview"}));
}

TEST_F(Pins, PinAndGraphTraces) {
  ComPtr<IPin> capture(GetPin(tee.get(), kPinOutput, "Capture"));
  trace.Clear();
  // TracePin writes the variable name with the pin's address; a null pin shows as 0x0.
  TracePin("pOutScreen", capture.get());
  TracePin("pInpEncoder", nullptr);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"\r\npOutScreen=" + Hex(capture.get()),
                                                   "\r\npInpEncoder=0x0"}));

  ComPtr<IBaseFilter> mux;
  ASSERT_EQ(CreateFilter(CLSID_AviDest, mux.out()), S_OK);
  // The filters are added under names the test chooses, which shows that the trace reports the
  // names given when they were added.
  ASSERT_EQ(g_graphSet.m_pGB->AddFilter(tee.get(), L"Tee A"), S_OK);
  ASSERT_EQ(g_graphSet.m_pGB->AddFilter(mux.get(), L"Mux B"), S_OK);
  trace.Clear();
  TraceGraphFilters(g_graphSet.m_pGB);
  EXPECT_EQ(AsSet(trace.lines), (std::set<std::string>{"\r\nFound Graph Filter Name = Tee A",
                                                       "\r\nFound Graph Filter Name = Mux B"}));
  // One line per filter in the graph; a null graph traces nothing.
  EXPECT_EQ(trace.lines.size(), 2u);
  trace.Clear();
  TraceGraphFilters(nullptr);
  EXPECT_TRUE(trace.lines.empty());
}

TEST_F(FilterToolkit, CreateFilterReportsFailures) {
  // A class id that is never registered.
  const CLSID unknown = {0x6a0d3f51, 0x2c4e, 0x4b7a, {0x9e, 0x12, 0x5f, 0x33, 0x0c, 0x71, 0xa8, 0xff}};
  // Set to a non-null value first, to show that a failure clears the out pointer.
  IBaseFilter* filter = reinterpret_cast<IBaseFilter*>(1);
  HRESULT hr = CreateFilter(unknown, &filter);
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(filter, nullptr);
  // This trace line ends in a newline instead of starting with one; 0x80040154 is
  // REGDB_E_CLASSNOTREG.
  EXPECT_EQ(trace.lines,
            std::vector<std::string>{"CreateFilter: Failed to create filter!  hr=0x80040154\n"});
  // A null out pointer gives E_POINTER.
  EXPECT_EQ(CreateFilter(CLSID_SmartTee, nullptr), E_POINTER);

  ComPtr<IBaseFilter> tee;
  EXPECT_EQ(CreateFilter(CLSID_SmartTee, tee.out()), S_OK);
  EXPECT_EQ(ClassOf(tee.get()), CLSID_SmartTee);
}

}  // namespace
