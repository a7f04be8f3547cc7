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
 *   its text is available from VX_GetExceptionText(). Audio or packets the
 *   library cannot take are reported by the status of the call that gave
 *   them (VX_ERR_INPUT_DROPPED, VX_ERR_ENGINE_FAILED, VX_ERR_PACKET), never
 *   only in the log; the log says why.
 * - The library never writes to standard output or standard error by
 *   itself: its diagnostics go to its log (VX_SetLoggingLevel).
 * - Threads: any export may be called from any host thread unless its entry
 *   says otherwise. Each transceiver keeps what its creation call was given
 *   (archives, input traits, stream flags, output node selection, buffering,
 *   callback), so transceivers and connections are created, fed and
 *   destroyed on any threads at once. The last exception text is a
 *   process-wide value without a lock: a host that reads exception texts
 *   from several threads at once serialises those calls itself.
 * - Handles: every export checks the handle it is given against the objects
 *   alive. A handle of the wrong kind (a connection handle where a
 *   transceiver is expected), of a destroyed object, or any other address is
 *   answered VX_ERR_TRANSCEIVER (7) and never dereferenced. A handle must not
 *   be destroyed while another host thread is inside an export with it.
 * - Callbacks: the packet and message callbacks run on the library's own
 *   threads. From inside a callback the host may feed input, advance and
 *   read output, set the mood and receive packets; the exports that would
 *   wait for the callback's own thread (VX_STDLN_DestroyTransceiver,
 *   VX_UpdateInputTraits, VX_DestroyConnection, VX_P2P_DestroyConnection,
 *   VX_Initialize, VX_Shutdown) answer VX_ERR_IN_CALLBACK (19) there and do
 *   nothing: call them after the callback has returned.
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
  VX_ERR_INPUT_TRAITS = 8,     /* null input traits, or traits out of range */
  VX_ERR_INPUT = 9,            /* no engine took the input */
  VX_ERR_OUTPUT_TRAITS = 10,   /* null output traits */
  VX_ERR_USER = 11,            /* the user id names no connected user */
  VX_ERR_NODE = 12,            /* unknown animation node name or index */
  VX_ERR_CHANNEL = 13,         /* channel index beyond the node's channels */
  VX_ERR_EXCEPTION = 15,       /* the library failed; see VX_GetExceptionText() */
  VX_ERR_INPUT_DROPPED = 16,   /* audio was not stored in full and is lost (reason logged) */
  VX_ERR_ENGINE_FAILED = 17,   /* the engine stopped after a failed step (reason logged) */
  VX_ERR_PACKET = 18,          /* a packet was refused as unreadable (reason logged) */
  VX_ERR_IN_CALLBACK = 19      /* not allowed from inside one of the library's callbacks */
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
 *   other  no sinks at all: nothing is written anywhere.
 * Log files are written under $XDG_DATA_HOME/Orrery/Pavilion/logs (or
 * ~/.local/share/...), rotate at 5 MiB and daily at 12:00. A log file that
 * cannot be opened or written is reported once, as an ERROR record to the
 * outputs that work (standard error at levels 1 and 2), and never stops the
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

/* ---- Standalone transceivers ------------------------------------------- */

