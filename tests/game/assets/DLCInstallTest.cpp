// Installing content packs: the start-up with the bundle archives, the registry, the swap
// of a reinstalled pack, and archives from outside that must fail without a trace.
#include <sys/resource.h>

#include <csignal>
#include <set>

#include "DLCTestSupport.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "m3g/Appearance.h"
#include "m3g/Image2D.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"
#include "platform/Files.h"
#include "platform/engine/AppWorldServices.h"
#include "render/ImageIPhone.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataOutputStream.h"
#include "support/FileSizeLimit.h"

using namespace dlctest;

namespace {

// Replaces every occurrence of from (same length) in the file: names no writer accepts.
void patchFile(const fs::path& p, const std::string& from, const std::string& to) {
  std::string b = dlctest::readBytes(p);
  for (size_t at = b.find(from); at != std::string::npos; at = b.find(from, at + 1))
    b.replace(at, from.size(), to);
  std::ofstream(p, std::ios::binary | std::ios::trunc) << b;
}

// Sets the compressed and uncompressed sizes of the record (signature sig, sizes at
// sizeAt, name at nameAt) of the named entry.
void claimSize(std::string& b, const std::string& sig, size_t sizeAt, size_t nameAt, const std::string& name,
               uint32_t size) {
  for (size_t at = b.find(sig); at != std::string::npos; at = b.find(sig, at + 1)) {
    if (b.compare(at + nameAt, name.size(), name) != 0) continue;
    for (int k = 0; k < 8; ++k) b[at + sizeAt + k] = static_cast<char>((size >> (8 * (k % 4))) & 0xFF);
    return;
  }
  ADD_FAILURE() << "no record of " << name;
}

packc::ArchiveEntry entry(const std::string& name, const std::string& bytes) {
  return {name, bytes, 0, false};
}

}  // namespace

TEST_F(DLCTest, FirstStartInstallsTheBundleArchivesAndTheSecondLoadsThem) {
  putBundleArchive(0, "garden");
  putBundleArchive(5, "seaside");
  {
    testsupport::LogCapture log;
    auto user = userHandler();
    user->autoInstallPacks();
    EXPECT_TRUE(log.contains("auto-installing DLC pack dlc_garden.zip at sellId 100"));
    EXPECT_TRUE(log.contains("auto-installing DLC pack dlc_seaside_home.zip at sellId 105"));
    EXPECT_TRUE(log.contains("success = 1"));
    EXPECT_FALSE(log.contains("success = 0"));
    EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), std::string("\0\0\0\2\0\0\0\x64\0\0\0\x69", 12));
    EXPECT_EQ(user->getPackCount(), 2);
    // Two folder levels, "pack.info" and directory entries are covered by the hostile
    // table's neighbour below; here the sample's nested model folder.
    EXPECT_TRUE(fs::is_regular_file(caches_ / "100" / "models" / "garden_bench.m3g"));
    EXPECT_TRUE(fs::is_regular_file(caches_ / "105" / "en.lproj" / "strings_dlc.bin"));
  }
  testsupport::LogCapture log;
  auto again = userHandler();
  again->autoInstallPacks();
  EXPECT_FALSE(log.contains("auto-installing"));
  EXPECT_EQ(again->getPackCount(), 2);
  EXPECT_EQ(again->getSellId(0), 100);
  EXPECT_EQ(again->getSellId(1), 105);
  EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), registryBytes({100, 105}));
}

