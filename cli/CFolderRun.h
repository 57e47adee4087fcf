#pragma once

#include "cli/CEnhancement.h"
#include "host/CImageFiles.h"

#include <functional>
#include <string>
#include <vector>

// semaro enhance --output-dir: every input enhanced into one folder under
// its own name. While one file runs, a second thread writes the one before
// and then decodes the next, so that reading and writing overlap the work
// and never more than two images are in memory. A file that cannot be
// read, enhanced or written is named on one line and passed over.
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
        CEnhancement::Options run; // its progress line shows the batch
        CImageFiles::WriteOptions write;
        int jobs = 0; // files at a time; 0: as many as the cores and the memory allow
        std::function<void(const std::string&)> complain;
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
