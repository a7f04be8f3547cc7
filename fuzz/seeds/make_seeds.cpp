// Writes the seed corpus of every fuzzing entry point with the project's own
// writers (archive packer, network and statistics writers, rig texts, the
// emitter's decoding configuration, the codecs):
//
//   fuzz-seeds SOURCE_DIR OUT_DIR     writes OUT_DIR/<entry>/<seed>
//
// The demo character's small files are read from SOURCE_DIR. Seeds are kept
// small: they only need to show each format's shape.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "Serializer.pb.h"
#include "entries/character_groups.h"
#include "entries/fuzz_entry.h"
#include "entries/packet_framing.h"
#include "entries/rig_archive_input.h"
#include "network/p2p_wire.h"
#include "codecs/create_codec.h"
#include "engine/engine.h"
#include "support/cmvn_stats_writer.h"
#include "transport/decoding_configuration.h"
#include "resources/resource_manager.h"
#include "support/every_node_rig.h"
#include "support/archive_builder.h"
#include "support/face_rig.h"
#include "support/nnet_writer.h"
#include "support/speaking_character.h"
#include "support/wav_bytes.h"

namespace fs = std::filesystem;
using namespace pavilion;

namespace {

// Both roots stay empty until main has checked its arguments and filled them in, so no seed
// function may run earlier, for instance from a static initialiser.
fs::path out_root;
fs::path source_root;

// Creates the entry's folder on demand, so callers need no setup. The temporary stream closes at
// the end of its statement, so the file is closed when write returns. A seed of the same entry and
// name is replaced, so names must be unique within an entry.
void write(const std::string& entry, const std::string& name, const std::string& bytes) {
  const fs::path folder = out_root / entry;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

// Reads the whole file unchanged, in binary mode. A file that cannot be opened throws, and main
// turns that into exit code 1, so a missing demo file ends the run instead of leaving out one
// seed.
std::string readSource(const std::string& relative) {
  std::ifstream in(source_root / relative, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + relative);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Puts the byte in front that the targets with several formats read first to choose a reader. The
// matrix target reduces it modulo 7 and the peer target modulo 4, so the small selectors used here
// reach them unchanged.
std::string selected(std::uint8_t selector, const std::string& bytes) {
  return std::string(1, static_cast<char>(selector)) + bytes;
}

// Ends in a slash because file names are appended to it directly.
const std::string kDemoVoice = "characters/demo/voice/";

// A demo file as the packer stores it, with the file format version on its
// root element, but readable (not scrambled), so mutations stay meaningful.
std::string readStamped(const std::string& relative) {
  const std::string bytes = readSource(relative);
  tinyxml2::XMLDocument document;
  // The root is checked as well as the parse result, because the attribute calls below dereference
  // it.
  if (document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS || document.RootElement() == nullptr) {
    throw std::runtime_error(relative + " is not XML");
  }
  // A version the file already carries is kept; only a root without one gets the attribute.
  if (document.RootElement()->Attribute("pavilion_version") == nullptr) {
    document.RootElement()->SetAttribute("pavilion_version", "51");
  }
  // The document is printed anew, so the seed's layout may differ from the source file's. The
  // return copies the printer's text into a string before the printer is destroyed.
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  return printer.CStr();
}

void archiveSeeds(const test::SpeakingCharacter& character) {
  write("archive", "face.zip", character.face);
  write("archive", "configs.zip",
        text(test::buildArchive({{"demo.rt_mfcc", readSource(kDemoVoice + "demo.rt_mfcc")},
                                 {"demo.emitter", readSource(kDemoVoice + "demo.emitter")},
                                 {"demo.ma.engine", readSource(kDemoVoice + "demo.ma.engine")}})));
}

void componentSeeds() {
  // Selectors follow the type list of component_entry.cpp.
  const std::vector<std::pair<std::string, std::string>> texts{
      {"rts", "100\njaw,smile\n0,0.5\n0.25,1\n-1.5e-07,3.141592653589793\n"},
      {"sts", "16000,31.25\nb0,b1\n1,2\n"},
      {"its", "\"brow\" >linear\n0.000,0.000,0.000\n100.000,10.000,0.500\n\"lid\" >power_ease 3\n"
              "5.000,1.000,0.000\n\"half\" >power_half_ease 2.5\n\"empty\" >constant\n"},
      {"seg", "0.0  0.100 [sil] [x]\n0.1  0.250 []\n1.5  2.000 [a b] [^] [c]\n"},
      {"txt", "any text\r\nwith \"quotes\""},
      {"emitter", readSource(kDemoVoice + "demo.emitter")},
      {"rt_mfcc", readSource(kDemoVoice + "demo.rt_mfcc")},
      {"rt_norm", readSource(kDemoVoice + "demo.rt_norm")},
      {"rt_split", "<rt_split pavilion_version=\"51\"/>"},
      {"rt_mux", "<rt_mux pavilion_version=\"51\" default_blend_function=\"max\"><output_channel name=\"jaw\" blend_function=\"add\"/></rt_mux>"},
      {"rt_lstm_msynth", readSource(kDemoVoice + "demo.rt_lstm_msynth")},
      {"rt_debugpt", "<rt_debugpt pavilion_version=\"51\"/>"},
      {"wav", test::wavBytes(test::WavHeader{}, std::string(64, '\0'), 64)},
      {"event", text(test::buildArchive({{"_config.xml", "<event num_sequences=\"1\" frame_rate=\"30.000000\"/>"},
                                         {"000_words.txt", "hello there"}}))},
      {"pipe", "<pipeline replace_last_product=\"false\"><processor type=\"engine\" config=\"demo.m\"/></pipeline>"},
      {"rt_energy", "<rt_energy pavilion_version=\"51\"/>"},
      {"rt_pitch", "<rt_pitch pavilion_version=\"51\"/>"},
      {"rt_smooth", readStamped(kDemoVoice + "demo.rt_smooth")},
      {"rt_lstm_vad", readStamped(kDemoVoice + "demo.rt_lstm_vad")},
      {"exp", readStamped(kDemoVoice + "demo.exp")},
      {"scale", readStamped(kDemoVoice + "demo.scale")},
      {"rt_exp_gen", readStamped(kDemoVoice + "demo.rt_exp_gen")},
      {"phone_tree", "<phone_tree><phone symbol=\"root\"/><phone symbol=\"vowel\"><parent symbol=\"root\"/>"
                     "</phone><phone symbol=\"aa\"><parent symbol=\"vowel\"/></phone></phone_tree>"},
      {"phone_models", "<phone_models><phone_model phone=\"m\" segment_buffer=\"12\"><dependent_muscles "
                       "names=\"lip_close,jaw_open\"><target coordinates=\"1,0.1\"/></dependent_muscles>"
                       "<independent_muscles><muscle name=\"cheek\" target=\"0.3\" limit=\"0.6\"/>"
                       "</independent_muscles></phone_model></phone_models>"},
      {"rt_blink_gen", "<rt_blink_gen pavilion_version=\"51\"/>"},
      {"rt_dart_gen", "<rt_dart_gen pavilion_version=\"51\"/>"},
      {"rt_lookat", "<rt_lookat pavilion_version=\"51\"/>"},
  };
  // The position in the list is the selector: rts gets 0, wav 12 and rt_lookat 26. An entry
  // inserted in the middle shifts every later selector, so the list must change together with the
  // type list of the target.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    write("component", texts[i].first, selected(static_cast<std::uint8_t>(i), texts[i].second));
  }
}

void engineSeeds() {
  write("engine", "speaking_ma", test::speakingEngineXml(true));
  write("engine", "speaking_probe", test::speakingProbeXml());
  write("engine", "demo_mau", readSource(kDemoVoice + "demo.mau.engine"));
}

// No selector here: fuzzRig takes its whole input as the text of one rig file.
void rigSeeds() {
  write("rig", "face", test::faceRigXml(test::numberedNames("m", 3), 2));
  write("rig", "every_node", test::everyNodeRigXml(4, 2));
}

void matrixSeeds() {
  // The fixed seed makes each run start from the same random sequence, so regenerating the corpus
  // does not change the matrix.
  std::mt19937 random(5);
  const test::DenseMatrix matrix = test::randomMatrix(random, 2, 3, 1.0f);
  // The length is given because the text starts with a NUL; built from the literal alone, the
  // string would end there and be empty.
  const std::string binary = std::string("\0B", 2);
  write("matrix", "float_matrix", selected(0, binary + test::NnetWriter().matrix(matrix).bytes()));
  write("matrix", "double_matrix", selected(1, binary + test::NnetWriter().matrix(matrix, 'D').bytes()));
  write("matrix", "float_vector", selected(2, binary + test::NnetWriter().vector(matrix.values).bytes()));
  write("matrix", "int_vector", selected(3, binary + test::NnetWriter().intVector({1, -2, 3}).bytes()));
  // Selector 4 calls readIntVector with false where selector 3 passes true, so this vector is
  // written with other arguments than the one above.
  write("matrix", "int_vector_plain", selected(4, binary + test::NnetWriter().intVector({7, 8}, false, 2).bytes()));
  write("matrix", "cmvn_stats",
        selected(5, test::cmvnStatsFor(std::vector<double>(3, -2.0), std::vector<double>(3, 4.0), 50)));
  // 6 % 7 is 6, the default branch of the target: it reads a key, then a token and an integer in
  // turn until a token comes back empty or the stream fails.
  write("matrix", "tokens", selected(6, binary + test::NnetWriter().token("<Dim>").integer(4).bytes()));
}

void nnetSeeds() {
  std::mt19937 random(11);
  write("nnet", "lstm_affine",
        test::NnetWriter()
            .begin()
            .lstm(test::randomLstm(random, 3, 2, 0.3f))
            .affine(test::randomMatrix(random, 2, 2, 0.5f), test::randomVector(random, 2, 0.1f))
            .end()
            .targets({"jaw", "lips"})
            .bytes());
  // The sizes must agree from layer to layer: 2 values spliced at the three offsets -1, 0 and 1
  // make 2 × 3 = 6, the length of the shift and rescale vectors. This seed has no target names,
  // and fuzzNnet ignores the answer of read_target_names.
  write("nnet", "splice_shift_rescale",
        test::NnetWriter()
            .begin()
            .splice(2, {-1, 0, 1})
            .shift(test::randomVector(random, 6, 1.0f))
            .rescale(test::randomVector(random, 6, 1.0f))
            .end()
            .bytes());
}

// The sender uses the same specification as the player inside fuzzPackets; with another one the
// packets would not match that player's configuration.
void packetSeeds() {
  test::TestSender sender(fuzz::fuzzSenderSpec());
  std::string steady;
  for (std::uint32_t n = 0; n < 6; ++n) fuzz::appendFramedPacket(steady, 10, sender.packet(n));
  write("packets", "steady", steady);
  std::string disordered;
  // Odd numbers are followed by a 17 ms step, even ones by 0, which means no advance. The order
  // brings 3 before 1, 2 twice, a jump to 9, and 0 last of all.
  for (std::uint32_t n : {3u, 1u, 2u, 2u, 9u, 0u}) fuzz::appendFramedPacket(disordered, n % 2 ? 17 : 0, sender.packet(n));
  write("packets", "disordered", disordered);
}

void decodingSeeds() {
  // What a real emitter describes: the speaking character's engine with
  // audio, its rig shipped in the configuration.
  const fuzz::CharacterScope scope(nullptr);
  const auto engine = resources::ResourceManager::instance()->load<engine::Engine>("*.ma.engine");
  // A missing engine and an invalid one both stop the run, since output_description below needs a
  // working engine.
  if (!engine || !engine->valid()) throw std::runtime_error("the speaking character's engine does not build");
  write("decoding", "speaking_ma", engine->output_description());
  write("decoding", "sender", fuzz::fuzzSenderDecodingConfiguration());
}

void rigArchiveSeeds() {
  // Layout in entries/rig_archive_input.h. The shipped rig's limit is
  // 8 MiB, 32768 units.
  using Input = fuzz::RigArchiveInput;
  write("rig_archive", "within", fuzz::encodeRigArchiveInput(Input{16, 0, {{64, 'a', 0}}}));
  // One unit past the limit: 32769 × 256 = 8388864 bytes, 256 more than 8 MiB.
  write("rig_archive", "rig_beyond", fuzz::encodeRigArchiveInput(Input{32769, 0, {}}));
  // Each filler is 12288 × 256 bytes, 3 MiB, so no single entry is large, but the three together
  // come to 9 MiB.
  write("rig_archive", "total_beyond",
        fuzz::encodeRigArchiveInput(Input{16, 0, {{12288, 0, 0}, {12288, 0, 0}, {12288, 0, 0}}}));
  // The rig is 1024 × 256 = 262144 bytes, and a lie of -1 declares 65536 fewer, 196608.
  write("rig_archive", "understated", fuzz::encodeRigArchiveInput(Input{1024, -1, {}}));
  write("rig_archive", "overstated", fuzz::encodeRigArchiveInput(Input{16, 1, {}}));
  // Only the filler lies: it holds 256 bytes and declares 256 + 127 × 65536 = 8323328, using the
  // largest lie a signed byte allows.
  write("rig_archive", "filler_overstated", fuzz::encodeRigArchiveInput(Input{16, 0, {{1, 'b', 127}}}));
}

void peerSeeds() {
  // Selectors follow peer_entry.cpp.
  write("peer", "beacon", selected(0, std::string(network::beaconBytes())));
  write("peer", "partner_address", selected(1, network::partnerAddressMessage("127.0.0.1")));
  write("peer", "configuration",
        selected(2, network::configurationMessage(2, 7, fuzz::fuzzSenderDecodingConfiguration())));
  test::TestSender sender(fuzz::fuzzSenderSpec());
  std::string datagrams;
  for (std::uint32_t n = 0; n < 5; ++n) {
    std::string datagram(network::kUserIdBytes, '\0');
    // The id is written in place, so the string must already have its kUserIdBytes. Datagram 3
    // names user 9 instead of the partner, user 2, to exercise the gate's check of the sender.
    network::writeUserId(n == 3 ? 9 : 2, datagram.data());
    datagram += sender.packet(n);
    const std::size_t length = datagram.size();
    // An odd source byte makes the target use an address other than the partner's, so datagram 4
    // comes from elsewhere while the others come from the partner.
    datagrams += static_cast<char>(n == 4 ? 1 : 0);
    // The length counts the user id and the packet, low byte first: 300 becomes 44, 1. It has to
    // fit 16 bits, as the target reads it with u16.
    datagrams += static_cast<char>(length & 0xff);
    datagrams += static_cast<char>(length >> 8);
    datagrams += datagram;
  }
  write("peer", "datagrams", selected(3, datagrams));
}

void codecSeeds() {
  // 160 samples at 16000 Hz are 10 ms of audio.
  const std::vector<float> frame(160, 0.25f);
  codecs::CodecConfig opus;
  opus.type = "opus";
  opus.properties["sample_rate"] = "16000";
  std::string bytes;
  if (codecs::createCodec(opus)->encode(frame, bytes)) write("codec", "opus_16k", selected(3, bytes));
  codecs::CodecConfig quantization;
  quantization.type = "quantization";
  quantization.properties = {{"length", "4"}, {"nbit", "8"}, {"vmax", "1"}, {"vmin", "-1"}};
  const std::vector<float> motion{0.1f, -0.5f, 0.9f, 0.0f};
  if (codecs::createCodec(quantization)->encode(motion, bytes)) {
    // The four bytes repeat the length, nbit, vmax and vmin set above, with -1 stored as 0xff, and
    // precede the encoded motion. They must change together with those properties.
    write("codec", "quantization", selected(6, std::string{4, 8, 1, static_cast<char>(-1)} + bytes));
  }
  codecs::CodecConfig plain;
  plain.type = "no_compression";
  if (codecs::createCodec(plain)->encode(motion, bytes)) write("codec", "no_compression", selected(0, bytes));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz-seeds SOURCE_DIR OUT_DIR\n";
    return 2;
  }
  source_root = argv[1];
  out_root = argv[2];
  try {
    fuzz::prepareFuzzing();
    // Stays alive until all seeds are written: decodingSeeds takes no character argument, yet
    // loads the speaking character's engine.
    const test::SpeakingCharacter character;
    archiveSeeds(character);
    componentSeeds();
    engineSeeds();
    rigSeeds();
    matrixSeeds();
    nnetSeeds();
    packetSeeds();
    decodingSeeds();
    rigArchiveSeeds();
    codecSeeds();
    peerSeeds();
  } catch (const std::exception& error) {
    // The first failure skips the remaining seed functions, while files already written stay in
    // place. Exit code 1 sets this apart from wrong usage, which gives 2.
    std::cerr << "fuzz-seeds: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