/* Builds a transceiver from a character's two resource archives (ZIP files
 * in memory, as vx-pack writes them) and starts its engine.
 * - bufferA/lengthA, bufferB/lengthB: the two archives (voice and face; B is
 *   searched first). Copied: the host may free them when the call returns.
 *   A null pointer counts as an empty buffer.
 * - traits: the host's audio input format (required): a sample type of the
 *   list above, a rate code 0 to 5, at most 16384 bytes of user data.
 * - flags: VX_STREAM_MOTION | VX_STREAM_AUDIO | VX_STREAM_USER_DATA, the
 *   streams to send; they name the character's engine "*.<m><a><u>.engine".
 *   0 builds a transceiver without engine, which only plays other users.
 * - callback: receives every packet, on the engine's worker thread; the
 *   bytes are valid only during the call. The host carries them to other
 *   transceivers (VX_STDLN_Receive). Null: the transceiver plays its own
 *   packets back as user 0.
 * - outputNodeSelection: 0 joints and blend weights, 1 muscles and free
 *   controls, other values no animation nodes.
 * - threadCount: engine workers; every value gives one worker.
 * - inputBufferSec: seconds every buffer holds (only values above 0 change
 *   the setting; 0.3 by default). jitterBufferMs: playback starts once more
 *   than this has arrived (always stored).
 * - out: receives the handle, or NULL on failure.
 * The traits, flags, selection, buffering and callback are copied into the
 * transceiver; nothing of them outlives it or reaches other transceivers.
 * Returns: VX_OK; VX_ERR_INPUT_TRAITS for null traits or traits out of
 * range (the reason is logged; nothing is built); VX_ERR_TRANSCEIVER
 * when out is null or the transceiver cannot be built (the archives are not
 * archives, hold no such engine, or its rig does not load; the reason is
 * logged at ERROR); VX_ERR_EXCEPTION.
 * Thread: any, also while other threads create, use or destroy other
 * transceivers. */
VX_API VX_Status VX_STDLN_CreateTransceiver(const char* bufferA, size_t lengthA, const char* bufferB, size_t lengthB,
                                            const VX_InputTraits* traits, int flags, VX_PacketCallback callback,
                                            int outputNodeSelection, int threadCount, float inputBufferSec,
                                            float jitterBufferMs, TransceiverPtr* out);

/* Stops the transceiver's engine and destroys it with its users; the handle
 * and every pointer obtained through it become invalid.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER for a null handle or one this call
 * does not know (already destroyed); VX_ERR_EXCEPTION.
 * Thread: any; no other thread may be inside an export with this handle. */
VX_API VX_Status VX_STDLN_DestroyTransceiver(TransceiverPtr transceiver);

/* Connects a remote user, to be played from the packets of its sender:
 * configuration/length is the sender's decoding configuration
 * (VX_STDLN_GetDecodingConfiguration of the sender), copied.
 * Returns: VX_OK, also when the user is already connected (nothing
 * changes); VX_ERR_USER when the configuration is empty, shorter than it
 * announces, carries a rig that does not load or unpacks beyond the size
 * limits of a decoding configuration's rig, or a player configuration
 * that does not parse (one cut short, say) or gives no stream to play (the
 * reason is logged; the user stays unconnected); VX_ERR_TRANSCEIVER for a null handle;
 * VX_ERR_EXCEPTION.
 * Thread: any, but not while another thread receives packets for, advances
 * or reads this transceiver's output. */
VX_API VX_Status VX_STDLN_ConnectUser(TransceiverPtr transceiver, uint64_t userId, const char* configuration,
                                      size_t length);

/* Disconnects the user and destroys its player; pointers to its output
 * become invalid.
 * Returns: VX_OK; VX_ERR_USER when the user is not connected;
 * VX_ERR_TRANSCEIVER for a null handle; VX_ERR_EXCEPTION.
 * Thread: as VX_STDLN_ConnectUser. */
VX_API VX_Status VX_STDLN_DisconnectUser(TransceiverPtr transceiver, uint64_t userId);

/* Hands one packet of the user's sender to the user's player (copied).
 * An empty packet (length 0 or NULL) is ignored. Duplicates and packets
 * that arrive too late are dropped without a status, as a network drops
 * them; the player counts them.
 * Returns: VX_OK (also for an empty packet); VX_ERR_USER when the user is
 * not connected (the packet is dropped); VX_ERR_PACKET when the packet is
 * larger than any packet or does not parse (dropped, the reason logged);
 * VX_ERR_TRANSCEIVER for a null handle; VX_ERR_EXCEPTION.
 * Thread: any (typically a network thread, or inside the sender's packet
 * callback). */
