// Creating the WM ASF Writer filter for a Windows Media 9 recording: the profile file written
// just before is loaded through the profile manager, the filter is aimed at the current file,
// added to the graph as "Mux" and configured with the profile.
#pragma once
#include "recorder/engine/graph_set.h"
#include "platform/wmvcore.h"

extern IWMProfile* g_wmProfile;  // the loaded profile (null when loading failed)
extern IWMWriter* g_wmWriter;    // the WM writer object made from it

// The ASF writer filter is kept in the kRoleAsfWriter role. Negative on failure (the caller
// shows "Cannot install ASF Writer"); the profile file is deleted only on success.
HRESULT AddAsfWriter(const char* currentFile, IGraphBuilder* graph);

// Releases the profile and the writer object (with the graph's filters at every reset).
void ReleaseAsfWriterObjects();
