/* A minimal host of the library, in plain C: it loads a character's two
 * archives, creates a transceiver that plays its own packets back, feeds one
 * second of audio (a tone) in 10 ms pieces, advances playback at 100 frames
 * per second and prints the channels of the first animation node.
 *
 *   host-example voice.zip face.zip
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "VX_Com.h"

/* The whole file in a buffer the caller frees; NULL on failure. */
static char* read_file(const char* path, size_t* length) {
  FILE* file = fopen(path, "rb");
  char* bytes = NULL;
  long size;
  if (file == NULL) return NULL;
  if (fseek(file, 0, SEEK_END) == 0 && (size = ftell(file)) > 0 && fseek(file, 0, SEEK_SET) == 0) {
    bytes = malloc((size_t)size);
    if (bytes != NULL && fread(bytes, 1, (size_t)size, file) != (size_t)size) {
      free(bytes);
      bytes = NULL;
    }
    *length = (size_t)size;
  }
  fclose(file);
  return bytes;
}

static void sleep_ms(long ms) {
  struct timespec pause = {0, ms * 1000000L};
  nanosleep(&pause, NULL);
}

int main(int argc, char** argv) {
  size_t voice_length = 0, face_length = 0;
  char *voice, *face;
  VX_InputTraits traits = {VX_SAMPLE_F32, 2, 0}; /* 32-bit float at 16 kHz, no user data */
  TransceiverPtr transceiver = NULL;
  VX_OutputTraits output;
  VX_AnimationNodeInfo node;
  float piece[160];
  const float* values = NULL;
  int frame, k, status;

  if (argc != 3) {
    fprintf(stderr, "usage: host-example VOICE.zip FACE.zip\n");
    return 2;
  }
  voice = read_file(argv[1], &voice_length);
  face = read_file(argv[2], &face_length);
  if (voice == NULL || face == NULL) {
    fprintf(stderr, "host-example: cannot read the archives\n");
    return 1;
  }

  VX_Initialize();
  /* Motion and audio; no packet callback: the transceiver plays its own
   * packets back as user 0. The archives are copied: free them afterwards. */
  status = VX_STDLN_CreateTransceiver(voice, voice_length, face, face_length, &traits,
                                      VX_STREAM_MOTION | VX_STREAM_AUDIO, NULL, 0, 1, 0.3f, 100.0f, &transceiver);
  free(voice);
  free(face);
  if (status != VX_OK) {
    fprintf(stderr, "host-example: no transceiver (status %d)\n", status);
    VX_Shutdown();
    return 1;
  }

  for (frame = 0; frame < 100; ++frame) {
    for (k = 0; k < 160; ++k) piece[k] = 0.3f * (float)sin(0.05 * (frame * 160 + k));
    VX_Input(transceiver, piece, 160, NULL); /* the audio thread of a real host */
    sleep_ms(10);                            /* real time */
    VX_AdvanceOutput(transceiver, 10.0f);    /* the render thread */
  }

  if (VX_GetOutputTraits(transceiver, 0, &output) == VX_OK && output.node_count > 0 &&
      VX_GetAnimationNodeInfo(transceiver, 0, 0, &node) == VX_OK &&
      VX_GetOutputAnimation(transceiver, 0, node.name, &values) == VX_OK) {
    printf("node %s:", node.name);
    for (k = 0; k < node.channel_count && values != NULL; ++k) {
      char channel[64];
      VX_GetAnimationChannelName(transceiver, 0, node.name, k, channel, sizeof channel);
      printf(" %s=%g", channel, values[k]);
    }
    printf("\n");
  }

  VX_STDLN_DestroyTransceiver(transceiver);
  VX_Shutdown();
  return 0;
}
