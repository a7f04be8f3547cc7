/*
 * VX_Com: realtime facial animation from speech.
 *
 * The host initialises the library, creates a transceiver from a character's
 * resource archives, feeds speech audio in 10 ms pieces and reads back the
 * character's animation (joint transforms and blend weights), audio and user
 * data, time-aligned for playback.
 *
 * A minimal host:
 *
 *     #include "VX_Com.h"
 *
 *     int main(void) {
 *       if (VX_Initialize() != VX_OK) return 1;
 *       VX_SetLoggingLevel(1);                 // errors to the log and stderr
 *       printf("VX_Com %s\n", VX_GetVersionString());
 *       // ... create a transceiver, feed VX_Input, advance and read output ...
 *       VX_Shutdown();
 *       return 0;
 *     }
 *
 * Conventions shared by every export:
 * - Status: every function returning VX_Status gives VX_OK (0) on success and
 *   one of the VX_ERR_ codes below otherwise. Nothing ever throws across this
 *   interface: a failure inside the library returns VX_ERR_EXCEPTION (15) and
 *   its text is available from VX_GetExceptionText().
 * - Threads: any export may be called from any host thread unless its entry
 *   says otherwise. The last exception text and the settings left by creation
 *   calls are process-wide values without a lock: a host that creates
 *   transceivers, or reads exception texts, from several threads at once
 *   serialises those calls itself.
 * - Pointers: the library never keeps a pointer the host passes in beyond the
 *   call unless the entry says so; pointers the library returns stay valid as
 *   long as the entry says.
 * - Logging: each export writes one INFO record whenever it is called from a
 *   thread other than the one that called it last.
 */
#ifndef VX_COM_H
#define VX_COM_H

#include <stddef.h>
#include <stdint.h>

/* The exports are marked for export only while the library itself is built;
 * a host including this header sees plain declarations. */
#if defined(VX_COM_BUILDING)
#if defined(_WIN32)
#define VX_API __declspec(dllexport)
#else
#define VX_API __attribute__((visibility("default")))
#endif
#else
#define VX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes returned by the exports. */
typedef int32_t VX_Status;
enum {
  VX_OK = 0,                   /* the call did its work */
  VX_ERR_BUFFER_TOO_SHORT = 1, /* a text buffer cannot hold the answer and its NUL */
  VX_ERR_P2P_INIT = 2,         /* a peer-to-peer connection could not start */
  VX_ERR_TRANSCEIVER = 7,      /* null or unknown transceiver, or it could not be built */
  VX_ERR_INPUT_TRAITS = 8,     /* null input traits */
  VX_ERR_INPUT = 9,            /* no engine took the input */
  VX_ERR_OUTPUT_TRAITS = 10,   /* null output traits */
  VX_ERR_USER = 11,            /* the user id names no connected user */
  VX_ERR_NODE = 12,            /* unknown animation node name or index */
  VX_ERR_CHANNEL = 13,         /* channel index beyond the node's channels */
  VX_ERR_EXCEPTION = 15        /* the library failed; see VX_GetExceptionText() */
};

/* Sample type codes of input and output audio. */
enum {
  VX_SAMPLE_U8 = 0,  /* unsigned 8-bit */
  VX_SAMPLE_S16 = 1, /* signed 16-bit */
  VX_SAMPLE_S32 = 2, /* signed 32-bit */
  VX_SAMPLE_F32 = 3, /* 32-bit float */
  VX_SAMPLE_F64 = 4  /* 64-bit float */
};

/* Stream flags of the creation calls and of VX_OutputTraits.streams. */
enum {
  VX_STREAM_MOTION = 2,
  VX_STREAM_AUDIO = 4,
  VX_STREAM_USER_DATA = 8
};

/* The host's audio input format. */
typedef struct VX_InputTraits {
  uint32_t ST;   /* sample type code */
  int32_t SR;    /* sample rate code: 0 8000, 1 12000, 2 16000, 3 24000, 4 32000, 5 48000 Hz */
  uint32_t UDSS; /* bytes of user data accompanying each VX_Input call (0: none) */
} VX_InputTraits;

