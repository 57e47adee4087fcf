#include "cli/CFolderRun.h"

#include "cli/CProgressLine.h"
#include "cli/CSerialWorker.h"
#include "host/CHostDocument.h"
#include "host/CImageOutput.h"
#include "host/CImageSource.h"
#include "host/CInterrupt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace {

// The image decoded beside the run, and what became of it.
struct SLoaded
{
    CHostDocument document;
    std::string error;
    bool read = false;
};

struct SWritten
{
    std::future<void> done;
    CImageOutput::Result result = CImageOutput::Result::Failed;
    std::string error;
};

std::string ReplaceExtension(const std::string& name, CImageFiles::Format format)
{
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return stem + CImageFiles::ExtensionOf(format);
}

} // namespace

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
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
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
        job.format = format == CImageFiles::Format::Unknown ? CImageFiles::FormatOfPath(name) : format;
        if (job.format == CImageFiles::Format::Unknown) {
            error = input + ": the name does not tell the output format; give one with --format (png, jpg, tif "
                            "or ppm)";
            return false;
        }
        if (!CImageOutput::CheckPath(inputs, job.output, error))
            return false;
        const auto [at, added] = inputOf.emplace(job.output, input);
        if (!added) {
            error = at->second + " and " + input + " would both be written to " + job.output;
            return false;
        }
        jobs.push_back(job);
    }
    return true;
}

CFolderRun::Outcome CFolderRun::Run(const std::vector<Job>& jobs, const Options& options)
{
    const size_t count = jobs.size();
    CImageFiles::ReadOptions readOptions;
    // The run of the file before still holds its planes while this one is read.
    readOptions.workBytesPerPixel = CEnhancement::kRunBytesPerPixel + 6;

    std::vector<std::shared_ptr<SLoaded>> loaded(count);
    std::vector<std::future<void>> reading(count);
    std::vector<std::shared_ptr<SWritten>> writing(count);
    bool failed = false;
    size_t reported = 0; // writes reported so far, in order

    CSerialWorker io;
    // The jobs hold no share of what they work on beyond their run: a
    // finished job's state lives as long as its future.
    auto postRead = [&](size_t i) {
        if (i >= count)
            return;
        loaded[i] = std::make_shared<SLoaded>();
        SLoaded* slot = loaded[i].get();
        const std::string input = jobs[i].input;
        reading[i] = io.post([slot, input, readOptions] {
            if (CInterrupt::Requested())
                return;
            slot->read = CImageFiles::Read(input, slot->document, slot->error, readOptions);
        });
    };
    auto reportWrites = [&](bool wait) {
        for (; reported < count; ++reported) {
            const std::shared_ptr<SWritten>& w = writing[reported];
            if (!w)
                continue;
            if (!wait && w->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                break;
            w->done.wait();
            if (w->result == CImageOutput::Result::Failed) {
                options.complain(w->error);
                failed = true;
            }
        }
    };
    auto skip = [&](const std::string& message) {
        options.complain(message);
        failed = true;
    };

    // Two reads ahead at the start: the first runs while the second is read.
    postRead(0);
    postRead(1);
    size_t i = 0;
    for (; i < count && !CInterrupt::Requested(); ++i) {
        reading[i].wait();
        reading[i] = std::future<void>();
        std::shared_ptr<SLoaded> slot = std::move(loaded[i]);
        reportWrites(false);
        if (CInterrupt::Requested())
            break;
        const Job& job = jobs[i];
        std::string error;
        if (!slot->read) {
            skip(slot->error);
            postRead(i + 2);
            continue;
        }
        if (!CEnhancement::CanEnhance(slot->document, job.input, error) ||
            !CImageOutput::Check(slot->document, {job.input}, job.output, job.format, error)) {
            skip(error);
            slot.reset();
            postRead(i + 2);
            continue;
        }
        if (options.run.progress)
            options.run.progress->setFile(int(i), int(count), QString::fromStdString(job.input));
        const CEnhancement::Outcome outcome = CEnhancement::Run(slot->document, options.run, error);
        if (outcome == CEnhancement::Outcome::Cancelled)
            break;
        if (outcome == CEnhancement::Outcome::Failed) {
            skip(job.input + ": " + (error.empty() ? std::string("the enhancement failed") : error) + "; " +
                 job.output + " not written");
            slot.reset();
            postRead(i + 2);
            continue;
        }
        // The written image leaves memory before the next one is read.
        auto written = std::make_shared<SWritten>();
        writing[i] = written;
        const CImageFiles::WriteOptions writeOptions = options.write;
        SWritten* result = written.get();
        written->done = io.post([result, slot, job, writeOptions]() mutable {
            result->result = CImageOutput::Write(slot->document, job.output, job.format, writeOptions, result->error);
            slot.reset();
        });
        slot.reset();
        postRead(i + 2);
    }
    if (options.run.progress)
        options.run.progress->clear();
    reportWrites(true);
    for (const std::shared_ptr<SWritten>& w : writing)
        if (w && w->result == CImageOutput::Result::Interrupted)
            return Outcome::Interrupted;
    if (CInterrupt::Requested())
        return Outcome::Interrupted;
    return failed ? Outcome::SomeFailed : Outcome::AllWritten;
}