VX_API VX_Status VX_STDLN_Receive(TransceiverPtr transceiver, uint64_t userId, const char* packet, size_t length);

/* The bytes other transceivers need to play this one's packets: *data
 * points into the transceiver (NULL when it has no engine), *length is the
 * byte count. Valid until VX_UpdateInputTraits or destruction.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER for a null handle; VX_ERR_EXCEPTION
 * when data or length is null.
 * Thread: any. */
VX_API VX_Status VX_STDLN_GetDecodingConfiguration(TransceiverPtr transceiver, const char** data, size_t* length);

/* Accepted for compatibility; has no effect. clock may be null.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER for a null handle.
 * Thread: any. */
VX_API VX_Status VX_STDLN_SynchronizeClock(TransceiverPtr transceiver, const char* clock);

/* Feeds audio: count samples of the input sample type at samples (copied),
 * and userData, the UDSS bytes of user data of this call (NULL: UDSS zero
 * bytes are sent in its place, so the packets never wait for it). The
 * engine works in 10 ms frames; pieces of any size are collected. 0 samples
 * store nothing (a WARNING record).
 * Returns: VX_OK; VX_ERR_INPUT_DROPPED when the audio was not stored in
 * full: the input buffer (inputBufferSec) had no room for all of it (what
 * fit is kept, the call's user data is not sent), samples is NULL, or the
 * sample type code has no sample size (the reason is logged at ERROR);
 * VX_ERR_ENGINE_FAILED once a step of the engine has failed: the engine
 * processes no more audio and nothing of this call is stored (the failure
 * is logged at ERROR) until VX_UpdateInputTraits restarts it;
 * VX_ERR_INPUT when the transceiver has no engine; VX_ERR_TRANSCEIVER for a
 * null handle; VX_ERR_EXCEPTION.
 * Thread: one host thread at a time (the audio thread), concurrently with
 * the output exports on another. */
VX_API VX_Status VX_Input(TransceiverPtr transceiver, const void* samples, unsigned int count, const void* userData);

/* Stores new input traits in the transceiver and restarts its engine with
 * them (other transceivers are not touched); a transceiver playing its own packets
 * reconnects user 0 (its output starts over). Pointers from
 * VX_STDLN_GetDecodingConfiguration become invalid. An engine that stopped
 * after a failed step (VX_Input answered VX_ERR_ENGINE_FAILED) runs again,
 * from a reset state.
 * Returns: VX_OK; VX_ERR_INPUT_TRAITS for traits out of range (nothing
 * changes; the reason is logged) or null traits (the engine is still
 * restarted with the unchanged settings); VX_ERR_TRANSCEIVER for a null
 * handle; VX_ERR_EXCEPTION.
 * Thread: any, but not concurrently with other calls on this transceiver. */
VX_API VX_Status VX_UpdateInputTraits(const VX_InputTraits* traits, TransceiverPtr transceiver);

/* The transceiver of a server connection: *out receives a handle valid
 * until the next call for that connection or its destruction.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER for a null or unknown connection;
 * VX_ERR_EXCEPTION when out is null.
 * Thread: any. */
VX_API VX_Status VX_GetTransceiver(VX_ConnectionPtr connection, TransceiverPtr* out);

/* ---- Output ------------------------------------------------------------- */
/* Each remote user (user 0 for a transceiver playing its own packets) has a
 * player. Once per rendered frame the host calls VX_AdvanceOutput, then
 * reads the users' output on the same thread. The queries below answer
 * VX_ERR_TRANSCEIVER (ERROR record) for a null handle and VX_ERR_USER (INFO
 * record) for a user that is not connected, and VX_ERR_EXCEPTION with an
 * exception text when an out pointer is null. */

