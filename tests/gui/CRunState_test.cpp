// The processing window's run rules as sequences of events, each with the
// answer the window must get: no photo, no driver, no event loop.
#include "gui/CRunState.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using ERequest = CRunState::ERequest;
using EEnd = CRunState::EEnd;

const char* name(ERequest r)
{
    switch (r) {
    case ERequest::Start: return "start";
    case ERequest::CancelAndRestart: return "cancel+restart";
    case ERequest::Restart: return "restart";
    case ERequest::Accept: return "accept";
    case ERequest::Nothing: return "nothing";
    }
    return "?";
}

const char* name(EEnd e)
{
    switch (e) {
    case EEnd::Completed: return "completed";
    case EEnd::Outdated: return "outdated";
    case EEnd::Superseded: return "superseded";
    case EEnd::Stopped: return "stopped";
    case EEnd::Failed: return "failed";
    }
    return "?";
}

// Words the answer of the calls that say whether the current run must be cancelled now. The same
// "-" stands for events that answer nothing, such as "run".
const char* cancel(bool c)
{
    return c ? "cancel" : "-";
}

const char* yes(bool b)
{
    return b ? "yes" : "no";
}

// One event of the window (what happened, or a question it asks) and the
// answer it gets.
std::string apply(CRunState& s, const std::string& event)
{
    if (event == "request") return name(s.request());
    // The final flag is set before the request, so the request already takes it into account: with
    // an up-to-date preview it answers accept, where a plain request answers nothing.
    if (event == "ok") {
        s.setFinalRun(true);
        return name(s.request());
    }
    if (event == "run") {
        s.runStarted();
        return "-";
    }
    // The argument tells how the run itself ended. Even after true the answer can be outdated,
    // superseded or stopped, depending on what came in during the run.
    if (event == "done") return name(s.runFinished(true));
    if (event == "fail") return name(s.runFinished(false));
    if (event == "change") return cancel(s.change(false));
    if (event == "change+auto") return cancel(s.change(true));
    if (event == "key+auto") return cancel(s.changeComing(true));
    if (event == "stop") return cancel(s.stop());
    if (event == "end") return cancel(s.end());
    if (event == "mode") return cancel(s.deferMode(15));
    if (event == "newdriver") {
        s.newDriver();
        return "-";
    }
    if (event == "again?") return yes(s.runAgain());
    if (event == "fresh?") return yes(s.previewUpToDate());
    if (event == "okNow?") return yes(s.okAcceptsNow());
    if (event == "steps?") return yes(s.showsSteps());
    if (event == "final?") return yes(s.finalRun());
    // Taking the mode also clears it, so a second "pending?" gets "none".
    if (event == "pending?") {
        const std::optional<int> mode = s.takePendingMode();
        return mode ? std::to_string(*mode) : "none";
    }
    // This text holds spaces, which no expected answer can, so a mistyped event fails its case.
    return "unknown event " + event;
}

struct SCase
{
    const char* what;
    // Events "name=answer", separated by spaces.
    const char* events;
};

// Each case starts with a new CRunState and plays its events on it in order, so an answer can
// depend on all the events before it in the case.
void check(const std::vector<SCase>& cases)
{
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRunState state;
        std::istringstream in(c.events);
        std::string token;
        int index = 0;
        // The stream splits at white space, so where a case is written as several literals, each
        // but the last must end in a space; otherwise two events would merge into one token.
        while (in >> token) {
            const size_t eq = token.find('=');
            // A token without "=" ends check, and the cases after it do not run. In
            // "request=start" the sign is at 7, which gives the event "request" and the answer
            // "start".
            ASSERT_NE(eq, std::string::npos) << token;
            const std::string event = token.substr(0, eq);
            EXPECT_EQ(apply(state, event), token.substr(eq + 1)) << "event " << index << ": " << event;
            ++index;
        }
    }
}

} // namespace

