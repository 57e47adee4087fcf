/* Hooks that the Semaro module exports beside PluginMain, for hosts without
 * a desktop (command-line hosts, tests): they replace the user-interface
 * step of a Start call and the way message boxes are shown, and let a
 * terminal host cancel the module's windows. Plain C, looked
 * up with dlsym; nothing of C++ crosses the module's boundary. */
#ifndef SEMARO_PLUGIN_HOOKS_H
#define SEMARO_PLUGIN_HOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A plane as the hooks see it: three width x height channels, row-major. */
typedef struct SemaroPlaneView {
    int32_t width;
    int32_t height;
    uint8_t* red;
    uint8_t* green;
    uint8_t* blue;
} SemaroPlaneView;

/* What a user-interface step answers. */
enum {
    SemaroUiCancel = 0,      /* the user cancelled: nothing is written back */
    SemaroUiAccept = 1,      /* the output plane holds the accepted result */
    SemaroUiFail = -1,       /* the step failed; failMessage says why */
    SemaroUiFailUnknown = -2 /* the step failed for a reason it cannot name */
};

/* The user-interface step of a Start call: the host's window, the input
 * plane (read-only) and the output plane, which the step may change. */
typedef int (*SemaroUiStepProc)(intptr_t hostWindow, const SemaroPlaneView* input, SemaroPlaneView* output,
                                void* user, char* failMessage, int failMessageSize);

/* Icons of a message box. */
enum { SemaroIconInformation = 0, SemaroIconWarning = 1, SemaroIconCritical = 2, SemaroIconQuestion = 3 };
/* Buttons, as a bit set; the handler returns the one pressed. A question
 * offers Yes and No and acts only on Yes: any other answer counts as No, so
 * a handler that answers without showing the box confirms nothing. */
enum {
    SemaroButtonOk = 0x00000400,
    SemaroButtonYes = 0x00004000,
    SemaroButtonNo = 0x00010000,
    SemaroButtonCancel = 0x00400000
};

typedef int (*SemaroMessageBoxProc)(const char* title, const char* text, int icon, int buttons, void* user);

/* Null restores the module's own behaviour (the main window; a real box). */
typedef void (*SemaroSetUiStepProc)(SemaroUiStepProc step, void* user);
typedef void (*SemaroSetMessageBoxHandlerProc)(SemaroMessageBoxProc handler, void* user);

/* A descriptor that turns readable when the host's user asks to stop (a
 * terminal host's Ctrl-C): the module's open windows then end as cancelled,
 * and Start returns as a cancelled run. The module watches it and never
 * reads it; -1 (the default) for none. */
typedef void (*SemaroSetCancelDescriptorProc)(int descriptor);

#define SEMARO_SET_UI_STEP_SYMBOL "SemaroSetUiStep"
#define SEMARO_SET_MESSAGE_BOX_HANDLER_SYMBOL "SemaroSetMessageBoxHandler"
#define SEMARO_SET_CANCEL_DESCRIPTOR_SYMBOL "SemaroSetCancelDescriptor"

#ifdef __cplusplus
}
#endif

#endif