/* Advances every user's playback by stepMs milliseconds (0 to 1000; longer
 * steps are shortened, negative or not-a-number steps count as 0): takes
 * the step's audio and user data and poses the rig for the new time.
 * Playback of a user starts once more than the jitter buffer has arrived.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER for a null handle; VX_ERR_EXCEPTION.
 * Thread: the host's render thread; packets may arrive on other threads. */
VX_API VX_Status VX_AdvanceOutput(TransceiverPtr transceiver, float stepMs);

/* Fills *traits with the user's streams, node count, audio format,
 * user-data size and frame rate (100).
 * Returns: VX_OK; VX_ERR_OUTPUT_TRAITS for null traits (checked after the
 * handle); VX_ERR_USER; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION.
 * Thread: the thread that advances. */
VX_API VX_Status VX_GetOutputTraits(TransceiverPtr transceiver, uint64_t userId, VX_OutputTraits* traits);

/* *values receives the node's channel values (one float per channel, in
 * channel order; NULL for a node without channels). Owned by the library,
 * valid until the next query of this node, the next advance, or the user's
 * disconnection. *values is set to NULL on every failure.
 * Returns: VX_OK; VX_ERR_NODE for a name that is not one of the user's
 * nodes (or null); VX_ERR_USER; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION.
 * Thread: the thread that advances. */
VX_API VX_Status VX_GetOutputAnimation(TransceiverPtr transceiver, uint64_t userId, const char* nodeName,
                                       const float** values);

/* *data receives the audio of the last advance (in the sender's sample
 * type and rate, see VX_GetOutputTraits; NULL when there is none) and
 * *count its sample count. Owned by the library, valid until the next
 * advance. *data is set to NULL on every failure, *count left unchanged.
 * Returns: VX_OK; VX_ERR_USER; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION.
 * Thread: the thread that advances. */
VX_API VX_Status VX_GetOutputAudio(TransceiverPtr transceiver, uint64_t userId, const void** data, int* count);

/* *data receives the user data of the last advance (NULL when there is
 * none) and *count its frame count (frames of user_data_size bytes).
 * Ownership, validity and failures as VX_GetOutputAudio. */
VX_API VX_Status VX_GetOutputUserData(TransceiverPtr transceiver, uint64_t userId, const void** data, int* count);

/* Describes node number nodeIndex (0 to node_count - 1) of the user's
 * output: its name (cut to 1023 bytes, the rest of the 1024 zeroed), kind
 * and channel count. Node names are the keys of VX_GetOutputAnimation.
 * Returns: VX_OK; VX_ERR_NODE for an index out of range (negative included);
 * VX_ERR_USER; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION.
 * Thread: the thread that advances. */
VX_API VX_Status VX_GetAnimationNodeInfo(TransceiverPtr transceiver, uint64_t userId, int nodeIndex,
                                         VX_AnimationNodeInfo* info);

/* Writes the name of channel channelIndex of the node into text: the whole
 * buffer of capacity bytes is zeroed and the name copied, cut to
 * capacity - 1 bytes.
 * Returns: VX_OK; VX_ERR_BUFFER_TOO_SHORT for a capacity of 0 (nothing is
 * written); VX_ERR_NODE for an unknown node name; VX_ERR_CHANNEL for an
 * index out of range (negative included); VX_ERR_USER; VX_ERR_TRANSCEIVER;
 * VX_ERR_EXCEPTION when text is null.
 * Thread: the thread that advances. */
VX_API VX_Status VX_GetAnimationChannelName(TransceiverPtr transceiver, uint64_t userId, const char* nodeName,
                                            int channelIndex, char* text, size_t capacity);

/* ---- Mood and intensity ------------------------------------------------- */
/* These steer the character the transceiver's engine animates; without an
 * engine, or without a filter that answers (a character without an
 * expression generator has no moods), they change nothing. They answer
 * VX_ERR_TRANSCEIVER (ERROR record) for a null handle.
 * Thread: any; the filters guard the values the commands touch. */

