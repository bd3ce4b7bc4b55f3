// The online layer's archived files: the three-entry products archive, the anonymous id,
// the two switch files, the backup attribute, failed writes reported with the old file
// kept, and damaged files read as missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "App/CoreData.h"
#include "App/CoreIdentity.h"
#include "App/ServerSwitches.h"
#include "App/StoreCatalogue.h"
#include "OnlineTestSupport.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/KeyedArchive.h"

namespace {
using nlohmann::json;

// Starts the core before each test and gives the paths where the archives are looked for:
// Documents for the products and the anonymous id, Caches for a switch file.
class ArchivedFiles : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
  }
  std::string documents(const std::string& name) { return (home / "Documents" / name).string(); }
  std::string caches(const std::string& name) { return (home / "Caches" / name).string(); }
};

TEST_F(ArchivedFiles, ProductsArchiveKeepsTheUserRecordProductsAndBadgeListsWithoutThePassword) {
  userInfo().m_QZUID = "U77";
  userInfo().m_Password = "secret-pass";
  userInfo().m_TrackingData = {{"20000-1-S", {{"eventType", "20000"}}}};
  ParseProductList(
      {{"productData", json::array({{{"sellId", 12}, {"categories", "3,7"}, {"released", "20260101"}},
                                    {{"sellId", 13}, {"free", true}, {"binaryPack", "UEFDSw=="}}})}},
      5);
  ASSERT_TRUE(SaveProductsData());
  const auto bytes = host::readWholeFile(documents("mtxprods"));
  ASSERT_TRUE(bytes);
  // The raw bytes are searched rather than the parsed archive, so the password would be found in
  // whatever field it had been written.
  EXPECT_EQ(bytes->find("secret-pass"), std::string::npos);
  EXPECT_EQ(bytes->find("passcode"), std::string::npos);
  const auto archived = host::unarchiveData(*bytes);
  ASSERT_TRUE(archived);
  ASSERT_EQ(archived->root.size(), 4u);  // user, products, badge lists, granted transactions
  struct stat st {};
  ASSERT_EQ(stat(documents("mtxprods").c_str(), &st), 0);
  // Read and write for the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  char flag = 0;
  // getxattr returns the length of the value, or -1 with errno set. A file system without user
  // attributes skips this check instead of failing the test; elsewhere the value must be one byte
  // holding 1.
  const ssize_t n = getxattr(documents("mtxprods").c_str(), kDoNotBackupAttribute, &flag, 1);
  if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
    std::cerr << "no user attributes on this file system: the backup flag is not checked\n";
  } else {
    EXPECT_EQ(n, 1);
    EXPECT_EQ(flag, 1);
  }

  // A new start: everything comes back, the hardware id as unknown.
  ResetOnlineCoreForTesting();
  // Nothing else is called between the reset and the checks, so this call has to read the archive
  // back by itself.
  CheckMTXController();
  EXPECT_EQ(userInfo().m_QZUID, "U77");
  EXPECT_FALSE(userInfo().m_Password);
  EXPECT_EQ(userInfo().m_iHWID, 0);
  EXPECT_TRUE(userInfo().m_TrackingData.contains("20000-1-S"));
  ASSERT_TRUE(GetCachedProduct(13));
  // The product list gave binaryPack as base64; the record holds the decoded bytes, and those are
  // what the archive must return.
  EXPECT_EQ(GetCachedProduct(13)->m_BinPack, "PACK");
  EXPECT_TRUE(GetCachedProduct(13)->m_bFreeItem);
  // 20260101 became midnight UTC on 1 January 2026, in milliseconds since 1970.
  EXPECT_EQ(GetCachedProduct(12)->m_ReleaseDate, 1767225600000LL);
  EXPECT_EQ(GetCategoryItemLists().at("new"), (std::vector<std::string>{"12", "13"}));
}

// A root of two entries is ignored whole, while one of four is taken even though its last entry is
// a plain string.
TEST_F(ArchivedFiles, RootsOfTwoOrFourEntriesAndSubclassRecords) {
  const json user = {{"$class", "QZMTX_UserInfo"}, {"qzuid", "SUB"}};
  const json products = {{"5", {{"$class", "MTXProduct"}, {"sellId", 5}}}};
  // One duplicate and one number: the list read back below holds a single "5", and the 6 is left
  // out.
  const json lists = {{"new", {"5", "5", 6}}};
  ASSERT_TRUE(SaveDataForKey("mtxprods", "NSArray", json::array({user, products}), true, false));
  LoadProductsData();
  EXPECT_NE(userInfo().m_QZUID, "SUB");
  EXPECT_FALSE(GetCachedProduct(5));
  ASSERT_TRUE(
      SaveDataForKey("mtxprods", "NSArray", json::array({user, products, lists, "extra"}), true, false));
  LoadProductsData();
  EXPECT_EQ(userInfo().m_QZUID, "SUB");
  // The record was archived under another class name, but its fields are read into the existing
  // user type.
  EXPECT_STREQ(userInfo().className(), "CoreUserInfo");
  ASSERT_TRUE(GetCachedProduct(5));
  EXPECT_EQ(GetCategoryItemLists().at("new"), (std::vector<std::string>{"5"}));
}

