/*
 * Tracks which user holds the graph set through one file-local holder. TakeGraph claims the set.
 * ResetGraphFor tears the graph down and recreates it while holding the claim. LetGoOfGraph and
 * GiveBackGraph return the set to nobody, but a user that does not hold it cannot reset or release
 * it.
 */
#include "recorder/engine/graph_owner.h"

#include "recorder/engine/graph_set.h"
#include "ui/message_box.h"
#include "ui/pump_wait.h"
#include "ui/trace.h"

namespace {

constexpr unsigned kGraphSettleMs = 1000;

GraphUser g_holder = GraphUser::kNobody;

}  // namespace

GraphUser GraphHolder() { return g_holder; }

bool GraphHeldBy(GraphUser user) { return g_holder == user; }

bool TakeGraph(GraphUser user) {
  if (g_holder == user) return true;
  if (g_holder != GraphUser::kNobody) {
    ShowMessage("Cannot access this function at this time");
    return false;
  }
  g_holder = user;
  return true;
}

bool ResetGraphFor(GraphUser user) {
  if (g_holder != GraphUser::kNobody && g_holder != user) return false;
  // Held through the wait below: whatever runs meanwhile finds the set taken.
  const GraphUser before = g_holder;
  g_holder = user;
  if (m_pMC) m_pMC->Stop();
  PumpWait(kGraphSettleMs);
  RemoveAndReleaseFilters();
  const HRESULT hr = RecreateGraphSet();
  if (FAILED(hr)) Trace("\r\nGraph set not created again: 0x%08x", unsigned(hr));
  // If nobody held the set when the reset started, it is free again afterwards. Only a prior
  // TakeGraph keeps the claim.
  if (before == GraphUser::kNobody) g_holder = GraphUser::kNobody;
  return true;
}

void LetGoOfGraph(GraphUser user) {
  if (g_holder == user) g_holder = GraphUser::kNobody;
}

void GiveBackGraph(GraphUser user) {
  if (ResetGraphFor(user)) LetGoOfGraph(user);
}