/* Selects the group of expressions the character draws from (mood may be
 * NULL, meaning ""). An unknown name is kept as the mood.
 * A text "lookat:X,Y,Z" instead sets the character's gaze target (a
 * character with a look-at generator turns its eyes and head towards it:
 * X > 0 plays its "left" gaze expressions, Y > 0 its "up" ones, and the
 * muscles lookat_x/y/z receive X, Y and Z); a target
 * that is not three finite numbers up to 1e6 in magnitude is ignored.
 * Returns: VX_OK whether or not a filter took it; VX_ERR_TRANSCEIVER;
 * VX_ERR_EXCEPTION. */
VX_API VX_Status VX_SetMood(TransceiverPtr transceiver, const char* mood);

/* Sets how strongly speech moves the face and expressions are played
 * (1 is the character's own).
 * Returns: VX_OK whether or not a filter took it; VX_ERR_TRANSCEIVER;
 * VX_ERR_EXCEPTION. */
VX_API VX_Status VX_SetIntensity(TransceiverPtr transceiver, float intensity);

/* Writes the current mood's name and its NUL into text (capacity bytes);
 * "" when no filter answers.
 * Returns: VX_OK; VX_ERR_BUFFER_TOO_SHORT when the name and its NUL do not
 * fit (the buffer is left unchanged); VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION
 * when text is null. */
VX_API VX_Status VX_GetCurrentMood(TransceiverPtr transceiver, char* text, size_t capacity);

/* Writes the names of the available moods joined by "," and a NUL into
 * text; "" when no filter answers. Returns as VX_GetCurrentMood. */
VX_API VX_Status VX_GetMoodList(TransceiverPtr transceiver, char* text, size_t capacity);

/* *intensity receives the current speech intensity.
 * Returns: VX_OK; VX_ERR_EXCEPTION when no filter answers (a transceiver
 * without engine or motion: text "invalid stof argument"), the answer is
 * beyond a float ("stof argument out of range") or intensity is null;
 * VX_ERR_TRANSCEIVER. */
VX_API VX_Status VX_GetCurrentIntensity(TransceiverPtr transceiver, float* intensity);

/* ---- Server connections ------------------------------------------------- */
/* A server connection holds the state of a session with a session server
 * (the user, session and conversation ids and the login token, all 0 or
 * empty until a server answers) and composes each request of the session
 * protocol as a set of named text parameters. This library has no transport
 * to a session server: requests are composed and then discarded, and the
 * message callback is never called. Passwords and tokens never reach a log
 * record, at any level.
 * Every export below answers VX_ERR_TRANSCEIVER (ERROR record) for a null
 * connection handle or one that VX_CreateConnection did not give (or that
 * is already destroyed), and VX_ERR_EXCEPTION for a text argument that is
 * null or longer than 4096 bytes (the ERROR record and the exception text
 * name the argument, never its content); nothing is composed then.
 * Thread: any; creation and destruction lock the connection registry,
 * requests on one connection must not run concurrently. */

/* Creates a server connection. server: the server's address, not used (may
 * be NULL). callback: receives the connection's messages (code, parameters
 * as ";key,value" text, bytes, byte count); may be NULL. *out receives the
 * connection handle, or NULL on failure.
 * Returns: VX_OK; VX_ERR_EXCEPTION when out is null. */
VX_API VX_Status VX_CreateConnection(const char* server, VX_MessageCallback callback, VX_ConnectionPtr* out);

/* Destroys the connection; its handle and the handle VX_GetTransceiver gave
 * for it become invalid. VX_Shutdown destroys every connection left.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER (also for a second destruction). */
VX_API VX_Status VX_DestroyConnection(VX_ConnectionPtr connection);