TEST_F(DLCTest, LoadedPacksReachTheTablesTextsSimulationAndTown) {
  putBundleArchive(0, "garden");
  putBundleArchive(5, "seaside");
  std::string error;
  fs::path baked = dir_ / "baked";
  ASSERT_TRUE(packc::writeFolder(baked / "110", packFiles(samplePack("party"), "party"), error)) << error;
  std::ofstream(baked / "dlcdata.bin", std::ios::binary) << registryBytes({110});
  DLCHandler bundleHandler(true, baked.string());
  bundleHandler.attach(text_.get(), state_.get(), world_.get());
  int32_t baseObjects = world_->getObjectTypeCount();
  int32_t baseItems = world_->getItemDefCount();
  auto user = userHandler(&bundleHandler);
  user->autoInstallPacks();
  ASSERT_EQ(user->getPackCount(), 2);
  EXPECT_EQ(bundleHandler.getPackCount(), 1);

  // Tables: 3 and 2 objects; the second pack's first object is model 0x4003.
  ASSERT_EQ(user->getObjectCount(), 5);
  EXPECT_EQ(user->getObject(3)->modelId, 0x4003);
  EXPECT_EQ(user->getObjectPackIndex(16387), 1);
  EXPECT_TRUE(
      user->getObjectModelName(16387)->equals((caches_ / "105" / "models" / "sea_chair.m3g").c_str()));
  EXPECT_EQ(user->getItemCount(), 2);
  EXPECT_EQ(user->findItemVehicleObject(1), 4) << "the seaside item's boat";
  // A vehicle is a car sold at the car yard, not a dish at the restaurant.
  EXPECT_EQ(user->getItem(1)->categories, ITEM_CATEGORY_CAR | ITEM_CATEGORY_CARYARD);
  EXPECT_EQ(user->findItemVehicleObject(0), -1) << "the garden pack has no vehicle";

  // An empty file-name field: no texture.
  EXPECT_EQ(user->getPackTextureB(0), nullptr);
  EXPECT_TRUE(user->getPackTextureA(0)->equals((caches_ / "100" / "textures" / "garden_a.png").c_str()));
  ASSERT_NE(user->getObject(2)->modelFile.get(), nullptr) << "the gnome has no model";
  EXPECT_TRUE(user->getObject(2)->modelFile->equals((caches_ / "100" / "models" / "gnome.m3g").c_str()));
  EXPECT_EQ(user->getPackScrollPeriod(1), 4000);

  // Texts in both languages, by the pack's text numbers.
  int32_t bench = user->getObject(0)->nameId;
  EXPECT_EQ(text_->getString(bench)->toUtf8(), "Garden bench");
  EXPECT_EQ(text_->getString(user->getObject(4)->nameId)->toUtf8(), "Boat");
  ReferenceCountedPointer<String> fr(new String("fr"));
  text_->setLanguage(fr.get());
  EXPECT_EQ(text_->getString(bench)->toUtf8(), "Banc de jardin");

  // Actions unlocked for their pack, patterns owned for theirs.
  EXPECT_EQ(state_->getActionPackValue(20), 0);
  EXPECT_EQ(state_->getActionPackValue(21), 1);
  EXPECT_EQ(world_->getOwnedWallPack(41), 1);
  EXPECT_EQ(world_->getOwnedFloorPack(35), 0);

  // The town's catalogue sees the pack objects, items and looks.
  AppWorldServices services(user.get());
  world_->setServices(&services);
  EXPECT_EQ(world_->getObjectTypeCount(), baseObjects + 5);
  EXPECT_EQ(world_->getItemDefCount(), baseItems + 2);
  EXPECT_EQ(world_->getObjectDef(baseObjects + 4).kind, 9);
  EXPECT_EQ(world_->getCarObjectType(baseItems + 1), baseObjects + 4);
  EXPECT_EQ(services.getPackOptionNameId(105, 5, 0), 9);
  EXPECT_EQ(services.getPackOptionValue(100, 5, 1), 2);
  ReferenceCountedPointer<String> look(services.getPackVariantFile(110, 9, 0, 0));
  ASSERT_NE(look.get(), nullptr) << "a baked pack's looks are found by sell id";
  EXPECT_TRUE(look->equals((baked / "110" / "textures" / "party_hat.png").c_str()));
  EXPECT_EQ(services.getPackOptionSellId(5, 2), 105);
  EXPECT_EQ(services.findPackOptionPosition(5, 105, 0), 2);
  world_->setServices(nullptr);

  // The sell-id fallback and the badges.
  EXPECT_EQ(user->findPackBySellId(110), bundleHandler.getPack(0));
  EXPECT_EQ(user->findPackBySellId(111), nullptr);
  midp::ImageIPhone::installPlatform();
  midp::Image* tag = user->getPackTagImage(110);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->getWidth(), 16);
  fs::remove(caches_ / "100" / "tag.png");
  EXPECT_EQ(user->getPackTagImage(100), nullptr);
  EXPECT_EQ(user->getPackTagImage(100), nullptr) << "looked for again, still missing";
  std::ofstream(caches_ / "100" / "tag.png") << "not a picture";
  midp::Image* broken = user->getPackTagImage(100);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->getWidth(), 0);
  EXPECT_EQ(user->getPackTagImage(100), broken) << "kept";
}

// A pack's wall and floor rows name the town's catalogue patterns; a row naming one the
// catalogue does not have is refused with a line naming the pack and the row, and the
// pack's other rows and content are kept. The build menu's pattern lists then read only
// the catalogue's rows.
TEST_F(DLCTest, PatternRowsOutsideTheCatalogueAreRefusedAndNamed) {
  nlohmann::json pack = samplePack("garden");
  const int32_t floors = world_->getFloorPatternCount(), walls = world_->getWallPatternCount();
  pack["walls"] = {walls, 40, -1};
  pack["floors"] = {35, 300, -3, floors - 1};
  auto user = userHandler();
  testsupport::LogCapture log;
  ASSERT_FALSE(install(*user, writeArchive("garden.zip", packFiles(pack)), 100)) << "failed";
  ASSERT_EQ(user->getPackCount(), 1);
  EXPECT_EQ(user->getObjectCount(), 3) << "the pack itself is kept";
  EXPECT_EQ(world_->getOwnedWallPack(40), 0);
  EXPECT_EQ(world_->getOwnedFloorPack(35), 0);
  EXPECT_EQ(world_->getOwnedFloorPack(floors - 1), 0);
  for (int32_t pattern : {300, -3, floors}) EXPECT_EQ(world_->findOwnedFloor(pattern), -1) << pattern;
  EXPECT_EQ(world_->findOwnedWall(walls), -1);
  for (const std::string& line :
       {"content pack 100 \"Garden\": wall row 0 holds pattern " + std::to_string(walls),
        std::string("content pack 100 \"Garden\": wall row 2 holds pattern -1"),
        std::string("content pack 100 \"Garden\": floor row 1 holds pattern 300"),
        std::string("content pack 100 \"Garden\": floor row 2 holds pattern -3")})
    EXPECT_TRUE(log.contains(line)) << line << "\n" << log.joined();
  EXPECT_FALSE(log.contains("floor row 0")) << log.joined();
  EXPECT_FALSE(log.contains("floor row 3")) << log.joined();
  // Every row of the floor and wall lists, as the build menu shows it: its name and picture.
  for (int32_t i = 0; i < world_->getOwnedFloorCount(); ++i) {
    const int32_t pattern = world_->getOwnedFloorAt(i);
    ASSERT_LT(pattern, floors);
    EXPECT_GT(world_->getFloorNameId(pattern), 0);
  }
  for (int32_t i = 0; i < world_->getOwnedWallCount(); ++i) {
    const int32_t pattern = world_->getOwnedWallAt(i);
    ASSERT_LT(pattern, walls);
    EXPECT_GT(world_->getWallNameId(pattern), 0);
  }
}