/* What a remote user's output offers. */
typedef struct VX_OutputTraits {
  uint32_t streams;    /* VX_STREAM_* bits present */
  uint32_t node_count; /* animation nodes of the user's output */
  int32_t sample_type; /* sample type code of the output audio */
  int32_t sample_rate; /* output audio sample rate in Hz */
  int32_t user_data_size; /* bytes per user-data frame */
  int32_t frame_rate;  /* always 100 */
} VX_OutputTraits;

/* One animation node of a user's output. */
typedef struct VX_AnimationNodeInfo {
  char name[1024];       /* NUL-terminated, cut to 1023 bytes */
  int32_t kind;          /* 0 transform, 1 weight array, 2 channel list, 3 no output */
  int32_t channel_count;
} VX_AnimationNodeInfo;

/* A transceiver handle. */
typedef void* TransceiverPtr;
/* A connection handle. */
typedef void* VX_ConnectionPtr;

/* Receives every packet a transceiver emits (data, length in bytes). */
typedef void (*VX_PacketCallback)(const char* data, size_t length);
/* Receives the messages of a connection (code, text, bytes, byte count). */
typedef void (*VX_MessageCallback)(uint32_t code, const char* text, const char* bytes, size_t length);

/* ---- Library ------------------------------------------------------------ */

/* Creates the registries of live transceivers and connections and installs a
 * new process-wide resource manager. Call it once before any other export
 * except the version calls and VX_SetLoggingLevel; calling it again replaces
 * the registries and the resource manager (handles made before are then
 * unknown). From then on character archives must hold scrambled component
 * files, as the packing tool writes them.
 * Returns: VX_OK; VX_ERR_EXCEPTION when the resource layer cannot start.
 * Thread: any, but not concurrently with any other export. */
VX_API VX_Status VX_Initialize(void);

/* Destroys every standalone transceiver and server connection (their handles
 * are invalid afterwards) and releases the resource manager. Peer-to-peer
 * connections are left to VX_P2P_DestroyConnection.
 * Returns: VX_OK; VX_ERR_EXCEPTION when a destruction failed.
 * Thread: any; the host must have stopped every other call into the objects
 * it destroys. */
VX_API VX_Status VX_Shutdown(void);

/* Replaces the logger's sinks:
 *   1      errors to the log file and standard error;
 *   2      everything (debug and up) to both;
 *   other  no sinks at all.
 * Log files are written under $XDG_DATA_HOME/Orrery/Pavilion/logs (or
 * ~/.local/share/...), rotate at 5 MiB and daily at 12:00. A log file that
 * cannot be opened is reported once on standard error and never stops the
 * host. Then writes the version and the operating-system version at INFO.
 * Before the first call the settings file pavilion_log.ini of that folder,
 * if present, chooses the sinks.
 * Returns: VX_OK; VX_ERR_EXCEPTION when the logger could not be set up.
 * Thread: any. May be called before VX_Initialize. */
VX_API VX_Status VX_SetLoggingLevel(int level);

/* The library's version as a number: 200006 for version 2.0.6-alpha.26.
 * Thread: any, at any time, also before VX_Initialize. Does not log. */
VX_API int VX_GetVersionNumber(void);

/* The library's version text, "2.0.6-alpha.26". The pointer is to static
 * text, valid while the library is loaded.
 * Thread: any, at any time, also before VX_Initialize. Does not log. */
VX_API const char* VX_GetVersionString(void);

/* The NUL-terminated text of the last failure any export reported as
 * VX_ERR_EXCEPTION ("" before the first). The pointer stays valid until the
 * next export that fails with VX_ERR_EXCEPTION overwrites the text: copy it
 * before making further calls.
 * Thread: any; the text is process-wide, not per thread. Does not log. */
VX_API const char* VX_GetExceptionText(void);

#ifdef __cplusplus
}
#endif

#endif /* VX_COM_H */