TEST_F(ArchivedFiles, DamagedFilesReadAsMissing) {
  // From crude to subtle: no bytes, a cut-off object, control bytes, a root of three numbers, a
  // root of the right shape with wrongly typed fields, and nesting so deep that a reader recursing
  // once per level could exhaust its stack.
  const std::string damaged[] = {
      "",
      "{",
      "\x01\x02\x03",
      R"({"$class":"NSArray","$root":[1,2,3]})",
      R"({"$class":"NSArray","$root":[{"$class":"CoreUserInfo","qzuid":[1]},{"1":7},{"new":"x"}]})",
      std::string(100000, '[')};
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes.substr(0, 40));
    userInfo().m_QZUID = "KEEP";
    ASSERT_TRUE(host::writeFileReplacing(documents("mtxprods"), bytes));
    ASSERT_TRUE(host::writeFileReplacing(documents("anonymousId"), bytes));
    ASSERT_TRUE(host::writeFileReplacing(caches("UseUdid"), bytes));
    // Emptied first, so an id found after the load could come only from the damaged file.
    SetCachedAnonymousUid(nullptr);
    LoadProductsData();
    LoadCachedAnonymousUid();
    LoadUseUdidSwitch();
    // Keeping the old id and clearing it are both accepted; a value made from the damaged bytes is
    // not.
    EXPECT_TRUE(userInfo().m_QZUID == "KEEP" || !userInfo().m_QZUID);
    EXPECT_FALSE(GetCachedAnonymousUid());
  }
}

TEST_F(ArchivedFiles, AnonymousIdAndSwitchesSurviveAndAFailedWriteIsReportedWithTheOldFileKept) {
  SetCachedAnonymousUid("anon-42");
  ASSERT_TRUE(SaveCachedAnonymousUid());
  EXPECT_EQ(host::readWholeFile(documents("anonymousId")), "anon-42");
  SetSendUDID(false, 2000.0);
  SetSendMacAddress(false, 3000.0);
  ASSERT_TRUE(SaveUseUdidSwitch());
  ASSERT_TRUE(SaveUseMacAddressSwitch());
  ResetOnlineCoreForTesting();
  CheckMTXController();
  EXPECT_EQ(GetCachedAnonymousUid(), "anon-42");
  // On is the default, so reading off here proves that the file was loaded.
  EXPECT_FALSE(IsSendMacAddressOn());
  ASSERT_TRUE(GetSendUDIDEntry());
  EXPECT_EQ(GetSendUDIDEntry()->mUpdateTimeStamp, 2000.0);

  // Archived before any switches reply, a file holds no entry: read back, the switch is off
  // and undated, so the hardware address is withheld until the server says otherwise.
  ReleaseServerSwitches();
  ASSERT_TRUE(SaveUseMacAddressSwitch());
  // Drops the state again, so that the default is in force before the load and the change to off
  // must come from the file.
  ReleaseServerSwitches();
  ASSERT_TRUE(IsSendMacAddressOn());  // the default
  LoadUseMacAddressSwitch();
  EXPECT_FALSE(IsSendMacAddressOn());
  ASSERT_TRUE(GetSendMacAddressEntry());
  EXPECT_FALSE(GetSendMacAddressEntry()->mUpdateTimeStamp);

  // The products file cannot be replaced (a folder holds its name): the save says so.
  ASSERT_TRUE(SaveProductsData());
  const auto before = host::readWholeFile(documents("mtxprods"));
  std::filesystem::remove(documents("mtxprods"));
  // The entry inside keeps the folder from being empty, so a plain remove cannot clear it out of
  // the way either.
  std::filesystem::create_directories(documents("mtxprods") + "/held");
  EXPECT_FALSE(SaveProductsData());
  EXPECT_TRUE(std::filesystem::is_directory(documents("mtxprods")));
  std::filesystem::remove_all(documents("mtxprods"));
  ASSERT_TRUE(host::writeFileReplacing(documents("mtxprods"), *before));
  // With the old file back and one field changed, differing bytes show that saving works again
  // after the failure.
  userInfo().m_QZUID = "NEW";
  EXPECT_TRUE(SaveProductsData());
  EXPECT_NE(host::readWholeFile(documents("mtxprods")), before);
}

}  // namespace
