#pragma once
// A small speaking character as a host receives it: a voice archive (engines
// "*.m.engine" and "*.ma.engine": MFCC -> CMVN -> a generated LSTM motion
// network whose targets are the rig's muscles, with the 16 kHz audio sent
// alongside in "ma") and a face archive (the rig of face_rig.h).
//
//   const SpeakingCharacter character;
//   VX_STDLN_CreateTransceiver(character.voice.data(), character.voice.size(),
//                              character.face.data(), character.face.size(), ...);
//
// Output nodes with selection 0: "head", "blend" (weights w0 … equal to the
// motion channels m0 …), "j0", "j1". "*.probe.engine" records the motion
// (filter 4) for vx-engine.

#include <random>
#include <string>
#include <vector>

#include "support/cmvn_stats_writer.h"
#include "support/archive_builder.h"
#include "support/face_rig.h"
#include "support/nnet_writer.h"

namespace pavilion::test {

inline constexpr int kSpeakingMuscles = 4;

inline std::string speakingEngineXml(bool withAudio) {
  // Nodes: 0 source, 1 splitter (fan-out of the audio), 2 MFCC, 3 CMVN,
  // 4 motion synthesiser, 5 the emitter.
  std::string xml = R"(<engine pavilion_version="51">
  <filters>
    <filter type="rt_split"/>
    <filter type="rt_mfcc"/>
    <filter type="rt_norm" config="voice"/>
    <filter type="rt_lstm_msynth" config="voice"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,input</connection>
    <connection>1,output_0,2,audio</connection>
    <connection>2,mfcc,3,unnormalized_input</connection>
    <connection>3,normalized_output,4,normalized_mfcc</connection>
    <connection>4,motion,5,motion</connection>
)";
  if (withAudio) xml += "    <connection>1,output_1,5,audio</connection>\n";
  return xml + "  </connections>\n</engine>";
}

// The same motion recorded by a pass-through filter (filter 4), for
// vx-engine.
inline std::string speakingProbeXml() {
  return R"(<engine pavilion_version="51">
  <filters>
    <filter type="rt_split"/>
    <filter type="rt_mfcc"/>
    <filter type="rt_norm" config="voice"/>
    <filter type="rt_lstm_msynth" config="voice"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,input</connection>
    <connection>1,output_0,2,audio</connection>
    <connection>2,mfcc,3,unnormalized_input</connection>
    <connection>3,normalized_output,4,normalized_mfcc</connection>
    <connection>4,motion,5,input</connection>
  </connections>
</engine>)";
}

struct SpeakingCharacter {
  // Entries in `voiceChanges` and `faceChanges` are added to the archives,
  // replacing those of the same name.
  explicit SpeakingCharacter(const ArchiveEntries& voiceChanges = {}, const ArchiveEntries& faceChanges = {}) {
    std::mt19937 random(17);
    const std::vector<std::string> muscles = numberedNames("m", kSpeakingMuscles);
    const std::string network = NnetWriter()
                                    .begin()
                                    .lstm(randomLstm(random, 13, 8, 0.3f))
                                    .affine(randomMatrix(random, kSpeakingMuscles, 8, 0.5f),
                                            randomVector(random, kSpeakingMuscles, 0.1f))
                                    .end()
                                    .targets(muscles)
                                    .bytes();
    ArchiveEntries voiceEntries{{"voice.m.engine", speakingEngineXml(false)},
                                  {"voice.ma.engine", speakingEngineXml(true)},
                                  {"voice.probe.engine", speakingProbeXml()},
                                  {"voice.rt_norm", R"(<rt_norm pavilion_version="51" min_window="20" max_window="100"/>)"},
                                  {"voice.cmvn_stats", cmvnStatsFor(std::vector<double>(13, -2.0),
                                                                      std::vector<double>(13, 4.0), 50)},
                                  {"voice.rt_lstm_msynth", R"(<rt_lstm_msynth pavilion_version="51"/>)"},
                                  {"voice.lstm_msynth.nnet", network}};
    ArchiveEntries faceEntries{{"face.ctr", faceRigXml(muscles, 2)}};
    for (const auto& [name, text] : voiceChanges) voiceEntries[name] = text;
    for (const auto& [name, text] : faceChanges) faceEntries[name] = text;
    const auto voiceBytes = buildArchive(voiceEntries);
    const auto faceBytes = buildArchive(faceEntries);
    voice.assign(voiceBytes.begin(), voiceBytes.end());
    face.assign(faceBytes.begin(), faceBytes.end());
  }

  std::string voice;
  std::string face;
};

}  // namespace pavilion::test