// Every look a sample pack offers (option flag bit 2 clear) in a category that the person
// assembly takes a part mesh from (head, torso, legs, feet of either gender) names a usable
// skinned mesh in the pack's model file for that gender; otherwise a Zib wearing it, which
// the dice can give, is drawn with the default part instead.
TEST_F(DLCTest, EveryPartLookOfTheSamplePacksHasItsMeshInThePackModel) {
  auto user = userHandler();
  const struct {
    const char* pack;
    int32_t sellId;
  } packs[] = {{"garden", 100}, {"seaside", 105}, {"party", 110}, {"lamp", 2003}};
  midp::ResourceLoader loader;
  int looks = 0;
  for (const auto& p : packs) {
    ASSERT_FALSE(install(*user, sampleArchive(p.pack), p.sellId)) << p.pack;
    const DLCPack* pack = user->findPackBySellId(p.sellId);
    ASSERT_NE(pack, nullptr) << p.pack;
    for (int32_t category : {3, 5, 6, 7, 10, 12, 13, 14}) {
      for (int32_t n = 0; n < pack->getOptionCount(category); ++n) {
        const DLCPack::Option* o = pack->getOption(category, n);
        if (o->value & 4) continue;  // never offered
        SCOPED_TRACE(std::string(p.pack) + " category " + std::to_string(category) + " option " + std::to_string(n));
        ++looks;
        String* path = category < 8 ? pack->personModel1.get() : pack->personModel2.get();
        ASSERT_TRUE(path && path->length() > 0) << "no person model for the look's gender";
        ReferenceCountedPointer<midp::Node> model(loader.loadNodeNamed(path));
        if (model) model->release();
        ASSERT_NE(model.get(), nullptr) << path->toUtf8();
        auto* part = midp::SkinnedMesh::cast(model->find(o->id));
        ASSERT_NE(part, nullptr) << "no skinned mesh " << o->id;
        EXPECT_GT(part->getSubmeshCount(), 0);
        ASSERT_NE(part->getVertexBuffer(), nullptr);
        EXPECT_NE(part->getVertexBuffer()->getTexCoordsRaw(0, nullptr), nullptr);
        EXPECT_NE(part->getSkeleton(), nullptr);
      }
    }
  }
  EXPECT_GE(looks, 5);  // garden's two torsos, seaside's, lamp's two
}

// A pack's looks are drawn on the game's own person meshes, so each picture must have the
// base textures' size: a small swatch as the skin or a layer stretched whole over a Zib
// paints it one colour. A skin is laid out as the game's own: one option per part (head,
// torso, legs, feet), each holding one picture per skin the pack offers, so that the n-th
// picture of every part belongs to the same skin.
TEST_F(DLCTest, EveryLookPictureOfTheSamplePacksHasTheBaseTexturesSizeAndParts) {
  auto user = userHandler();
  const char* packs[] = {"garden", "seaside", "party", "lamp"};
  const int32_t sellIds[] = {100, 105, 110, 2003};
  midp::ImageIPhone::installPlatform();
  midp::ResourceLoader loader;
  int pictures = 0;
  for (size_t i = 0; i < std::size(packs); ++i) {
    ASSERT_FALSE(install(*user, sampleArchive(packs[i]), sellIds[i])) << packs[i];
    const DLCPack* pack = user->findPackBySellId(sellIds[i]);
    ASSERT_NE(pack, nullptr) << packs[i];
    for (int32_t category = 1; category < DLCPack::kCategoryCount; ++category) {
      const bool skin = category == 1 || category == 8, hair = category == 2 || category == 9;
      for (int32_t n = 0; n < pack->getOptionCount(category); ++n) {
        const DLCPack::Option* o = pack->getOption(category, n);
        SCOPED_TRACE(std::string(packs[i]) + " category " + std::to_string(category) + " option " + std::to_string(n));
        if (skin) {
          EXPECT_EQ(pack->getOptionCount(category), 4) << "a skin's head, torso, legs and feet";
          EXPECT_EQ(static_cast<int32_t>(o->files.size()), pack->getCategoryCount(category)) << "a picture per skin";
        }
        for (const auto& file : o->files) {
          if (!file) continue;
          ReferenceCountedPointer<midp::Image> image(loader.loadImageNamed(new String(*file)));
          ASSERT_NE(image, nullptr) << file->toUtf8();
          const int32_t side = hair ? 32 : 64;
          EXPECT_EQ(image->getWidth(), side) << file->toUtf8();
          EXPECT_EQ(image->getHeight(), side) << file->toUtf8();
          ++pictures;
        }
      }
    }
  }
  EXPECT_GE(pictures, 10);
}

// What the sample store serves for download: each archive installs as the pack of its
// product and brings at least one object with a model into the town's catalogue.
TEST_F(DLCTest, EveryPackTheSampleStoreServesInstalls) {
  auto user = userHandler();
  int packs = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(ZIBS_STORE_CATALOGUE) / "packs")) {
    const int32_t sellId = std::stoi(entry.path().stem().string());
    SCOPED_TRACE(sellId);
    const int32_t objectsBefore = user->getObjectCount();
    ASSERT_FALSE(install(*user, entry.path(), sellId));
    EXPECT_TRUE(user->hasSellId(sellId));
    ASSERT_GT(user->getObjectCount(), objectsBefore);
    EXPECT_NE(user->getObject(objectsBefore), nullptr);
    ++packs;
  }
  EXPECT_EQ(packs, 7);  // every product but the unlock
}

