#pragma once

#include <string>

// Base of the program's failures. Every exception built through a message
// constructor leaves a heap copy on the process-wide exception stack, so the
// top-level handler can show the outermost context next to the root cause.
class CGenericEx
{
public:
    CGenericEx(const char* message, const char* filePath, int line,
               const char* typeName = "CGenericEx");
    CGenericEx(const CGenericEx& other);
    CGenericEx& operator=(const CGenericEx& other);
    virtual ~CGenericEx();

    const std::string& message() const { return mMessage; }
    const std::string& file() const { return mFile; }
    const std::string& typeName() const { return mTypeName; }
    int line() const { return mLine; }

    // Writes the stack to the log, newest entry first; empties it when asked.
    static void dumpExceptionStack(bool clear);
    static void clearExceptionStack();
    // The oldest entry (the root cause), or null when the stack is empty.
    static const CGenericEx* rootCause();
    static int stackSize();

    CGenericEx* mNext = nullptr;

private:
    std::string mTypeName;
    std::string mMessage;
    std::string mFile;
    int mLine = 0;
};
