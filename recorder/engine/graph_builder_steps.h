// The steps every recording graph builder repeats: adding a filter found by name into its role
// with the "Cannot install" message, and connecting two pins found by name.
#pragma once
#include "recorder/engine/filter_toolkit.h"
#include "recorder/engine/graph_set.h"

// Finds the filter by its friendly name in the category, adds it to m_pGB and keeps it in its
// role. When there is none, shows "Cannot install %s filter" with displayName and returns false.
bool AddFilterInRole(FilterRole role, REFCLSID category, const char* name,
                     const char* displayName);

// Finds the output pin of `from` and the input pin of `to` by name (each traced under its
// variable name) and connects them directly with m_pGB, without a media type. On failure shows
// `failure` and returns false. A pin that is not found counts as a failed connection.
bool ConnectNamedPins(IBaseFilter* from, const char* outPin, const char* outVariable,
                      IBaseFilter* to, const char* inPin, const char* inVariable,
                      const char* failure);

// Wide form of an ANSI path for DirectShow, at most 260 characters.
void WidePath(const char* ansi, wchar_t (&wide)[261]);
