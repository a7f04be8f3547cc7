#pragma once
// A small network of its own for tests that need fixed ports or broadcast:
// network namespaces joined by a bridge, so that nothing a test sends
// leaves them. Side i has the address 10.213.0.<i+1>/24 on "eth0" and
// routes the limited broadcast (255.255.255.255) to it; nothing else is
// routed. Everything is deleted again when the object goes (names carry the
// process id and a counter, so concurrent tests do not meet).
//
//   auto network = TestNetwork::make(3);   // null, with reason, when
//   if (!network) GTEST_SKIP() << TestNetwork::unavailable();   // not root
//   run(network->exec(0) + " prog ...");   // "ip netns exec <name>"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace pavilion::test {

class TestNetwork {
 public:
  // The network, or null when namespaces cannot be made here (see
  // unavailable()).
  static std::unique_ptr<TestNetwork> make(int sides) {
    auto network = std::unique_ptr<TestNetwork>(new TestNetwork());
    if (!network->build(sides)) return nullptr;
    return network;
  }
  static std::string unavailable() {
    return "network namespaces cannot be made here (needs root and iproute2's `ip netns add`); " + reason();
  }

  ~TestNetwork() {
    for (auto it = names_.rbegin(); it != names_.rend(); ++it) quiet("ip netns del " + *it);
  }
  TestNetwork(const TestNetwork&) = delete;
  TestNetwork& operator=(const TestNetwork&) = delete;

  // The command prefix that runs a program in side i's namespace.
  std::string exec(int side) const { return "ip netns exec " + names_[side + 1] + " "; }
  static std::string address(int side) { return "10.213.0." + std::to_string(side + 1); }
  // Adds another address (in 10.213.0.0/24) to side i.
  bool addAddress(int side, const std::string& address) {
    return quiet("ip -n " + names_[side + 1] + " addr add " + address + "/24 dev eth0");
  }

 private:
  TestNetwork() = default;

  static std::string& reason() {
    static std::string text;
    return text;
  }
  static bool quiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  bool step(const std::string& command) {
    if (quiet(command)) return true;
    reason() = "failed: " + command;
    return false;
  }
  std::string newName() {
    static std::atomic<int> counter{0};
    names_.push_back("pav" + std::to_string(::getpid()) + "n" + std::to_string(counter++));
    return names_.back();
  }

  bool build(int sides) {
    const std::string hub = newName();
    if (!step("ip netns add " + hub)) {
      names_.pop_back();
      return false;
    }
    if (!step("ip -n " + hub + " link add br0 type bridge") || !step("ip -n " + hub + " link set br0 up")) {
      return false;
    }
    for (int i = 0; i < sides; ++i) {
      const std::string side = newName();
      const std::string port = "p" + std::to_string(i);
      if (!step("ip netns add " + side)) {
        names_.pop_back();
        return false;
      }
      if (!step("ip link add " + port + " netns " + hub + " type veth peer name eth0 netns " + side) ||
          !step("ip -n " + hub + " link set " + port + " master br0") ||
          !step("ip -n " + hub + " link set " + port + " up") ||
          !step("ip -n " + side + " addr add " + address(i) + "/24 dev eth0") ||
          !step("ip -n " + side + " link set eth0 up") || !step("ip -n " + side + " link set lo up") ||
          !step("ip -n " + side + " route add 255.255.255.255/32 dev eth0")) {
        return false;
      }
    }
    return true;
  }

  std::vector<std::string> names_;  // the hub first, then the sides
};

}  // namespace pavilion::test
