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
