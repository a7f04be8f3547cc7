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
  ResourceManager::registerType(type, [](const BuildContext& context) -> std::unique_ptr<Component> {
    return constructWithin<T>(context);
  });
}

inline void registerEventTypes() {
  registerDataType<RegularTimeSeries>("rts");
  registerDataType<IrregularTimeSeries>("its");
  registerDataType<CategoricalTimeSeries>("seg");
  registerDataType<String>("txt");
  registerDataType<Audio>("wav");
  registerDataType<Event>("event");
  registerDataType<Pipeline>("pipe");
}

}  // namespace pavilion::test
