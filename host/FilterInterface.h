/* The filter interface between a host and a filter plug-in: the records and
 * codes that both sides share. Plain C, so that any host can include it. */
#ifndef SEMARO_FILTER_INTERFACE_H
#define SEMARO_FILTER_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Selectors. */
enum {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5
};

/* Result codes. */
enum {
    noErr = 0,
    userCanceledErr = -128,
    filterBadParameters = -30100,
    paramErr = -50
};

typedef int16_t FilterError;

/* Rectangles in document coordinates; right and bottom are exclusive. */
typedef struct FilterRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} FilterRect;

/* Asks the host for the buffers of the current requests: inData for inRect
 * and inLoPlane..inHiPlane, outData for outRect and outLoPlane..outHiPlane.
 * It takes back the previous output buffer first. Returns 0 on success. */
typedef FilterError (*AdvanceStateProc)(void);

/* What the host knows of its windows. */
typedef struct PlatformData {
    intptr_t hwnd; /* the host's main window, the plug-in's parent */
} PlatformData;

/* The host's basic suite: opaque to this plug-in, passed on unchanged. */
typedef struct SPBasicSuite SPBasicSuite;

/* How a host asks the filter to run, beyond the interface's own record: an
 * extension of ours for hosts that run the filter from scripts or repeat it
 * (an image editor's "run again"). A host without it leaves the record's
 * hostRequest null, and the filter runs interactively. */
enum {
    filterRunInteractive = 0, /* the user works in the filter's windows */
    filterRunMode = 1,        /* one mode's one-click run, with no window */
    filterRunLastValues = 2   /* the last confirmed operation again (batch mode's replay), with no window */
};

/* The run's progress: done out of total, on the host's calling thread. */
typedef void (*FilterProgressProc)(int32_t done, int32_t total);

typedef struct FilterHostRequest {
    int32_t run;        /* filterRun... */
    /* filterRunMode: a mode as `semaro modes` names it, or its number, and
     * the single slider's value in its displayed units (null: the mode's
     * own); the record is the one `semaro enhance --mode M --value V` uses. */
    const char* mode;
    const char* value;
    FilterProgressProc progress; /* null: the host shows no progress */
    /* A host that shows failures itself gives a buffer here: a failed run
     * writes its message into it (cut to fit, zero-terminated) instead of
     * showing its own box. Null: the filter shows it. */
    char* failure;
    int32_t failureSize;
} FilterHostRequest;

typedef struct FilterRecord {
    int32_t serialNumber;
    int32_t maxSpace;      /* memory the host can give the plug-in, bytes */
    int32_t bufferSpace;   /* set by Prepare: what the plug-in needs, bytes */
    int16_t planes;        /* channels the host offers */
    FilterRect filterRect; /* the area to filter (the selection's bounds) */
    FilterRect inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    FilterRect outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    AdvanceStateProc advanceState;
    int16_t depth;         /* bits per channel: 8 or 16 */
    int16_t imageMode;
    PlatformData* platformData;
    SPBasicSuite* sSPBasic;
    /* Appended, so that the fields above keep their places; null for a
     * host that asks nothing beyond the interface. */
    FilterHostRequest* hostRequest;
} FilterRecord;

typedef struct AboutRecord {
    PlatformData* platformData;
    SPBasicSuite* sSPBasic;
} AboutRecord;

/* The plug-in's entry point. For the About selector filterRecord points to
 * an AboutRecord. */
typedef void (*PluginMainProc)(int16_t selector, void* filterRecord, intptr_t* data, int16_t* result);

#ifdef __cplusplus
}
#endif

#endif
