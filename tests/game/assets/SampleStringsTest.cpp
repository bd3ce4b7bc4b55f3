// The sample bundle's string sources, compiled as the bundle build does, read by the game
// in both of its languages; and the built sample bundle opened by resource id.
#include <gtest/gtest.h>

#include <string>

#include "TextTestSupport.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/TextManager.h"
#include "runtime/InputStream.h"

using namespace midp;

class SampleStringsTest : public texttest::BundleTest {};

TEST_F(SampleStringsTest, BothLanguagesServeTheirTexts) {
  std::vector<strpack::Language> languages;
  std::string error;
  ASSERT_TRUE(strpack::loadSources(ZIBS_CONTENT_STRINGS, languages, error)) << error;
  ASSERT_TRUE(strpack::checkLanguagesAgree(languages, error)) << error;
  ASSERT_TRUE(strpack::writeBundle(languages, bundle(), error)) << error;

  LocalizationManager loc(host::bundleLocalizations(), new String("fr-CA"));
  TextManager tm(&loc);
  testing::internal::CaptureStdout();
  tm.init();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "loading the packs prints nothing";
  ASSERT_EQ(tm.getLanguageCount(), 2);
  ASSERT_EQ(tm.getLanguageCode()->toUtf8(), "fr");

  auto money = [&](int32_t amount) {
    StringBuffer* b = tm.nextBuffer();
    tm.formatMoney(amount);
    return ReferenceCountedPointer<String>(b->toString())->toUtf8();
  };
  EXPECT_EQ(tm.getString(2049)->toUtf8(), "Annuler");
  EXPECT_EQ(money(-1234567), "-1 234 567 K");
  // Each language's own name comes from the header pack, whichever language is current.
  EXPECT_EQ(tm.getStringInLanguage(0, 0)->toUtf8(), "English");
  EXPECT_EQ(tm.getStringInLanguage(0, 1)->toUtf8(),
            "Fran\xC3\xA7"
            "ais");

  tm.setLanguageIndex(0);
  EXPECT_EQ(tm.getString(2049)->toUtf8(), "Cancel");
  EXPECT_EQ(money(-1234567), "-1,234,567 K");
  tm.setDynamicFormattedString(-11, 2112, new String("1.3.156"));
  EXPECT_NE(tm.getString(-11)->toUtf8().find("|Version 1.3.156|"), std::string::npos)
      << tm.getString(-11)->toUtf8();
}

// Texts the game scene shows by their own ids, never through the game data: a missing one
// is an empty card (a job search with nothing on offer, a notice, a walk that cannot end).
TEST_F(SampleStringsTest, TheSceneCardsHaveTheirTextsInBothLanguages) {
  std::vector<strpack::Language> languages;
  std::string error;
  ASSERT_TRUE(strpack::loadSources(ZIBS_CONTENT_STRINGS, languages, error)) << error;
  ASSERT_TRUE(strpack::writeBundle(languages, bundle(), error)) << error;
  LocalizationManager loc(host::bundleLocalizations(), new String("en"));
  TextManager tm(&loc);
  tm.init();
  const int32_t ids[] = {2361, 2643, 2719, 2720, 2721, 2722, 2723, 2724, 2916, 2917, 2918};
  for (int32_t language = 0; language < tm.getLanguageCount(); ++language) {
    tm.setLanguageIndex(language);
    for (int32_t id : ids) {
      String* text = tm.getString(id);
      EXPECT_TRUE(text && !text->toUtf8().empty()) << "text " << id << " in language " << language;
    }
  }
}

TEST(SampleBundle, ResourcesOpenByIdAndTextsComeInBothLanguages) {
  const std::filesystem::path bundle = ZIBS_SAMPLE_BUNDLE;
  if (!std::filesystem::exists(bundle / "res" / "en.lproj" / "strings_generic.bin"))
    GTEST_SKIP() << "the sample bundle is not built";
  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({bundle.string(), home.path().string()});

  int opened = 0;
  for (int32_t id = 0; id < ResourceLoader::kResourceCount; ++id) {
    const std::filesystem::path file = bundle / "res" / ResourceLoader::getResourceName(id);
    ReferenceCountedPointer<InputStream> in(ResourceLoader::openResource(id));
    EXPECT_EQ(in != nullptr, std::filesystem::is_regular_file(file)) << file;
    if (!in) continue;
    ++opened;
    EXPECT_EQ(static_cast<uintmax_t>(in->length()), std::filesystem::file_size(file)) << file;
  }
  EXPECT_GT(opened, 0);

  LocalizationManager loc(host::bundleLocalizations(), new String("en"));
  TextManager tm(&loc);
  tm.init();
  EXPECT_EQ(tm.getString(2049)->toUtf8(), "Cancel");
  tm.setLanguage(texttest::str("fr"));
  EXPECT_EQ(tm.getString(2049)->toUtf8(), "Annuler");
  host::setDirectoryRoots(previous);
}