/* Logs in: "username", "password", "domain_name" (the three texts).
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestLogin(VX_ConnectionPtr connection, const char* username, const char* password,
                                 const char* domainName);

/* Logs out: "user_ID", "login_token" of the session state.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestLogout(VX_ConnectionPtr connection);

/* Starts a session: "user_ID", "login_token", "algorithm_file_hash" (empty).
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestStartSession(VX_ConnectionPtr connection);

/* Ends the session: "session_ID".
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestEndSession(VX_ConnectionPtr connection);

/* Asks for the characters: "session_ID".
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestCharacterList(VX_ConnectionPtr connection);

/* Asks for a list of users: "session_ID", "list_ID" (listId as an unsigned
 * 32-bit number).
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestUserList(VX_ConnectionPtr connection, int listId);

/* Asks for the connection's own user status: "session_ID", "user_ID".
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestUserStatus(VX_ConnectionPtr connection);

/* Creates a conversation: "session_ID".
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestCreateConversation(VX_ConnectionPtr connection);

/* Joins a conversation with a character: "session_ID", "conversation_ID",
 * "conversation_token", "character_ID", "character_file_hash" (empty).
 * First records traits, flags and outputNodeSelection as
 * VX_STDLN_CreateTransceiver does, and keeps them, the stream letters, the
 * selection and extra in the connection.
 * Returns: VX_OK; VX_ERR_INPUT_TRAITS for null traits or traits out of
 * range (nothing stored or
 * composed); VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION.
 * Thread: any; requests on one connection must not run concurrently. */
VX_API VX_Status VX_RequestJoinConversation(VX_ConnectionPtr connection, uint64_t conversationId,
                                            const char* conversationToken, uint64_t characterId,
                                            const VX_InputTraits* traits, int flags, int outputNodeSelection,
                                            int extra);

/* Leaves the session state's conversation: "session_ID", "conversation_ID".
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestLeaveConversation(VX_ConnectionPtr connection);

/* Invites a user to a conversation: "session_ID", "conversation_ID",
 * "conversation_token", "invitee_ID".
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION. */
VX_API VX_Status VX_RequestSendInvitation(VX_ConnectionPtr connection, uint64_t conversationId,
                                          const char* conversationToken, uint64_t inviteeId);

/* Sends length bytes at message (copied; NULL with 0 is an empty message)
 * to a user of the session state's conversation: "session_ID",
 * "conversation_ID", "sendee_ID", the bytes travelling with the request.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER; VX_ERR_EXCEPTION for NULL with a
 * length or more than 1 MiB. */
VX_API VX_Status VX_RequestSendUserMessage(VX_ConnectionPtr connection, uint64_t sendeeId, const char* message,
                                           size_t length);

/* ---- Peer-to-peer connections ------------------------------------------ */
/* A peer-to-peer connection pairs this host with one partner on the local
 * network (IPv4) and streams each side's animation to the other. The side
 * whose userId is 1 hosts the rendezvous: it broadcasts a one-byte beacon
 * (UDP 255.255.255.255:53001) every 200 ms until both sides have joined its
 * ENet server (port 53000). Each side takes a beacon's sender as the
 * server, learns the partner's address from it, sends its decoding
 * configuration through it, and once the partner's configuration connected
 * sends every packet its transceiver emits to the partner (UDP port
 * 53002). The connection's own threads: rendezvous service and beacon
 * (userId 1), client service, data receiver.
 * Who can pair: the side with userId 1 joins only its own server. The
 * other side keeps every distinct beacon sender (up to 16) and tries them
 * in turn, leaving a server that does not answer within 2 s, makes no
 * progress for 5 s while others wait, is lost, or relays a configuration
 * it refuses; datagrams that are not a beacon are dropped, and a beacon
 * flood does not end the listening. With link 0 the partner is whoever
 * pairs through the server (open to anyone on the local network). With a
 * non-zero link, both sides must give the same link: a configuration whose
 * header carries another link is refused (logged, counted) and the side
 * keeps waiting for its partner until the connect time-out; the hosting
 * side's server relays configurations only between two joiners that both
 * showed the link, and a joiner that shows another link (or none within
 * 5 s) makes way for the next. Not protected: there is no encryption;
 * anyone who knows (or overhears) the link can pair; a side's own
 * configuration goes to every server it tries, a fake one included; beacons
 * from many forged addresses can use up the candidates.
 * What the connection accepts from the network: data datagrams only from
 * the partner's address carrying the partner's userId and a packet that
 * decodes; the partner's configuration only once, relayed by the server
 * after the partner's address (a second one does not replace the playing
 * partner); anything else is dropped, counted and logged (WARNING, the
 * first and every 1000th of a kind). A packet too large for one datagram
 * (65499 bytes) is not sent, with a logged reason. */

