/*
 * Speaks sentences with libespeak-ng and records, for each, the audio and
 * the exact sample position of every phoneme.
 *
 *   espeak_corpus < jobs.tsv
 *
 * Each line of standard input is one job, tab-separated:
 *   OUTBASE  VOICE  RATE  PITCH  RANGE  TEXT
 * VOICE is an espeak voice name with an optional variant ("en-us+f3"), RATE
 * words per minute, PITCH and RANGE 0..100. The job writes
 *   OUTBASE.raw  mono signed 16-bit little-endian samples at the rate
 *                printed on the first line of standard output
 *   OUTBASE.pho  one line per phoneme event: SAMPLE<TAB>PHONEME
 * A job that fails is reported on standard error and the program goes on;
 * the exit status is 1 when any job failed.
 */

#include <espeak-ng/speak_lib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxLine = 8192, kFields = 6 };

struct Job {
  FILE* audio;
  FILE* phonemes;
  long written;
  int failed;
};

static struct Job* current_job;

static int on_synth(short* samples, int count, espeak_EVENT* events) {
  struct Job* job = current_job;
  if (job == NULL) return 1;
  if (samples != NULL && count > 0) {
    if (fwrite(samples, sizeof(short), (size_t)count, job->audio) != (size_t)count) job->failed = 1;
    job->written += count;
  }
  for (espeak_EVENT* event = events; event != NULL && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type != espeakEVENT_PHONEME) continue;
    char name[9];
    memcpy(name, event->id.string, 8);
    name[8] = '\0';
    fprintf(job->phonemes, "%d\t%s\n", event->sample, name);
  }
  return job->failed;
}

/* Splits LINE in place at tabs into at most kFields fields; the last field
 * keeps any further tabs. Returns the number of fields. */
static int split_fields(char* line, char* fields[kFields]) {
  int count = 0;
  char* start = line;
  while (count < kFields - 1) {
    char* tab = strchr(start, '\t');
    if (tab == NULL) break;
    *tab = '\0';
    fields[count++] = start;
    start = tab + 1;
  }
  fields[count++] = start;
  return count;
}

static int parse_int(const char* text, int low, int high, int* value) {
  char* end = NULL;
  long number = strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < low || number > high) return 0;
  *value = (int)number;
  return 1;
}

static FILE* open_output(const char* base, const char* suffix, const char* mode) {
  size_t length = strlen(base) + strlen(suffix) + 1;
  char* path = malloc(length);
  if (path == NULL) return NULL;
  snprintf(path, length, "%s%s", base, suffix);
  FILE* file = fopen(path, mode);
  free(path);
  return file;
}

static int run_job(char* fields[kFields]) {
  int rate = 0, pitch = 0, range = 0;
  if (!parse_int(fields[2], 80, 450, &rate) || !parse_int(fields[3], 0, 100, &pitch) ||
      !parse_int(fields[4], 0, 100, &range)) {
    fprintf(stderr, "espeak_corpus: %s: rate, pitch or range out of range\n", fields[0]);
    return 0;
  }
  if (espeak_SetVoiceByName(fields[1]) != EE_OK) {
    fprintf(stderr, "espeak_corpus: %s: unknown voice %s\n", fields[0], fields[1]);
    return 0;
  }
  espeak_SetParameter(espeakRATE, rate, 0);
  espeak_SetParameter(espeakPITCH, pitch, 0);
  espeak_SetParameter(espeakRANGE, range, 0);

  struct Job job = {open_output(fields[0], ".raw", "wb"), open_output(fields[0], ".pho", "w"), 0, 0};
  int ok = job.audio != NULL && job.phonemes != NULL;
  if (ok) {
    current_job = &job;
    const char* text = fields[5];
    espeak_ERROR status =
        espeak_Synth(text, strlen(text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, NULL, NULL);
    espeak_Synchronize();
    current_job = NULL;
    ok = status == EE_OK && !job.failed && job.written > 0;
  }
  if (job.audio != NULL && fclose(job.audio) != 0) ok = 0;
  if (job.phonemes != NULL && fclose(job.phonemes) != 0) ok = 0;
  if (!ok) fprintf(stderr, "espeak_corpus: %s: synthesis or writing failed\n", fields[0]);
  return ok;
}

int main(void) {
  int sample_rate =
      espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, NULL, espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
  if (sample_rate <= 0) {
    fprintf(stderr, "espeak_corpus: libespeak-ng did not initialise\n");
    return 1;
  }
  espeak_SetSynthCallback(on_synth);
  printf("%d\n", sample_rate);
  fflush(stdout);

  static char line[kMaxLine];
  int failures = 0;
  while (fgets(line, sizeof line, stdin) != NULL) {
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
    if (length == 0) continue;
    char* fields[kFields];
    if (split_fields(line, fields) != kFields) {
      fprintf(stderr, "espeak_corpus: a job needs %d tab-separated fields\n", kFields);
      ++failures;
      continue;
    }
    if (!run_job(fields)) ++failures;
  }
  espeak_Terminate();
  return failures == 0 ? 0 : 1;
}
