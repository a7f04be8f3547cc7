#pragma once
// Engine configurations for a network filter fed with speech features:
// source -> MFCC -> CMVN -> pass-through (filter 2, the normalised features)
// -> the network filter (configured as "voice") -> pass-through (filter 4,
// what the network wrote). One text for the motion synthesiser and the
// speech detector alike.

#include <string>

namespace pavilion::test {

// `type` is the network filter's type word, `input` its features input and
// `output` the output that filter 4 records.
inline std::string networkEngineConfig(const std::string& type, const std::string& input, const std::string& output) {
  return R"(<engine pavilion_version="51">
  <filters>
    <filter type="rt_mfcc"/>
    <filter type="rt_norm" config="voice"/>
    <filter type="rt_debugpt"/>
    <filter type=")" +
         type + R"(" config="voice"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,audio</connection>
    <connection>1,mfcc,2,unnormalized_input</connection>
    <connection>2,normalized_output,3,input</connection>
    <connection>3,output,4,)" +
         input + R"(</connection>
    <connection>4,)" +
         output + R"(,5,input</connection>
  </connections>
</engine>)";
}

// The motion synthesiser's: filter 4 records the motion.
inline const std::string kMotionEngineConfig = networkEngineConfig("rt_lstm_msynth", "normalized_mfcc", "motion");

}  // namespace pavilion::test
