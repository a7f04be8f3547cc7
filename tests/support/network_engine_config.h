#pragma once
// The engine configuration of a speaking character's motion: source -> MFCC
// -> CMVN -> pass-through -> motion synthesiser -> pass-through, with the
// normaliser and synthesiser configured as "voice". The pass-through filters
// record the normalised features (filter 2) and the motion (filter 4).

namespace pavilion::test {

inline constexpr const char* kMotionEngineConfig = R"(<engine pavilion_version="51">
  <filters>
    <filter type="rt_mfcc"/>
    <filter type="rt_norm" config="voice"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_lstm_msynth" config="voice"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,audio</connection>
    <connection>1,mfcc,2,unnormalized_input</connection>
    <connection>2,normalized_output,3,input</connection>
    <connection>3,output,4,normalized_mfcc</connection>
    <connection>4,motion,5,input</connection>
  </connections>
</engine>)";

}  // namespace pavilion::test