TEST(CRunState, RequestsStartRunsAndARequestDuringARunRestartsItOnceAfterItReturns)
{
    // In the third case the first request during the run asks for the cancel; the second answers
    // only restart, as the cancel is already given. Both lead to a single further run: "again?" is
    // yes after the superseded run and no after the next. In the fourth case a change alone
    // cancels nothing, so the run ends outdated, not superseded.
    check({
        {"a first request runs; the same values again do nothing",
         "fresh?=no request=start run=- steps?=yes done=completed fresh?=yes again?=no request=nothing"},
        {"a change makes the preview stale; the next request runs again",
         "request=start run=- done=completed change=- fresh?=no request=start"},
        {"requests during a run cancel it once, and one more run follows it",
         "request=start run=- request=cancel+restart steps?=no request=restart fresh?=no done=superseded "
         "fresh?=no again?=yes run=- done=completed again?=no fresh?=yes"},
        {"a run whose controls changed meanwhile is shown, but runs again",
         "request=start run=- change=- done=outdated fresh?=no again?=yes okNow?=no run=- done=completed fresh?=yes"},
        {"a failed run leaves the preview stale and a request runs again",
         "request=start run=- fail=failed fresh?=no again?=no request=start"},
        {"a new driver has completed nothing", "request=start run=- done=completed newdriver=- okNow?=no"},
    });
}

TEST(CRunState, OkAcceptsAfterACompletedRunWithTheCurrentValuesOnly)
{
    // The final flag survives a superseded run, because the run that follows is the one to
    // confirm, but a failure or a Stop clears it. After Stop the run still reports "done", yet the
    // preview stays stale, so the next "ok" has to start a run.
    check({
        {"up to date: OK accepts at once", "request=start run=- done=completed okNow?=yes ok=accept"},
        {"stale: OK runs first, and its completion is what accepts",
         "ok=start final?=yes run=- done=completed fresh?=yes okNow?=yes"},
        {"OK during a run: cancelled, and the run after it is the final one",
         "request=start run=- ok=cancel+restart done=superseded again?=yes final?=yes run=- done=completed"},
        {"a failed final run clears the confirmation", "ok=start run=- fail=failed final?=no"},
        {"Stop during the final run: no confirmation, and the stopped result is never reused",
         "ok=start run=- stop=cancel stop=- done=stopped final?=no again?=no fresh?=no okNow?=no ok=start"},
    });
}

TEST(CRunState, StopEndAndModeChangesCancelOnceAndDecideWhatFollows)
{
    // A mode change answers "cancel" when it is the first to end the run, and "-" when a request
    // has already done so. In the fifth case it also takes the place of the pending restart:
    // "again?" is no, and the mode is handed over once.
    check({
        {"Stop drops a pending restart", "request=start run=- request=cancel+restart stop=- done=stopped again?=no"},
        {"Stop with no run cancels nothing", "stop=- end=-"},
        {"the end of the window cancels and starts nothing more",
         "request=start run=- end=cancel done=stopped again?=no request=nothing pending?=none"},
        {"a run that completes after the window ended is no reason to run again",
         "request=start run=- change=- end=cancel done=stopped again?=no"},
        {"a mode change waits for the run, which does not restart",
         "request=start run=- request=cancel+restart mode=- done=superseded again?=no pending?=15 pending?=none"},
        {"Stop also drops the waiting mode change", "request=start run=- mode=cancel stop=- done=stopped pending?=none"},
    });
}

TEST(CRunState, AChangeDuringARunSupersedesItWhenItsResultWouldBeRunAgainAnyway)
{
    // A change cancels when a further run is certain: with auto-refresh on, or with a final run
    // pending. Otherwise the run goes on, still shows its steps and ends outdated. The second
    // "change+auto" gets "-" because the cancel was already given.
    check({
        {"auto-refresh on: the change cancels, the next run has the newest value",
         "request=start run=- change+auto=cancel change+auto=- done=superseded again?=yes run=- done=completed "
         "fresh?=yes"},
        {"a key held for the pane counts the same, before it applies",
         "request=start run=- key+auto=cancel done=superseded again?=yes"},
        {"auto-refresh off: the run goes on and its outdated result is run again",
         "request=start run=- change=- steps?=yes done=outdated again?=yes"},
        {"a final run pending: a change supersedes it, whatever auto-refresh",
         "ok=start run=- change=cancel done=superseded again?=yes final?=yes"},
        {"no run: a change cancels nothing", "change+auto=- key+auto=- fresh?=no"},
    });
}