// Build mode's catalogue as the built bundle makes it, with every pack a player can get (the
// bundle's archives and baked pack, the sample store's products): the category page offers
// six cells, and every piece for sale is listed under one of them, has its model and can be
// picked where it is sold and used. The house's doors and windows and a pack's vehicle reach
// the player otherwise: no cell lists them.
TEST_F(DLCTest, EveryPieceForSaleIsListedUnderAnOfferedTabWithItsModel) {
  constexpr int32_t kOfferedTabs = 6;  // the category page's two rows of three cells
  const fs::path bundle(ZIBS_SAMPLE_BUNDLE);
  fs::create_directories(this->bundle() / "res");
  for (const char* archive : {"dlc_garden.zip", "dlc_seaside_home.zip"})
    fs::copy_file(bundle / "res" / archive, this->bundle() / "res" / archive);
  DLCHandler baked(true, (bundle / "baked_dlc").string());
  baked.attach(text_.get(), state_.get(), world_.get());
  auto user = userHandler(&baked);
  user->autoInstallPacks();
  ASSERT_EQ(user->getPackCount(), 2);
  ASSERT_EQ(baked.getPackCount(), 1);
  for (const auto& entry : fs::directory_iterator(fs::path(ZIBS_STORE_CATALOGUE) / "packs"))
    ASSERT_FALSE(install(*user, entry.path(), std::stoi(entry.path().stem().string()))) << entry.path();
  AppWorldServices services(user.get());
  world_->setServices(&services);
  EXPECT_EQ(world_->getCatalogueTabCount(), kOfferedTabs) << "every tab has its cell";

  std::set<int32_t> listed;
  for (int32_t c = 0; c < kOfferedTabs; ++c)
    for (int32_t n = 0; n < world_->countCatalogueObjects(c); ++n) listed.insert(world_->getCatalogueObjectAt(n, c));
  int32_t forSale = 0, packPieces = 0;
  for (int32_t t = 0; t < world_->getObjectTypeCount(); ++t) {
    const ObjectDef& def = world_->getObjectDef(t);
    ReferenceCountedPointer<String> name(world_->getObjectTypeName(t));
    SCOPED_TRACE(std::to_string(t) + " " + (name ? name->toUtf8() : std::string("?")));
    const bool opening = def.pack < 0 && (def.kind == 15 || def.kind == 32);
    const bool vehicle = def.pack >= 0 && def.kind == 9;
    if (opening || vehicle) {
      EXPECT_FALSE(listed.count(t)) << "listed under tab " << int{world_->getObjectDefCategory(t)};
      continue;
    }
    if (def.buyPrice <= 0) continue;
    ++forSale;
    EXPECT_TRUE(listed.count(t)) << "under tab " << int{world_->getObjectDefCategory(t)}
                                 << ", which the category page does not offer";
    // Picked as the game's own pieces are: by build mode's edit page (bit 4) and, when it
    // offers actions, by a tap in play (bit 2).
    EXPECT_TRUE(def.flags & 4) << "build mode's edit page cannot pick it";
    if (def.actions.length > 0) EXPECT_TRUE(def.flags & 2) << "a tap in play cannot pick it";
    if (def.pack < 0) {
      const char* file = midp::ResourceLoader::getResourceName(def.modelId);
      EXPECT_TRUE(file && fs::is_regular_file(bundle / "res" / file)) << "model " << def.modelId;
    } else {
      ++packPieces;
      EXPECT_TRUE(def.modelFile && fs::is_regular_file(def.modelFile->toUtf8())) << "no model file";
    }
  }
  EXPECT_GT(forSale, 100);
  EXPECT_GE(packPieces, 10);
  world_->setServices(nullptr);
}

TEST_F(DLCTest, OptionWalksAndOutOfRangeLookups) {
  auto user = userHandler();
  ASSERT_FALSE(install(*user, sampleArchive("garden"), 100));
  ASSERT_FALSE(install(*user, sampleArchive("seaside"), 105));
  // Category 5: options 2 + 1; category 8: each pack's one skin, its four parts as options
  // 0 to 3 with one picture each, so the skins are walked by the pictures of option 0.
  EXPECT_EQ(user->getOptionCount(5), 3);
  EXPECT_EQ(user->getOptionOffset(5, 2, 10), 13);
  EXPECT_EQ(user->getOptionOffset(8, 1, 0), 1);
  EXPECT_EQ(user->getSubOptionCount(8, 0), 2);
  EXPECT_EQ(user->getSubOptionCount(8, 3), 2);
  EXPECT_EQ(user->locateOption(8, 1, true), 0);
  EXPECT_EQ(user->locateOption(8, 1, false), 1);
  EXPECT_EQ(user->locateOption(8, 0, true), 0);
  EXPECT_EQ(user->locateOption(8, 0, false), 0);
  EXPECT_EQ(user->getSubOptionCount(5, 1), 2);
  EXPECT_EQ(user->getSubOptionCount(5, 2), 1);
  EXPECT_EQ(user->locateOption(5, 2, true), 0);
  EXPECT_EQ(user->locateOption(5, 2, false), 1);
  // Outside every range: null, -1 or 0, never another pack's entry.
  EXPECT_EQ(user->getSubOptionCount(5, 3), 0);
  EXPECT_EQ(user->getSubOptionCount(8, 4), 0) << "a skin has no fifth part";
  EXPECT_EQ(user->getSubOptionCount(15, 0), 0);
  EXPECT_EQ(user->locateOption(5, 3, false), -1);
  EXPECT_EQ(user->locateOption(8, 8, true), -1);
  EXPECT_EQ(user->locateOption(-1, 0, true), -1);
  EXPECT_EQ(user->getPack(2), nullptr);
  EXPECT_EQ(user->getPack(-1), nullptr);
  EXPECT_EQ(user->getSellId(2), -1);
  EXPECT_EQ(user->getObject(5), nullptr);
  EXPECT_EQ(user->getObject(-1), nullptr);
  EXPECT_EQ(user->getItem(2), nullptr);
  EXPECT_EQ(user->getObjectPackIndex(0x4000 + 5), -1);
  EXPECT_EQ(user->getObjectModelName(3), nullptr) << "not a pack model id";
  EXPECT_EQ(user->findItemVehicleObject(7), -1);
}