/* Builds a transceiver as VX_STDLN_CreateTransceiver does (its packets go
 * to the partner), finds the partner and connects it. Blocks until the
 * partner's configuration connected or a time-out passes.
 * - userId: this side's user id; 1 hosts the rendezvous (exactly one side
 *   of a pair must be 1). link: the pairing code, carried to the partner in
 *   the configuration header; non-zero, the partner must show the same
 *   value (see above); 0 pairs with anyone.
 * - bufferA/lengthA, bufferB/lengthB, traits, flags, outputNodeSelection,
 *   threadCount: as VX_STDLN_CreateTransceiver (recorded in this
 *   connection's transceiver).
 * - discoveryTimeoutSec: how long to listen for the beacon;
 *   connectTimeoutSec: then how long to wait for the partner. 0, less, or
 *   not a number: 300 s each.
 * - callback: receives the connection's messages: code 8 once the
 *   partner's configuration connected it (before this call returns), with
 *   the 16 bytes of its header (partner's userId, then its link, each 8
 *   bytes little-endian), and "" as text; called on the connection's client
 *   thread. May be NULL.
 * - out: receives the connection handle, or NULL on failure.
 * The partner plays under its userId in this transceiver's output
 * (VX_P2P_GetTransceiver, then the output exports).
 * Returns: VX_OK; VX_ERR_INPUT_TRAITS for null traits or traits out of
 * range (nothing is built); VX_ERR_P2P_INIT when no beacon came in time, no
 * partner (showing the link) connected in time, or a port could not be
 * bound (the reason is logged at ERROR);
 * VX_ERR_EXCEPTION when out is null or the transceiver cannot be built.
 * Thread: any, also while other threads create, use or destroy other
 * transceivers and connections. */
VX_API VX_Status VX_P2P_CreateConnection(uint64_t userId, uint64_t link, const char* bufferA, size_t lengthA,
                                         const char* bufferB, size_t lengthB, const VX_InputTraits* traits,
                                         int flags, int outputNodeSelection, int threadCount,
                                         float discoveryTimeoutSec, float connectTimeoutSec,
                                         VX_MessageCallback callback, VX_ConnectionPtr* out);

/* The connection's transceiver: *out receives a handle for VX_Input, the
 * output exports and the mood exports, valid until the connection is
 * destroyed.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER for a connection that
 * VX_P2P_CreateConnection did not give (or that is destroyed);
 * VX_ERR_EXCEPTION when out is null.
 * Thread: any. */
VX_API VX_Status VX_P2P_GetTransceiver(VX_ConnectionPtr connection, TransceiverPtr* out);

/* Stops the connection's threads (within about a second), then destroys its
 * transceiver; every handle obtained for it becomes invalid. VX_Shutdown
 * does not destroy peer-to-peer connections.
 * Returns: VX_OK; VX_ERR_TRANSCEIVER for an unknown or already destroyed
 * connection; VX_ERR_EXCEPTION.
 * Thread: any; no other thread may be inside an export with this
 * connection or its transceiver. */
VX_API VX_Status VX_P2P_DestroyConnection(VX_ConnectionPtr connection);

#ifdef __cplusplus
}
#endif

#endif /* VX_COM_H */
