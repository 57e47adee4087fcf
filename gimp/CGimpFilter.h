#pragma once

#include <libgimp/gimp.h>

#include <string>

// One call of Semaro from GIMP: the bridge is a host of the filter module,
// as semaro-host is. It loads Semaro.so from its own folder, hands it the
// selection's pixels through the filter interface, and writes back what the
// module confirmed, as one undo step. A failure leaves the image as it was
// and comes back as GIMP's execution error with a message.
class CGimpFilter
{
public:
    enum class Run {
        Interactive, // Semaro's windows; the user confirms or cancels
        LastValues,  // batch mode's replay of the last confirmed operation, no window
        Mode         // one mode, no window: the bits of `semaro enhance --mode M --value V`
    };

    struct Request
    {
        Run run = Run::Interactive;
        gint32 image = -1;
        gint32 drawable = -1;
        std::string mode; // Run::Mode: a name or number of `semaro modes`
        double value = 0; // Run::Mode: the single slider's value, for single-filter modes
        bool flushDisplays = false;
    };

    struct Outcome
    {
        GimpPDBStatusType status = GIMP_PDB_EXECUTION_ERROR;
        std::string message; // with an error
    };

    static constexpr const char* kModuleName = "Semaro.so";

    static Outcome Execute(const Request& request);

    // The value text the module is given for a mode: the value for a
    // single-filter mode, in full precision, else none (false). The error
    // says what is wrong with the mode or the value.
    static bool ModeValue(const std::string& mode, double value, std::string& text, bool& hasValue,
                          std::string& error);
};
