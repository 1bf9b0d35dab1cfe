// The recording's phase: what a press does in each phase, and how the operations nest when one
// arrives while another waits with the messages flowing. Each sequence below is the one the
// recording control makes for that situation.
#include <gtest/gtest.h>

#include "recorder/engine/recording_phase.h"

namespace {

using P = RecordingPhase;
using O = PressOutcome;
using Ticket = RecordingLifecycle::Ticket;

RecordingLifecycle Running() {
  RecordingLifecycle l;
  Ticket start;
  l.BeginStart(start);
  l.SegmentStarts();
  l.End(start);
  return l;
}

RecordingLifecycle Paused() {
  RecordingLifecycle l = Running();
  const Ticket pause = l.BeginPause();
  l.GraphGone();
  l.SegmentsKept();
  l.End(pause);
  return l;
}

TEST(RecordingPhase, WhatEachPressDoesInEachPhase) {
  struct Row {
    P phase;
    O record, stopArea, playPause, hotKey;
  };
  const Row rows[] = {
      {P::kIdle, O::kStart, O::kStop, O::kPauseOperation, O::kStart},
      {P::kStarting, O::kRemember, O::kRemember, O::kIgnore, O::kRemember},
      {P::kRunning, O::kRecordStops, O::kStop, O::kPauseOperation, O::kStop},
      {P::kPausing, O::kRemember, O::kRemember, O::kIgnore, O::kRemember},
      {P::kPaused, O::kRecordStops, O::kStop, O::kPauseOperation, O::kRecordStops},
      {P::kResuming, O::kRemember, O::kRemember, O::kIgnore, O::kRemember},
      {P::kStopping, O::kIgnore, O::kIgnore, O::kIgnore, O::kIgnore},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(PhaseName(r.phase));
    EXPECT_EQ(OutcomeOf(r.phase, Press::kRecord), r.record);
    EXPECT_EQ(OutcomeOf(r.phase, Press::kStopArea), r.stopArea);
    EXPECT_EQ(OutcomeOf(r.phase, Press::kPlayPause), r.playPause);
    EXPECT_EQ(OutcomeOf(r.phase, Press::kHotKey), r.hotKey);
  }
  EXPECT_EQ(PendingStopOutcome(P::kRunning), O::kStop);
  EXPECT_EQ(PendingStopOutcome(P::kPaused), O::kRecordStops);
  EXPECT_EQ(PendingStopOutcome(P::kIdle), O::kIgnore);
}

TEST(RecordingPhase, AStopDuringAStartIsCarriedOutWhenTheStartHasEnded) {
  RecordingLifecycle l;
  EXPECT_FALSE(l.Busy());
  EXPECT_FALSE(l.InProgress());
  Ticket start;
  ASSERT_TRUE(l.BeginStart(start));
  EXPECT_EQ(l.phase(), P::kStarting);
  EXPECT_TRUE(l.Busy());
  Ticket nested;
  EXPECT_FALSE(l.BeginStart(nested));  // Record's start guard
  EXPECT_TRUE(l.RememberStop(StopAsker::kButton));
  EXPECT_TRUE(l.RememberStop(StopAsker::kHotKey));  // taken, but the first asker stays
  l.SegmentStarts();
  EXPECT_EQ(l.phase(), P::kStarting);  // still waiting for its graph
  l.End(start);
  EXPECT_EQ(l.phase(), P::kRunning);
  EXPECT_FALSE(l.Busy());
  EXPECT_EQ(l.TakePendingStop(), StopAsker::kButton);
  EXPECT_EQ(l.TakePendingStop(), StopAsker::kNone);
}

// A failed start stops inside it: that stop is one of the start's steps, so nothing else
// starts while its graph set is reset; the start ends idle with nothing left to stop.
TEST(RecordingPhase, AFailedStartStopsAsOneOfItsStepsAndEndsIdle) {
  RecordingLifecycle l;
  Ticket start;
  ASSERT_TRUE(l.BeginStart(start));
  EXPECT_TRUE(l.RememberStop(StopAsker::kHotKey));
  l.SegmentStarts();
  const Ticket stop = l.BeginStop();  // the build failed
  EXPECT_FALSE(stop.owner);
  l.GraphGone();
  l.End(stop);
  EXPECT_EQ(l.phase(), P::kStarting);
  EXPECT_TRUE(l.Busy());
  l.End(start);
  EXPECT_EQ(l.phase(), P::kIdle);
  EXPECT_EQ(l.pendingStop(), StopAsker::kNone);  // nothing left to stop
}

TEST(RecordingPhase, AStopDuringAPauseIsCarriedOutOnThePausedRecording) {
  RecordingLifecycle l = Running();
  ASSERT_EQ(l.phase(), P::kRunning);
  const Ticket pause = l.BeginPause();
  EXPECT_EQ(l.phase(), P::kPausing);
  EXPECT_TRUE(l.InProgress());
  Ticket nested;
  EXPECT_FALSE(l.BeginStart(nested));
  EXPECT_TRUE(l.RememberStop(StopAsker::kButton));
  l.GraphGone();  // segment end
  l.SegmentsKept();
  l.End(pause);
  EXPECT_EQ(l.phase(), P::kPaused);
  EXPECT_TRUE(l.SegmentsPaused());
  EXPECT_EQ(PendingStopOutcome(l.phase()), O::kRecordStops);
  EXPECT_EQ(l.TakePendingStop(), StopAsker::kButton);
}

TEST(RecordingPhase, AResumeStartsOneSegmentAndAStopDuringItWaitsForIt) {
  RecordingLifecycle l = Paused();
  ASSERT_EQ(l.phase(), P::kPaused);

  const Ticket resume = l.BeginPause();
  EXPECT_EQ(l.phase(), P::kResuming);
  Ticket start;
  ASSERT_TRUE(l.BeginStart(start));  // the pause operation's own start of the segment
  EXPECT_FALSE(start.owner);
  l.SegmentGone();  // the resume begins: the pause state is cleared
  Ticket nested;
  EXPECT_FALSE(l.BeginStart(nested));
  EXPECT_TRUE(l.RememberStop(StopAsker::kHotKey));
  l.SegmentStarts();
  l.End(start);
  EXPECT_EQ(l.phase(), P::kResuming);
  l.End(resume);
  EXPECT_EQ(l.phase(), P::kRunning);
  EXPECT_EQ(PendingStopOutcome(l.phase()), O::kStop);
  EXPECT_EQ(l.TakePendingStop(), StopAsker::kHotKey);
}

// Stop while paused: the stop resumes (a segment records) and then ends that segment; it stays
// "stopping" throughout, and a second stop meanwhile is that same stop.
TEST(RecordingPhase, AStopStaysStoppingThroughItsOwnResumeAndJoin) {
  RecordingLifecycle l = Paused();
  const Ticket stop = l.BeginStop();
  EXPECT_TRUE(l.Busy());
  EXPECT_FALSE(l.RememberStop(StopAsker::kButton));
  const Ticket resume = l.BeginPause();
  EXPECT_FALSE(resume.owner);
  Ticket start;
  ASSERT_TRUE(l.BeginStart(start));
  EXPECT_FALSE(start.owner);
  l.SegmentGone();
  l.SegmentStarts();
  l.End(start);
  l.End(resume);
  EXPECT_EQ(l.phase(), P::kStopping);
  EXPECT_TRUE(l.SegmentRecording());
  const Ticket join = l.BeginPause();  // a stop of a recording paused before joins its last segment
  EXPECT_FALSE(join.owner);
  const Ticket inner = l.BeginStop();  // that join failed and stops
  EXPECT_FALSE(inner.owner);
  l.GraphGone();
  l.End(inner);
  l.End(join);
  EXPECT_EQ(l.phase(), P::kStopping);
  l.End(stop);
  EXPECT_EQ(l.phase(), P::kIdle);
  EXPECT_EQ(l.pendingStop(), StopAsker::kNone);
}

// Record while paused: the record operation's stop branch takes no phase of its own; it marks
// the segment as running (so that the stop joins what is on disk) and the stop owns the phase.
TEST(RecordingPhase, RecordWhilePausedIsAStopOfTheRecordOperation) {
  RecordingLifecycle l = Paused();
  l.SegmentStarts();
  const Ticket stop = l.BeginStop();
  EXPECT_TRUE(stop.owner);
  EXPECT_EQ(l.phase(), P::kStopping);
  const Ticket join = l.BeginPause();
  EXPECT_FALSE(join.owner);
  l.GraphGone();
  l.SegmentsKept();
  l.End(join);
  l.SegmentGone();
  l.End(stop);
  EXPECT_EQ(l.phase(), P::kIdle);
}

// A join that fails stops the recording as one of the pause's steps; the user is told before
// the pause ends, and nothing starts meanwhile.
TEST(RecordingPhase, AFailedJoinStopsTheRecordingAndThePauseEndsIdle) {
  RecordingLifecycle l = Running();
  const Ticket pause = l.BeginPause();
  ASSERT_TRUE(pause.owner);
  l.GraphGone();
  l.SegmentsKept();
  l.SegmentGone();  // the join failed
  const Ticket stop = l.BeginStop();
  EXPECT_FALSE(stop.owner);
  l.End(stop);
  EXPECT_EQ(l.phase(), P::kPausing);
  Ticket start;
  EXPECT_FALSE(l.BeginStart(start));
  l.End(pause);
  EXPECT_EQ(l.phase(), P::kIdle);
}

// Play/Pause while idle plays a file or controls the player: no phase, and nothing is busy.
TEST(RecordingPhase, ThePauseOperationWhileIdleTakesNoPhase) {
  RecordingLifecycle l;
  const Ticket play = l.BeginPause();
  EXPECT_FALSE(play.owner);
  EXPECT_FALSE(l.Busy());
  EXPECT_FALSE(l.InProgress());
  EXPECT_FALSE(l.RememberStop(StopAsker::kButton));
  l.End(play);
  EXPECT_EQ(l.phase(), P::kIdle);
}

}  // namespace
