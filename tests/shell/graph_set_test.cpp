// The program's graph set and its role filters against Wine's real filter graph.
#include <gtest/gtest.h>

#include "recorder/engine/filter_toolkit.h"
#include "recorder/engine/graph_set.h"
#include "recorder/settings/settings_window_fields.h"
#include "tests/shell/dshow_test_support.h"

namespace {

class GraphSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = CreateWindowExA(0, "STATIC", "graph events", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_settingsWindow = window;
  }
  void TearDown() override {
    g_graphSet.RemoveAndReleaseFilters();
    g_graphSet.ReleaseInterfaces();
    g_settingsWindow = nullptr;
    DestroyWindow(window);
  }
  static IBaseFilter* NewTee() {
    IBaseFilter* tee = nullptr;
    EXPECT_EQ(CreateFilter(CLSID_SmartTee, &tee), S_OK);
    return tee;
  }
  // References left on an object once ours is dropped (0: it is gone).
  static ULONG Extra(IUnknown* object) {
    object->AddRef();
    return object->Release() - 1;
  }

  ComApartment com;
  HWND window = nullptr;
};

TEST_F(GraphSetTest, CreationGivesEveryInterfaceOfOneGraph) {
  ASSERT_GE(g_graphSet.Create(), 0);
  ASSERT_NE(g_graphSet.m_pGB, nullptr);
  for (IUnknown* p :
       {static_cast<IUnknown*>(g_graphSet.m_pCapture), static_cast<IUnknown*>(g_graphSet.m_pMC),
        static_cast<IUnknown*>(g_graphSet.m_pME), static_cast<IUnknown*>(g_graphSet.pVW),
        static_cast<IUnknown*>(g_graphSet.pBV), static_cast<IUnknown*>(g_graphSet.pMP),
        static_cast<IUnknown*>(g_graphSet.pMS)})
    EXPECT_NE(p, nullptr);
  EXPECT_NE(g_graphSet.eventHandle, nullptr);

  // Every interface belongs to m_pGB's object, and the capture graph builder works on it.
  ComPtr<IUnknown> identity, other;
  ASSERT_EQ(g_graphSet.m_pGB->QueryInterface(IID_IUnknown, identity.outVoid()), S_OK);
  ASSERT_EQ(g_graphSet.m_pMC->QueryInterface(IID_IUnknown, other.outVoid()), S_OK);
  EXPECT_EQ(identity.get(), other.get());
  ASSERT_EQ(g_graphSet.pMS->QueryInterface(IID_IUnknown, other.outVoid()), S_OK);
  EXPECT_EQ(identity.get(), other.get());
  ComPtr<IGraphBuilder> attached;
  ASSERT_EQ(g_graphSet.m_pCapture->GetFiltergraph(attached.out()), S_OK);
  EXPECT_EQ(attached.get(), g_graphSet.m_pGB);

  g_graphSet.ReleaseInterfaces();
  for (IUnknown* p :
       {static_cast<IUnknown*>(g_graphSet.m_pGB), static_cast<IUnknown*>(g_graphSet.m_pCapture),
        static_cast<IUnknown*>(g_graphSet.m_pMC), static_cast<IUnknown*>(g_graphSet.m_pME),
        static_cast<IUnknown*>(g_graphSet.pVW), static_cast<IUnknown*>(g_graphSet.pBV),
        static_cast<IUnknown*>(g_graphSet.pMP), static_cast<IUnknown*>(g_graphSet.pMS)})
    EXPECT_EQ(p, nullptr);
  g_graphSet.ReleaseInterfaces();  // twice is harmless
}

TEST_F(GraphSetTest, RecreationDropsTheOldGraphWithEverythingInIt) {
  ASSERT_GE(g_graphSet.Create(), 0);
  ComPtr<IBaseFilter> tee(NewTee());
  ASSERT_EQ(g_graphSet.m_pGB->AddFilter(tee.get(), L"Tee"), S_OK);
  IGraphBuilder* old = g_graphSet.m_pGB;
  old->AddRef();

  ASSERT_GE(g_graphSet.Recreate(), 0);
  ASSERT_NE(g_graphSet.m_pGB, nullptr);
  // No reference of the set is left on the old graph, and the new one starts empty.
  EXPECT_EQ(old->Release(), 0u);
  EXPECT_TRUE(GraphFilterNames(g_graphSet.m_pGB).empty());

  // Creating over a live set does not leak it either.
  old = g_graphSet.m_pGB;
  old->AddRef();
  ASSERT_GE(g_graphSet.Create(), 0);
  EXPECT_EQ(old->Release(), 0u);
}

