#pragma once

#include "host/CImageFiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CProgressLine;

// semaro enhance --output-dir: every input enhanced into one folder under
// its own name. Each file is a run of its own, 'semaro enhance INPUT
// OUTPUT', in a process of its own, so that its bits and its guarantees
// are those of a single run (the engine keeps one image per process), and
// several run at a time: as many as --jobs allows and as the memory holds.
// Each run may take its share of the memory and refuses an image that
// needs more; a file refused so is run again alone, with all of it. A file
// that cannot be read, enhanced or written is named on one line (with the
// system's reason) and passed over; the lines come in the order of the
// inputs.
class CFolderRun
{
public:
    struct Job
    {
        std::string input;
        std::string output;
        CImageFiles::Format format = CImageFiles::Format::Unknown;
    };
    struct Options
    {
        // The options of 'semaro enhance' that every file's run gets (the
        // mode, its value, the formats' options), without the files.
        std::vector<std::string> arguments;
        int threads = 0; // per file; 0: the cores shared among the files in flight
        int jobs = 0;    // files at a time; 0: as many as the cores
        uint64_t memory = 0; // what the runs may take together; 0: what the system allows
        CProgressLine* progress = nullptr; // shows the batch when set
        std::function<void(const std::string&)> complain;
        // The semaro command; empty: this process's own program.
        std::string program;
    };
    enum class Outcome { AllWritten, SomeFailed, Interrupted };

    // The output of each input: the folder, the input's name, and the
    // given format's extension in place of the name's own (format Unknown:
    // the name's format). Refuses, before anything runs, a folder that is
    // not one or cannot be written, an input without a name or a format,
    // an output that is one of the inputs, and two inputs with one output.
    static bool Plan(const std::vector<std::string>& inputs, const std::string& folder, CImageFiles::Format format,
                     std::vector<Job>& jobs, std::string& error);
    static Outcome Run(const std::vector<Job>& jobs, const Options& options);
};