// Pack positions number the pack objects that saved homes keep: a pack that does not load
// must not move the others between one start and the next.
TEST_F(DLCTest, AListedPackThatDoesNotLoadKeepsThePositionsOfEveryStart) {
  putBundleArchive(0, "garden");
  auto first = userHandler();
  ASSERT_FALSE(install(*first, sampleArchive("garden"), 100));
  ASSERT_FALSE(install(*first, sampleArchive("seaside"), 105));
  ASSERT_FALSE(install(*first, sampleArchive("lamp"), 2003));
  const std::vector<int32_t> positions = {100, 105, 2003};
  auto positionsOf = [](const DLCHandler& h) {
    std::vector<int32_t> out;
    for (int32_t p = 0; p < h.getPackCount(); ++p) out.push_back(h.getSellId(p));
    return out;
  };
  // The bundle pack 100 is missing: installed again from the bundle in its own slot.
  fs::remove_all(caches_ / "100");
  auto user = userHandler();
  user->autoInstallPacks();
  EXPECT_EQ(positionsOf(*user), positions);
  EXPECT_EQ(user->getObjectPackIndex(0x4000), 0) << "the garden pack's first object, at position 0";
  EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), registryBytes({100, 105, 2003})) << "listed once";
  auto next = userHandler();
  next->autoInstallPacks();
  EXPECT_EQ(positionsOf(*next), positions);

  // A store pack that does not load keeps its slot, empty, and bought again it fills it.
  fs::remove_all(caches_ / "105");
  auto damaged = userHandler();
  damaged->autoInstallPacks();
  EXPECT_EQ(positionsOf(*damaged), (std::vector<int32_t>{100, -1, 2003}));
  EXPECT_FALSE(damaged->hasSellId(105));
  EXPECT_EQ(damaged->getPack(1), nullptr);
  ASSERT_FALSE(install(*damaged, sampleArchive("seaside"), 105));
  EXPECT_EQ(positionsOf(*damaged), positions);
  EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), registryBytes({100, 105, 2003}));
  auto after = userHandler();
  after->autoInstallPacks();
  EXPECT_EQ(positionsOf(*after), positions);
}

// A home saved with a later pack's furniture, read back in a start where an earlier store
// pack is damaged, and again once that pack is bought back: the furniture is the same
// object every time, and the damaged pack's own objects are nothing, never another's.
TEST_F(DLCTest, SavedPackFurnitureKeepsItsIdentityWhenAnEarlierPackIsDamaged) {
  {
    auto first = userHandler();
    ASSERT_FALSE(install(*first, sampleArchive("sofa"), 2001));
    ASSERT_FALSE(install(*first, sampleArchive("table"), 2002));
  }
  const int32_t base = world_->getObjectTypeCount();
  const fs::path tableModel = caches_ / "2002" / "models" / "table.m3g";
  const fs::path sofaModel = caches_ / "2001" / "models" / "sofa.m3g";
  auto modelOf = [&](int32_t type) {
    String* name = world_->getObjectDef(type).modelFile.get();
    return name ? name->toUtf8() : std::string("(none)");
  };
  auto startAndLoad = [&](const std::string& saved, std::unique_ptr<DLCHandler>& user,
                          std::unique_ptr<AppWorldServices>& services) {
    user = userHandler();
    user->autoInstallPacks();
    services = std::make_unique<AppWorldServices>(user.get());
    world_->setServices(services.get());
    if (saved.empty()) return;
    ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(new midp::ByteArrayInputStream(
        reinterpret_cast<const unsigned char*>(saved.data()), static_cast<int32_t>(saved.size()))));
    EXPECT_TRUE(world_->loadSave(in.get()));
  };

  std::unique_ptr<DLCHandler> user;
  std::unique_ptr<AppWorldServices> services;
  startAndLoad(std::string(), user, services);
  world_->reset();
  const int32_t tableSlot = world_->buyObject(base + 1, 3, 3, 0);
  const int32_t sofaSlot = world_->buyObject(base, 5, 3, 0);
  ASSERT_GE(tableSlot, 0);
  ASSERT_EQ(modelOf(world_->getSlotType(tableSlot)), tableModel.string());
  ASSERT_EQ(modelOf(world_->getSlotType(sofaSlot)), sofaModel.string());
  ReferenceCountedPointer<midp::ByteArrayOutputStream> bytes(new midp::ByteArrayOutputStream());
  {
    ReferenceCountedPointer<midp::DataOutputStream> out(new midp::DataOutputStream(bytes.get()));
    world_->save(out.get());
  }
  const midp::array<signed char> block = bytes->toByteArray();
  std::string saved;
  for (int32_t i = 0; i < block.length; ++i) saved.push_back(static_cast<char>(block[i]));
  world_->setServices(nullptr);

  std::ofstream(caches_ / "2001" / "packdata.bin", std::ios::binary | std::ios::trunc) << "damaged";
  startAndLoad(saved, user, services);
  ASSERT_FALSE(user->hasSellId(2001));
  EXPECT_EQ(user->getSellId(1), 2002) << "the table's pack keeps its position";
  EXPECT_EQ(modelOf(world_->getSlotType(tableSlot)), tableModel.string());
  EXPECT_EQ(modelOf(world_->getSlotType(sofaSlot)), "(none)") << "the damaged pack's sofa is not the table";
  world_->setServices(nullptr);

  ASSERT_FALSE(install(*user, sampleArchive("sofa"), 2001));
  startAndLoad(saved, user, services);
  EXPECT_EQ(modelOf(world_->getSlotType(tableSlot)), tableModel.string());
  EXPECT_EQ(modelOf(world_->getSlotType(sofaSlot)), sofaModel.string());
  world_->setServices(nullptr);
}

