/*
 * VX_Com: realtime facial animation from speech.
 *
 * The host initialises the library, creates a transceiver from a character's
 * resource archives, feeds speech audio in 10 ms pieces and reads back the
 * character's animation (joint transforms and blend weights), audio and user
 * data, time-aligned for playback.
 *
 * Every function returning VX_Status never lets an exception escape: a
 * failure inside the library returns VX_ERR_EXCEPTION and its text is
 * available from VX_GetExceptionText().
 */
#ifndef VX_COM_H
#define VX_COM_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define VX_API __declspec(dllexport)
#else
#define VX_API __attribute__((visibility("default")))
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

/* Creates the registries and the resource manager. Call before anything else. */
VX_API VX_Status VX_Initialize(void);
/* Destroys every standalone transceiver and server connection. */
VX_API VX_Status VX_Shutdown(void);
/* 1: errors to the log file and standard error; 2: everything; other: no sinks. */
VX_API VX_Status VX_SetLoggingLevel(int level);
/* 200006 for version 2.0.6-alpha.26. */
VX_API int VX_GetVersionNumber(void);
VX_API const char* VX_GetVersionString(void);
/* The text of the last failure reported as VX_ERR_EXCEPTION. */
VX_API const char* VX_GetExceptionText(void);

#ifdef __cplusplus
}
#endif

#endif /* VX_COM_H */
