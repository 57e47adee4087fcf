/*
 * Enhances a list of images into a folder, with a separate process for each run. Plan checks the
 * folder and turns the inputs into jobs; Run then works through the jobs in one loop on one
 * thread. The loop starts processes with Spawn, sleeps in WaitForChildren until one of them writes
 * or ends, and lets finish settle what became of its file. A process answers through its exit
 * status and its standard error, and its peak memory helps decide how many may run together. A
 * file refused for want of memory is tried once more by itself.
 */
#include "cli/CFolderRun.h"

#include "cli/CProgressLine.h"
#include "host/CCommandTool.h"
#include "host/CImageOutput.h"
#include "host/CImageSource.h"
#include "host/CInterrupt.h"
#include "host/CMemoryBudget.h"

#include <tbb/info.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>

namespace {

// A file's run: this process's own program, in a process of its own.
const char* const kOwnProgram = "/proc/self/exe";
// The share of the memory a file's run may take (not for users: the
// folder run gives it to each of its runs).
const char* const kMemoryOption = "--memory-limit";
// How a run says that its image needs more than its share.
const char* const kNotEnoughMemory = "not enough memory";

// Only the last extension goes: "a.b.png" keeps "a.b". A name without a dot, or with its only dot
// in front as in ".scan", is kept whole and the extension is added to it.
std::string ReplaceExtension(const std::string& name, CImageFiles::Format format)
{
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return stem + CImageFiles::ExtensionOf(format);
}

// What became of one file.
struct SFileRun
{
    // Waiting is a run refused for memory that is to be repeated. Reports are given in job order
    // and stop at the first run that is not Done, so a Waiting one holds back those after it.
    enum class State { Pending, Running, Waiting, Done };
    State state = State::Pending;
    std::string message; // the complaint, empty when it was written
};

// A file's run in progress: its process and what it says.
struct SChild
{
    pid_t pid = -1;
    int err = -1; // its standard error
    std::string text;
    size_t job = 0;
    // This run was given the whole memory, so another refusal is final.
    bool alone = false;
};

// Starts the program with its standard output discarded and its standard error on a pipe. On
// success the child holds the pid and the read end, which finish has to reap and close; on failure
// no descriptor stays open.
bool Spawn(const std::string& program, const std::vector<std::string>& args, SChild& child, std::string& error)
{
    int err[2];
    // Close-on-exec keeps these ends out of other children, where a stray write end would delay
    // the end of file that marks a run's end. The copy made by dup2 does not carry the flag, so
    // the child's standard error stays open.
    if (pipe2(err, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // A child inherits the signal mask, so it is emptied; a blocked SIGTERM would not stop the
    // run.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int result = posix_spawn(&child.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, the read end reports end of file once the child's side
    // is gone.
    close(err[1]);
    // posix_spawn returns its error number instead of setting errno.
    if (result != 0) {
        close(err[0]);
        error = std::strerror(result);
        return false;
    }
    child.err = err[0];
    return true;
}

// Waits until a run says something or ends (or, when `watchSignals`, a signal
// comes), and hands each run that ended to `finish`.
void WaitForChildren(std::vector<SChild>& children, bool watchSignals, const std::function<void(SChild&)>& finish)
{
    // Entry c of fds belongs to children[c]; the wake descriptor goes last so that it does not
    // shift them.
    std::vector<pollfd> fds;
    for (const SChild& child : children)
        fds.push_back({child.err, POLLIN, 0});
    const int wake = CInterrupt::WakeDescriptor();
    if (watchSignals && wake >= 0)
        fds.push_back({wake, POLLIN, 0});
    if (poll(fds.data(), nfds_t(fds.size()), -1) < 0)
        return; // a signal: the caller looks
    std::vector<size_t> ended;
    for (size_t c = 0; c < children.size(); ++c) {
        if (!(fds[c].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        // One read per poll is enough: text beyond the buffer leaves the descriptor readable for
        // the next call. A return of 0 is the end of the run's output, while EINTR just waits for
        // another turn.
        const ssize_t n = read(children[c].err, buffer, sizeof buffer);
        if (n > 0)
            children[c].text.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            ended.push_back(c);
    }
    // Going from the highest index down keeps the remaining indices valid while entries are
    // erased. The child has left the list before finish sees it.
    for (auto c = ended.rbegin(); c != ended.rend(); ++c) {
        SChild child = std::move(children[*c]);
        children.erase(children.begin() + std::ptrdiff_t(*c));
        finish(child);
    }
}

// A run's complaint without the program's name in front: the folder run
// says it in its own name.
std::string Complaint(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const std::string prefix = "semaro: ";
    if (text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
    return text;
}

} // namespace

// Fills jobs in the order of the inputs and stops at the first problem, so the list counts only
// when this returns true. The folder is created first and remains even if an input is then
// refused.
bool CFolderRun::Plan(const std::vector<std::string>& inputs, const std::string& folder, CImageFiles::Format format,
                      std::vector<Job>& jobs, std::string& error)
{
    if (!CImageOutput::MakeFolder(folder, error))
        return false;
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = folder + ": " + std::strerror(ENOTDIR);
        return false;
    }
    // Creating a file in a directory takes both write and search permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    // The path cannot be empty here, as stat fails on an empty one, so back() is valid.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    std::map<std::string, std::string> inputOf;
    jobs.clear();
    for (const std::string& input : inputs) {
        if (input == CImageSource::kStandardInput) {
            error = "standard input has no name to write under in " + folder + "; use 'semaro enhance - OUTPUT'";
            return false;
        }
        Job job;
        job.input = input;
        const std::string name = CImageOutput::FileNameOf(input);
        job.output = prefix + (format == CImageFiles::Format::Unknown ? name : ReplaceExtension(name, format));
        // Without a chosen format the name is kept and its extension decides. Run builds the
        // --format argument from this, so Unknown must not get into a job.
        job.format = format == CImageFiles::Format::Unknown ? CImageFiles::FormatOfPath(name) : format;
        if (job.format == CImageFiles::Format::Unknown) {
            error = input + ": the name does not tell the output format; give one with --format (png, jpg, tif "
                            "or ppm)";
            return false;
        }
        if (!CImageOutput::CheckPath(inputs, job.output, error))
            return false;
        // Inputs from different folders can share a name: a/x.png and b/x.png both lead to x.png.
        // emplace keeps the first entry, which lets the message name both inputs.
        const auto [at, added] = inputOf.emplace(job.output, input);
        if (!added) {
            error = at->second + " and " + input + " would both be written to " + job.output;
            return false;
        }
        jobs.push_back(job);
    }
    return true;
}

// Returns when no child is left, also after an interrupt. A failed file does not stop the others.
CFolderRun::Outcome CFolderRun::Run(const std::vector<Job>& jobs, const Options& options)
{
    const size_t count = jobs.size();
    const int cores = std::max(1, tbb::info::default_concurrency());
    const size_t most = std::min(count, size_t(options.jobs > 0 ? options.jobs : cores));
    const uint64_t memory = options.memory ? options.memory : CMemoryBudget::Available();
    const std::string program = options.program.empty() ? kOwnProgram : options.program;

    std::vector<SFileRun> runs(count);
    std::vector<SChild> children;
    std::deque<size_t> alone; // refused for want of memory: to run again by themselves
    size_t next = 0, reported = 0, done = 0;
    size_t fits = most; // how many runs the memory holds, as the runs so far show
    bool interrupted = false, failed = false;
    std::string lastStarted;

    auto start = [&](size_t i, bool byItself) {
        // The memory is divided by the number of runs that may go on together, and a run by itself
        // gets all of it.
        const size_t share = byItself ? 1 : std::min(most, fits);
        // The cores are shared among as many runs as can still come: the
        // last files of a folder get more of them, so that the folder does
        // not wait at its end for a run on one thread.
        const size_t sharing = byItself ? 1 : std::max<size_t>(1, std::min(share, count - next + 1));
        // next already counts this file. With 8 cores, 10 files and room for 8 runs, the first
        // file gets 1 thread, the ninth 8 / 2 = 4 and the last all 8.
        const int threads = options.threads > 0 ? options.threads : std::max(1, cores / int(sharing));
        std::vector<std::string> args = {"semaro", "enhance", "--quiet"};
        args.insert(args.end(), options.arguments.begin(), options.arguments.end());
        // ExtensionOf begins with the dot, which + 1 skips. The "--" keeps an input whose name
        // starts with a dash from being read as an option.
        args.insert(args.end(), {"--threads", std::to_string(threads), kMemoryOption, std::to_string(memory / share),
                                 "--format", CImageFiles::ExtensionOf(jobs[i].format) + 1, "--", jobs[i].input,
                                 jobs[i].output});
        SChild child;
        child.job = i;
        child.alone = byItself;
        std::string error;
        // A process that cannot start counts as done with a complaint, so the loop moves on to the
        // next file.
        if (!Spawn(program, args, child, error)) {
            runs[i].state = SFileRun::State::Done;
            runs[i].message = jobs[i].input + ": cannot start its run: " + error;
            ++done;
            return;
        }
        runs[i].state = SFileRun::State::Running;
        children.push_back(std::move(child));
        lastStarted = jobs[i].input;
        if (options.progress)
            options.progress->setFile(int(done), int(count), QString::fromStdString(lastStarted));
    };
    auto finish = [&](SChild& child) {
        int status = 0;
        struct rusage usage = {};
        while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        close(child.err);
        SFileRun& run = runs[child.job];
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Linux gives ru_maxrss in units of 1024 bytes.
        const uint64_t peak = uint64_t(usage.ru_maxrss) * 1024;
        // With 8 GiB of memory and a peak of 3 GiB, two runs fit. The estimate only goes down, and
        // never below 1, so the loop can always start something.
        if (code == CCommandTool::kExitSuccess && peak > 0)
            fits = std::max<size_t>(1, std::min<uint64_t>(fits, memory / peak));
        if (code == CCommandTool::kExitBadInput && !child.alone && !interrupted &&
            child.text.find(kNotEnoughMemory) != std::string::npos) {
            // Fewer at a time from now on; this one alone.
            fits = std::max<size_t>(1, std::min(fits, children.size() + 1) - 1);
            run.state = SFileRun::State::Waiting;
            alone.push_back(child.job);
            return;
        }
        run.state = SFileRun::State::Done;
        run.message = Complaint(child.text);
        // A run ended by a signal during an interrupt was most likely stopped by the SIGTERM sent
        // below, so it is not a failure of its file.
        if (code == CCommandTool::kExitInterrupted || (code < 0 && interrupted)) {
            // The folder run says it once for all.
            interrupted = true;
            run.message.clear();
        } else if (code < 0) {
            run.message = jobs[child.job].input + ": its run ended by " +
                          (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "an unknown cause") + "; " +
                          jobs[child.job].output + " not written";
        } else if (code != CCommandTool::kExitSuccess && run.message.empty()) {
            run.message = jobs[child.job].input + ": its run ended with status " + std::to_string(code);
        }
        ++done;
    };

    while (!interrupted) {
        interrupted = CInterrupt::Requested();
        if (interrupted)
            break;
        // While a file waits to run alone nothing new is started; the running ones finish first,
        // and then it has the machine to itself.
        if (!alone.empty()) {
            if (children.empty()) {
                const size_t i = alone.front();
                alone.pop_front();
                start(i, true);
            }
        } else {
            while (next < count && children.size() < std::min(most, fits))
                start(next++, false);
        }
        for (; reported < count && runs[reported].state == SFileRun::State::Done; ++reported)
            if (!runs[reported].message.empty()) {
                options.complain(runs[reported].message);
                failed = true;
            }
        // No child is left either because all the work is done or because the starts just made
        // failed. In the second case the loop goes round again, since polling without children
        // would wait for a signal alone.
        if (children.empty()) {
            if (next >= count && alone.empty())
                break;
            continue;
        }
        WaitForChildren(children, true, finish);
        if (options.progress && !lastStarted.empty())
            options.progress->setFile(int(done), int(count), QString::fromStdString(lastStarted));
    }
    // An interrupt ends every run still going; each leaves nothing.
    for (SChild& child : children)
        kill(child.pid, SIGTERM);
    // Signals are not watched here: the unread wake pipe would make each poll return at once. The
    // pids used by kill are still valid, because a child is reaped only in finish.
    while (!children.empty())
        WaitForChildren(children, false, finish);
    // What failed before an interrupt still failed.
    for (; reported < count; ++reported)
        if (runs[reported].state == SFileRun::State::Done && !runs[reported].message.empty())
            options.complain(runs[reported].message);
    if (options.progress)
        options.progress->clear();
    // Asked once more, since an interrupt may have come after the loop last looked. It outweighs
    // any failed files.
    if (interrupted || CInterrupt::Requested())
        return Outcome::Interrupted;
    return failed ? Outcome::SomeFailed : Outcome::AllWritten;
}
