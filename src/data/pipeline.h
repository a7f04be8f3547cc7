#pragma once
// An ordered list of processors ("pipe"), read from and written to an XML
// file. Processing an event runs every processor on it in order. A pipeline
// is itself a processor, so pipelines nest; one that names itself, directly
// or through others, does not load.
//
//   <pipeline replace_last_product="false">
//     <processor type="engine"/>                   the first engine resource
//     <processor type="engine" config="voice.m"/>  voice.m.engine
//   </pipeline>
//
// Every sibling element from the first "processor" on is a processor,
// whatever its name. A processor element without "type", with a name that
// holds a path separator, or naming a resource that does not build as a
// processor, more than kMaxProcessors elements, or a file that does not
// load leave the pipeline invalid (the resource manager then discards it),
// with the reason logged.

#include <cstddef>
#include <memory>
#include <vector>

#include "data/processor.h"
#include "resources/build_context.h"

namespace pavilion::data {

class Pipeline : public Processor {
 public:
  static constexpr std::size_t kMaxProcessors = 256;

  // Loads the resource manager's build path when it exists, building every
  // processor it names within the build's context.
  explicit Pipeline(const resources::BuildContext& context);
  ~Pipeline() override = default;

  int minimumVersion() const override;

  bool replaceLastProduct() const { return replaceLastProduct_; }
  const std::vector<std::shared_ptr<Processor>>& processors() const { return processors_; }
  // Appends a processor (null is ignored), gives it an id when it has none
  // and touches the pipeline.
  void addProcessor(std::shared_ptr<Processor> processor);

  // Runs every processor on the event in order; false, logged, at the first
  // that fails (the later ones do not run).
  bool process_event(Event& event) override;

  // Writes "replace_last_product" and one "processor" element per processor:
  // its type and, unless it was found by type or built by default, its
  // configuration name.
  resources::FileStatus save() override;
  // Adds "#processors", then per processor its type name, ",", its name,
  // "," and its full path.
  void print(std::ostream& out) const override;

 private:
  void load(const resources::BuildContext& context);
  void reject(const std::string& reason);

  bool replaceLastProduct_ = false;
  std::vector<std::shared_ptr<Processor>> processors_;
};

}  // namespace pavilion::data
