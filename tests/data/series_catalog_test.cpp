// The catalog makes the resource manager build every series class by its
// type word, from archives as well as from files.

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "data/categorical_time_series.h"
#include "data/irregular_time_series.h"
#include "data/regular_time_series.h"
#include "data/spectral_time_series.h"
#include "data/string_sequence.h"
#include "resources/resource_manager.h"
#include "support/archive_builder.h"

namespace pavilion {
namespace {

class SeriesCatalog : public testing::Test {
 protected:
  void SetUp() override {
    // Every test needs the type words known to the manager before its first load. The groups are
    // emptied because the manager is shared with other tests.
    catalog::registerBuiltinTypes();
    manager_->clearGroups();
  }
  void TearDown() override { manager_->clearGroups(); }

  std::shared_ptr<resources::ResourceManager> manager_ = resources::ResourceManager::instance();
};

TEST_F(SeriesCatalog, BuildsEverySeriesTypeFromAnArchive) {
  manager_->addGroup(test::archiveOf({
      {"face.rts", "100\njaw\n0.5\n"},
      {"face.sts", "100,2\nb0\n1\n"},
      {"brow.its", "\"brow\" >linear\n0,1\n"},
      {"talk.seg", "0.0  0.100 [sil]\n"},
      {"note.txt", "hello"},
  }));
  // Asked for as the base class, so the concrete type has to come from the type word and not from
  // the template argument.
  auto regular = manager_->load<data::Sequence>("*.rts");
  ASSERT_NE(dynamic_cast<data::RegularTimeSeries*>(regular.get()), nullptr);
  // Rules out the spectral class, which the cast above would let through if it derives from the
  // regular one.
  EXPECT_EQ(dynamic_cast<data::SpectralTimeSeries*>(regular.get()), nullptr);
  // The assertion above has already proved the type, so no second dynamic cast is needed.
  EXPECT_EQ(static_cast<data::RegularTimeSeries&>(*regular).value(0, 0), 0.5);
  auto spectral = manager_->load<data::SpectralTimeSeries>("*.sts");
  ASSERT_NE(spectral, nullptr);
  EXPECT_EQ(spectral->binWidth(), 2.0);
  auto irregular = manager_->load<data::IrregularTimeSeries>("brow.its");
  ASSERT_NE(irregular, nullptr);
  EXPECT_EQ(irregular->keys(0).size(), 1u);
  auto categorical = manager_->load<data::CategoricalTimeSeries>("*.seg");
  ASSERT_NE(categorical, nullptr);
  EXPECT_EQ(categorical->segments().size(), 1u);
  auto text = manager_->load<data::String>("*.txt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "hello");
  EXPECT_EQ(text->path().extension(), "txt");
}

TEST_F(SeriesCatalog, DefaultsAndDamagedEntries) {
  // No resource: an empty default series of each type.
  for (const char* request : {"*.rts", "*.sts", "*.its", "*.seg", "*.txt"}) {
    // SetUp has removed all groups, so each request finds nothing and must give a usable series,
    // not null.
    auto series = manager_->load<data::Sequence>(request);
    ASSERT_NE(series, nullptr) << request;
    EXPECT_TRUE(series->valid());
  }
  manager_->addGroup(test::archiveOf({{"bad.rts", "0\njaw\n1\n"}}));
  // Now a resource matches, and its rate of 0 makes it unreadable. The result must be null, since
  // an empty default here would hide the damage.
  EXPECT_EQ(manager_->load<data::RegularTimeSeries>("*.rts"), nullptr);
}

}  // namespace
}  // namespace pavilion
