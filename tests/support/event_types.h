#pragma once
// Makes the resource manager build the sequence kinds, events and pipelines
// by their type words, as the catalog does for the library, without the
// layers above the data (engine, filters) that the catalog brings along.

#include <memory>

#include "data/audio.h"
#include "data/categorical_time_series.h"
#include "data/event.h"
#include "data/irregular_time_series.h"
#include "data/pipeline.h"
#include "data/regular_time_series.h"
#include "data/string_sequence.h"
#include "resources/resource_manager.h"

namespace pavilion::test {

// T is built from the build's context when it looks resources up.
template <class T>
void registerDataType(const char* type) {
  resources::ResourceManager::registerType(type, [](const resources::BuildContext& context) -> std::unique_ptr<resources::Component> {
    return resources::constructWithin<T>(context);
  });
}

inline void registerEventTypes() {
  registerDataType<data::RegularTimeSeries>("rts");
  registerDataType<data::IrregularTimeSeries>("its");
  registerDataType<data::CategoricalTimeSeries>("seg");
  registerDataType<data::String>("txt");
  registerDataType<data::Audio>("wav");
  registerDataType<data::Event>("event");
  registerDataType<data::Pipeline>("pipe");
}

}  // namespace pavilion::test