TEST_F(GraphSetTest, EventsReachTheSettingsWindowAndAreTaken) {
  ASSERT_GE(g_graphSet.Create(), 0);
  ComPtr<IMediaEventSink> sink;
  ASSERT_EQ(g_graphSet.m_pGB->QueryInterface(IID_IMediaEventSink, sink.outVoid()), S_OK);
  ASSERT_EQ(sink->Notify(EC_USER + 7, 1, 2), S_OK);

  MSG msg;
  bool arrived = false;
  for (int i = 0; i < 200 && !arrived; ++i) {
    arrived = PeekMessageA(&msg, window, kGraphNotifyMessage, kGraphNotifyMessage, PM_REMOVE);
    if (!arrived) Sleep(5);
  }
  ASSERT_TRUE(arrived) << "no WM_APP+1 for the settings window";
  EXPECT_EQ(kGraphNotifyMessage, 0x8001u);

  g_graphSet.lastEventTime = 0;
  EXPECT_EQ(g_graphSet.TakeEvent(), 1);
  EXPECT_NE(g_graphSet.lastEventTime, 0u);
  long code;
  LONG_PTR p1, p2;
  EXPECT_EQ(g_graphSet.m_pME->GetEvent(&code, &p1, &p2, 0), E_ABORT);  // the one event was taken

  // With the queue empty the handler changes nothing and still answers 1.
  g_graphSet.lastEventTime = 0;
  EXPECT_EQ(g_graphSet.TakeEvent(), 1);
  EXPECT_EQ(g_graphSet.lastEventTime, 0u);
  g_graphSet.ReleaseInterfaces();
  EXPECT_EQ(g_graphSet.TakeEvent(), 1);
}

TEST_F(GraphSetTest, RoleFiltersAreReplacedRemovedAndReleased) {
  ASSERT_GE(g_graphSet.Create(), 0);
  IBaseFilter* first = NewTee();
  IBaseFilter* second = NewTee();
  IBaseFilter* third = NewTee();
  ASSERT_TRUE(first && second && third);
  first->AddRef();
  second->AddRef();
  third->AddRef();  // our own references, to watch the role's

  g_graphSet.StoreRoleFilter(kRoleVideoEncoder, first);
  g_graphSet.StoreRoleFilter(kRoleVideoEncoder, second);  // replaces and releases the first
  EXPECT_EQ(Extra(first), 0u);
  EXPECT_EQ(g_graphSet.RoleFilter(kRoleVideoEncoder), second);
  g_graphSet.StoreRoleFilter(kRoleWaveWriter, third);
  ASSERT_EQ(g_graphSet.m_pGB->AddFilter(second, L"Encoder"), S_OK);
  ASSERT_EQ(g_graphSet.m_pGB->AddFilter(third, L"Wave"), S_OK);

  EXPECT_EQ(g_graphSet.RemoveAndReleaseFilters(), S_OK);
  EXPECT_TRUE(GraphFilterNames(g_graphSet.m_pGB).empty());
  for (int role = 0; role < kFilterRoleCount; ++role)
    EXPECT_EQ(g_graphSet.RoleFilter(FilterRole(role)), nullptr) << role;
  EXPECT_EQ(g_graphSet.pVW, nullptr);
  EXPECT_EQ(g_graphSet.pBV, nullptr);
  EXPECT_EQ(Extra(second), 0u);  // neither the role nor the graph holds them
  EXPECT_EQ(Extra(third), 0u);
  EXPECT_EQ(g_graphSet.RemoveAndReleaseFilters(), S_OK);  // nothing left to remove

  // A filter that is in no graph: the failed removal is the result, the filter is released.
  g_graphSet.StoreRoleFilter(kRoleMpegSink, first);
  first->AddRef();
  EXPECT_LT(g_graphSet.RemoveAndReleaseFilters(), 0);
  EXPECT_EQ(Extra(first), 0u);

  // Released without removal, as before a first creation.
  g_graphSet.StoreRoleFilter(kRoleAcmWrapper, second);
  second->AddRef();
  ASSERT_EQ(g_graphSet.m_pGB->AddFilter(second, L"Wrapper"), S_OK);
  g_graphSet.ReleaseRoleFilters();
  EXPECT_EQ(g_graphSet.RoleFilter(kRoleAcmWrapper), nullptr);
  EXPECT_EQ(GraphFilterNames(g_graphSet.m_pGB).size(), 1u);
  EXPECT_EQ(Extra(second), 1u);  // the graph's own reference

  first->Release();
  second->Release();
  third->Release();
}

}  // namespace