// Packs installed while a house shows (the store opens over any scene): the pack tables
// built then, and a pack filling its empty slot, get the house's pack textures at once.
TEST_F(DLCTest, PackTablesBuiltWhileAHouseShowsGetThePackTextures) {
  midp::ImageIPhone::installPlatform();  // the pack textures are PNG pictures
  auto user = userHandler();
  midp::ModelManager mm;
  mm.setGameSources(state_.get(), world_.get());
  mm.setPackSource(user.get());
  mm.createAppearances(1);
  mm.loadWorldTextures(3);
  auto textureWidth = [&](int32_t slot, int32_t pack) {
    midp::Appearance* a = mm.getPackAppearance(slot, pack);
    midp::Texture2D* t = a ? a->getTexture(0) : nullptr;
    return t && t->getImage() ? t->getImage()->getWidth() : -1;
  };
  ASSERT_FALSE(install(*user, sampleArchive("garden"), 100));
  ASSERT_FALSE(install(*user, sampleArchive("seaside"), 105));
  mm.createPackAppearances(user->getPackCount());  // what the install has the game's manager do
  ASSERT_EQ(mm.getPackAppearanceCount(), 2);
  EXPECT_EQ(textureWidth(0, 0), 8) << "garden texture A";
  EXPECT_EQ(textureWidth(3, 1), 8) << "seaside texture A";
  EXPECT_EQ(textureWidth(7, 1), 8) << "seaside texture B";
  EXPECT_NE(mm.getPackAppearance(7, 1)->getTexture(0), mm.getPackAppearance(3, 1)->getTexture(0));

  // A start with the garden pack gone keeps its slot; bought again in the house, it fills it.
  fs::remove_all(caches_ / "100");
  auto next = userHandler();
  next->autoInstallPacks();
  midp::ModelManager house;
  house.setGameSources(state_.get(), world_.get());
  house.setPackSource(next.get());
  house.createAppearances(1);
  house.createPackAppearances(next->getPackCount());
  house.loadWorldTextures(3);
  ASSERT_EQ(house.getPackAppearanceCount(), 2);
  ASSERT_FALSE(install(*next, sampleArchive("garden"), 100));
  house.createPackAppearances(next->getPackCount());
  midp::Texture2D* t = house.getPackAppearance(0, 0)->getTexture(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getImage()->getWidth(), 8);
}

TEST_F(DLCTest, ReinstallSwapsTheFolderAndKeepsOneEntry) {
  auto user = userHandler();
  ASSERT_FALSE(install(*user, sampleArchive("garden"), 100));
  std::ofstream(caches_ / "100" / "stale.txt") << "from before";
  std::vector<packc::ArchiveEntry> files = packFiles(samplePack("garden"));
  files.push_back(entry("pack.info", "never written"));
  files.push_back(entry("extra/", ""));
  files.push_back(entry("deep/er/file.txt", "x"));
  ASSERT_FALSE(install(*user, writeArchive("again.zip", files), 100));
  EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), registryBytes({100}));
  EXPECT_FALSE(fs::exists(caches_ / "100" / "stale.txt")) << "the old folder was replaced whole";
  EXPECT_FALSE(fs::exists(caches_ / "100" / "pack.info"));
  EXPECT_TRUE(fs::is_directory(caches_ / "100" / "extra"));
  EXPECT_EQ(dlctest::readBytes(caches_ / "100" / "deep" / "er" / "file.txt"), "x");
  EXPECT_EQ(user->getPackCount(), 1);
  EXPECT_EQ(user->getObjectCount(), 3);
  for (const std::string& name : treeOf(caches_)) EXPECT_NE(name[0], '.') << name;
}

// A start after an install killed midway: the staging folder goes, and a pack folder a
// reinstall had moved aside comes back when nothing took its place (else the new one,
// swapped in whole, stays).
TEST_F(DLCTest, AStartAfterAnInterruptedInstallRestoresThePackAndClearsTheRest) {
  {
    auto user = userHandler();
    ASSERT_FALSE(install(*user, sampleArchive("garden"), 100));
    ASSERT_FALSE(install(*user, sampleArchive("seaside"), 105));
  }
  const std::string garden = dlctest::readBytes(caches_ / "100" / "models" / "garden_bench.m3g");
  ASSERT_FALSE(garden.empty());
  fs::rename(caches_ / "100", caches_ / ".old-100-0");     // killed before the new folder moved in
  fs::create_directories(caches_ / ".staging-100-1" / "models");
  std::ofstream(caches_ / ".staging-100-1" / "models" / "half.m3g") << "cut";
  fs::create_directories(caches_ / ".old-105-0");         // killed after the swap
  std::ofstream(caches_ / ".old-105-0" / "stale.txt") << "from before";
  auto user = userHandler();
  user->autoInstallPacks();
  EXPECT_EQ(user->getPackCount(), 2);
  EXPECT_EQ(dlctest::readBytes(caches_ / "100" / "models" / "garden_bench.m3g"), garden);
  EXPECT_FALSE(fs::exists(caches_ / "105" / "stale.txt"));
  for (const std::string& name : treeOf(caches_)) EXPECT_NE(name[0], '.') << name;
}

