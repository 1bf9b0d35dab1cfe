// Who uses the one graph set: nobody, the recording (from its start until it has stopped, its
// pauses included), the built-in player, or the audio test window. Each of them takes the set
// before it builds, runs or resets anything in it and gives it back when done, so none of them
// tears down a graph another one is using.
#pragma once

enum class GraphUser { kNobody, kRecording, kPlayer, kAudioTest };

GraphUser GraphHolder();
bool GraphHeldBy(GraphUser user);
// Takes the set for user (true when user holds it already). When another user holds it, says
// "Cannot access this function at this time" and returns false.
bool TakeGraph(GraphUser user);
// The graph reset for user: stops the graph, waits a second with the messages flowing, removes
// and releases every filter and creates a fresh set. user keeps the set. Nothing is done (false)
// while another user holds it.
bool ResetGraphFor(GraphUser user);
// user is done with the set it has reset: nobody holds it any more.
void LetGoOfGraph(GraphUser user);
// Resets the set for user and lets go of it.
void GiveBackGraph(GraphUser user);
