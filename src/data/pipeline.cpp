/*
 * Loads, runs and saves an ordered chain of processors. Loading builds each named processor
 * through the build context and appends it; processing an event then walks the chain until one
 * fails. Saving writes how each processor is found, not its own content. A load rejected part way
 * marks the pipeline invalid but keeps the processors appended so far.
 */
#include "data/pipeline.h"

#include <tinyxml2.h>

#include <ostream>

#include "logging/log.h"
#include "resources/resource_manager.h"
#include "resources/xml_attributes.h"

namespace pavilion::data {

namespace {

constexpr const char* kPipelineTypeWord = "pipe";
constexpr int kMinimumVersion = 33;

// A processor is named by its resource name and type word; neither may lead
// the resource manager to another folder.
bool isPlainName(const std::string& name) { return name.find_first_of("/\\") == std::string::npos; }

}  // namespace

Pipeline::Pipeline(const resources::BuildContext& context) {
  load(context);
  // Loading touches the pipeline once per processor through addProcessor, so the revisions are
  // cleared only after it ends.
  clearRevisions();
  path().addExtension(kPipelineTypeWord);
  assignId();
}

int Pipeline::minimumVersion() const { return kMinimumVersion; }

void Pipeline::reject(const std::string& reason) {
  PAV_LOG(Error) << "Pipeline: " << path().fullName() << ": " << reason;
  setValid(false);
}

void Pipeline::load(const resources::BuildContext& context) {
  tinyxml2::XMLDocument document;
  if (!loadXmlIfPresent(document)) {
    // An absent file is no error and leaves an empty, valid pipeline; only a failed load is
    // logged.
    if (!valid()) {
      PAV_LOG(Error) << "Pipeline: Failed to load XML";
    }
    return;
  }
  const tinyxml2::XMLElement* root = document.RootElement();
  replaceLastProduct_ = resources::readBoolAttribute(root, "replace_last_product", false);
  const tinyxml2::XMLElement* first = root->FirstChildElement("processor");
  // Counted in a pass of its own, so an oversized list is rejected before a single processor is
  // built.
  std::size_t count = 0;
  for (auto* element = first; element != nullptr; element = element->NextSiblingElement()) ++count;
  if (count > kMaxProcessors) {
    reject(std::to_string(count) + " processors are more than the " + std::to_string(kMaxProcessors) +
           " a pipeline may hold");
    return;
  }
  std::size_t index = 0;
  for (auto* element = first; element != nullptr; element = element->NextSiblingElement(), ++index) {
    const std::string type = resources::readStringAttribute(element, "type", "");
    std::string config = resources::readStringAttribute(element, "config", "");
    // An omitted configuration becomes a wildcard: type "engine" alone asks for "*.engine", while
    // config "voice.m" asks for "voice.m.engine".
    if (config.empty()) config = "*";
    if (type.empty()) {
      reject("processor " + std::to_string(index) + " has no \"type\"");
      return;
    }
    const std::string name = config + "." + type;
    // Tested on the joined name, which catches a separator in either attribute before the name
    // reaches the resource lookup.
    if (!isPlainName(name)) {
      reject("processor " + std::to_string(index) + " names \"" + name + "\", which holds a path separator");
      return;
    }
    std::shared_ptr<Processor> processor = context.load<Processor>(name);
    if (!processor) {
      reject("processor " + std::to_string(index) + " (" + name + ") cannot be loaded as a processor");
      return;
    }
    addProcessor(std::move(processor));
  }
}

void Pipeline::addProcessor(std::shared_ptr<Processor> processor) {
  // Checked first because the id is assigned through the pointer.
  if (!processor) return;
  processor->assignId();
  processors_.push_back(std::move(processor));
  touch();
}

bool Pipeline::process_event(Event& event) {
  for (std::size_t i = 0; i < processors_.size(); ++i) {
    // Nothing is rolled back on failure: whatever earlier processors added to the event stays
    // there.
    if (processors_[i]->process_event(event)) continue;
    PAV_LOG(Error) << "Pipeline: " << path().fullName() << ": processor " << i << " ("
                   << processors_[i]->typeName() << ") failed; the rest do not run";
    return false;
  }
  return true;
}

resources::FileStatus Pipeline::save() {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* root = document.NewElement("pipeline");
  document.InsertEndChild(root);
  resources::writeBoolAttribute(root, "replace_last_product", replaceLastProduct_);
  for (const auto& processor : processors_) {
    tinyxml2::XMLElement* element = root->InsertNewChildElement("processor");
    // The path extension is written rather than typeName, because loading appends this text to the
    // configuration to form the resource name.
    resources::writeStringAttribute(element, "type", processor->path().extension());
    const resources::ResourcePath& where = processor->path();
    // A processor found by type is saved without its name, so the next load searches by type again
    // instead of being tied to the resource that matched this time.
    if (!where.name().empty() && where.foundBy() != resources::FoundBy::ByType) resources::writeStringAttribute(element, "config", where.name());
  }
  return path().saveXml(document);
}

void Pipeline::print(std::ostream& out) const {
  resources::Component::print(out);
  out << "#processors\n";
  for (const auto& processor : processors_)
    out << processor->typeName() << "," << processor->path().name() << ","
        << processor->path().fullPath() << "\n";
}

}  // namespace pavilion::data