// A first install killed between its swap and its registry write leaves a pack folder the
// registry does not list: the next start lists it when it loads, and removes one that does
// not.
TEST_F(DLCTest, AStartListsAnUnlistedWholePackAndRemovesADamagedOne) {
  {
    auto user = userHandler();
    ASSERT_FALSE(install(*user, sampleArchive("garden"), 100));
    ASSERT_FALSE(install(*user, sampleArchive("seaside"), 105));
  }
  std::ofstream(caches_ / "dlcdata.bin", std::ios::binary | std::ios::trunc) << registryBytes({100});
  fs::create_directories(caches_ / "107");
  std::ofstream(caches_ / "107" / "packdata.bin") << "not pack data";
  auto user = userHandler();
  user->autoInstallPacks();
  EXPECT_EQ(user->getPackCount(), 2);
  EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), registryBytes({100, 105}));
  EXPECT_TRUE(fs::exists(caches_ / "105" / "packdata.bin"));
  EXPECT_FALSE(fs::exists(caches_ / "107"));
}

TEST_F(DLCTest, HostileArchivesFailWithoutATrace) {
  auto user = userHandler();
  ASSERT_FALSE(install(*user, sampleArchive("seaside"), 105));
  const std::string registry = dlctest::readBytes(caches_ / "dlcdata.bin");
  std::vector<packc::ArchiveEntry> good = packFiles(samplePack("garden"));
  auto with = [&](packc::ArchiveEntry extra) {
    std::vector<packc::ArchiveEntry> files = good;
    files.push_back(extra);
    return files;
  };
  fs::path outside = dir_ / "outside";
  fs::create_directories(outside);

  struct Case {
    std::string what;
    fs::path archive;
  };
  std::vector<Case> cases;
  for (const std::string& name :
       {std::string("../escape.txt"), std::string("a/../../escape.txt"), (outside / "abs.txt").string(),
        std::string("..\\escape.txt"), std::string("sub\\x.txt"), std::string("C:escape.txt"),
        std::string("./x.txt"), std::string("a//x.txt"), std::string("../outside/")})
    cases.push_back(
        {"entry " + name, writeArchive("t" + std::to_string(cases.size()) + ".zip", with(entry(name, "x")))});
  {
    fs::path p = writeArchive("nul.zip", with(entry("evilXname.txt", "x")));
    patchFile(p, "evilXname", std::string("evil\0name", 9));
    cases.push_back({"NUL inside a name", p});
  }
  cases.push_back({"a symbolic-link entry",
                   writeArchive("link.zip", with({"link", (outside / "target").string(), 0120777, false}))});
  {
    std::vector<packc::ArchiveEntry> files = good;
    files.erase(files.begin());
    cases.push_back({"no packdata.bin", writeArchive("nodata.zip", files)});
  }
  {
    std::vector<packc::ArchiveEntry> files = good;
    files[0].stored = true;
    fs::path p = writeArchive("crc.zip", files);
    std::string b = dlctest::readBytes(p);
    size_t at = b.find(files[0].bytes.substr(0, 12));
    ASSERT_NE(at, std::string::npos);
    b[at + 20] ^= 0x55;  // the stored pack data changes, its CRC does not
    std::ofstream(p, std::ios::binary | std::ios::trunc) << b;
    cases.push_back({"a CRC error", p});
  }
  {
    fs::path p = writeArchive("cut.zip", with({"big.bin", std::string(5000, 'z'), 0, true}));
    std::string b = dlctest::readBytes(p);
    // The stored entry claims ten times the data it holds, in both of its records.
    claimSize(b, std::string("PK\3\4", 4), 18, 30, "big.bin", 50000);
    claimSize(b, std::string("PK\1\2", 4), 20, 46, "big.bin", 50000);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << b;
    cases.push_back({"a truncated entry", p});
  }
  cases.push_back({"an unwritable target (a name too long for the file system)",
                   writeArchive("long.zip", with(entry(std::string(300, 'n'), "x")))});
  cases.push_back({"a file where a folder must go",
                   writeArchive("clash.zip", with(entry("models/garden_bench.m3g/x", "x")))});
  {
    nlohmann::json v6 = samplePack("garden");
    v6["version"] = 6;
    cases.push_back({"pack data version 6", writeArchive("v6.zip", packFiles(v6))});
    std::vector<packc::ArchiveEntry> files = good;
    files[0].bytes.resize(files[0].bytes.size() / 2);
    cases.push_back({"pack data that ends early", writeArchive("half.zip", files)});
  }
  {
    std::ofstream(dir_ / "archives" / "junk.zip") << "this is no zip archive";
    cases.push_back({"data that is no archive", dir_ / "archives" / "junk.zip"});
  }

  const std::vector<std::string> before = treeOf(dir_ / "home");
  const std::vector<std::string> outsideBefore = treeOf(outside);
  const int32_t textPacks = text_->getRegisteredPackCount();
  const int32_t gardenAction = state_->getActionPackValue(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(install(*user, c.archive, 100));
    EXPECT_EQ(treeOf(dir_ / "home"), before) << "nothing written, no staging folder left";
    EXPECT_EQ(treeOf(outside), outsideBefore);
    EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));
    EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), registry);
    EXPECT_EQ(user->getPackCount(), 1);
    EXPECT_FALSE(user->hasSellId(100));
    EXPECT_EQ(text_->getRegisteredPackCount(), textPacks) << "no texts registered for a refused pack";
    EXPECT_EQ(state_->getActionPackValue(20), gardenAction) << "its action stays as it was";
  }
  EXPECT_EQ(user->getObjectCount(), 2);

  // A pack folder that is a link to elsewhere is never written through.
  fs::create_symlink(outside, caches_ / "100");
  EXPECT_TRUE(install(*user, sampleArchive("garden"), 100));
  EXPECT_EQ(treeOf(outside), outsideBefore);
  EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), registry);
  fs::remove(caches_ / "100");
  // The same archive installs once the folder is free.
  EXPECT_FALSE(install(*user, sampleArchive("garden"), 100));
}

TEST_F(DLCTest, ARegistryWriteFailingAtAnyByteFailsTheInstallAndKeepsTheFile) {
  // Many listed ids make the registry larger than the pack's only file, so the limit
  // lets the extraction through and fails the registry.
  std::vector<int32_t> listed;
  for (int32_t i = 0; i < 40; ++i) listed.push_back(200 + i);
  const std::string registry = registryBytes(listed);
  std::ofstream(caches_ / "dlcdata.bin", std::ios::binary) << registry;
  nlohmann::json small = {{"sellId", 100}, {"name", "S"}};
  std::vector<packc::ArchiveEntry> files = packFiles(small);
  ASSERT_EQ(files.size(), 1u);
  fs::path archive = writeArchive("small.zip", files);
  auto user = userHandler();
  user->loadInstalledList();
  const std::vector<std::string> before = treeOf(dir_ / "home");
  for (size_t limit = files[0].bytes.size(); limit < registry.size() + 4; ++limit) {
    SCOPED_TRACE(limit);
    midp::ResetSaveFailedAlertForTesting();
    bool failed;
    {
      testsupport::FileSizeLimit cap(limit);
      failed = install(*user, archive, 100);
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), registry);
    EXPECT_EQ(treeOf(dir_ / "home"), before);
    EXPECT_EQ(user->getPackCount(), 0);
  }
  EXPECT_FALSE(install(*user, archive, 100));
  listed.push_back(100);
  EXPECT_EQ(dlctest::readBytes(caches_ / "dlcdata.bin"), registryBytes(listed));
}

TEST_F(DLCTest, DamagedRegistriesReadAsEmptyAndTheBundleHandlerNeverWrites) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t count;
  };
  const Case cases[] = {
      {"negative count", std::string("\xFF\xFF\xFF\xFF\0\0\0\x64", 8), 0},
      {"count past the end", std::string("\0\0\0\3\0\0\0\x64", 8), 0},
      {"short file", std::string("\0\0", 2), 0},
      {"count 0", std::string("\0\0\0\0", 4), 0},
      {"whole", registryBytes({100, 105}), 2},
  };
  for (const Case& c : cases) {
    std::ofstream(caches_ / "dlcdata.bin", std::ios::binary | std::ios::trunc) << c.bytes;
    auto user = userHandler();
    user->loadInstalledList();
    EXPECT_EQ(user->getRegisteredSellIds().size(), c.count) << c.what;
  }

  // A bundle without "baked_dlc": the bundle handler has no directory and does nothing.
  DLCHandler none(true);
  EXPECT_EQ(none.getDirectory(), "");
  none.autoInstallPacks();
  EXPECT_EQ(none.getPackCount(), 0);
  EXPECT_TRUE(install(none, sampleArchive("garden"), 100));
  // With a folder: it loads what is there, installs nothing and writes nothing.
  std::string error;
  fs::create_directories(bundle() / "baked_dlc");
  ASSERT_TRUE(
      packc::writeFolder(bundle() / "baked_dlc" / "110", packFiles(samplePack("party"), "party"), error));
  std::ofstream(bundle() / "baked_dlc" / "dlcdata.bin", std::ios::binary) << registryBytes({110});
  DLCHandler baked(true);
  EXPECT_EQ(baked.getDirectory(), (bundle() / "baked_dlc").string());
  baked.autoInstallPacks();
  EXPECT_EQ(baked.getPackCount(), 1);
  const std::vector<std::string> before = treeOf(bundle());
  EXPECT_TRUE(install(baked, sampleArchive("garden"), 100));
  EXPECT_EQ(treeOf(bundle()), before);
}

TEST_F(DLCTest, TheBuilderDumpAndTheGameAgreeOnEveryPack) {
  auto user = userHandler();
  const std::pair<const char*, int32_t> packs[] = {{"garden", 100}, {"seaside", 105}, {"party", 110}};
  for (const auto& [name, sellId] : packs) {
    SCOPED_TRACE(name);
    fs::path archive = sampleArchive(name);
    std::string printed, error;
    ASSERT_TRUE(packc::dumpPath(archive, printed, error)) << error;
    ASSERT_FALSE(install(*user, archive, sellId));
    std::string folderPrint;
    ASSERT_TRUE(packc::dumpPath(caches_ / std::to_string(sellId), folderPrint, error)) << error;
    // The archive and the installed folder print the same pack data.
    EXPECT_EQ(printed.substr(printed.find("version ")), folderPrint.substr(folderPrint.find("version ")));
    midp::DLCPack* pack = user->getPack(user->indexOfSellId(sellId));
    ASSERT_NE(pack, nullptr);
    EXPECT_NE(printed.find("name \"" + pack->name->toUtf8() + "\""), std::string::npos);
    EXPECT_NE(printed.find("objects " + std::to_string(pack->objects.size()) + "\n"), std::string::npos);
    EXPECT_NE(printed.find("items " + std::to_string(pack->items.size()) + "\n"), std::string::npos);
    for (int32_t c = 0; c < DLCHandler::kCategoryCount; ++c) {
      std::string line = "category " + std::to_string(c) + ": " + std::to_string(pack->getOptionCount(c)) +
                         " options, " + std::to_string(pack->getCategoryCount(c)) + " offered";
      EXPECT_NE(printed.find(line), std::string::npos) << line;
    }
  }
  std::string registry, error;
  ASSERT_TRUE(packc::dumpPath(caches_ / "dlcdata.bin", registry, error)) << error;
  EXPECT_EQ(registry, "registry 3: 100 105 110\n");
}
