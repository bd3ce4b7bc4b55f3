// Keyed-archive round trips of the service records, the user record and the in-app
// message, and how their decoders take archives they did not write.
#include <gtest/gtest.h>

#include "App/CoreUserInfo.h"
#include "App/ServiceRecords.h"

namespace {
using nlohmann::json;

// Stops at the unarchived JSON instead of decoding it, so a test can check the kind of each stored
// value before passing it to decode().
template <typename Record>
json RoundTrip(const Record& r) {
  return UnarchiveRecordData(ArchiveRecord(r));
}

TEST(ServiceRecords, EveryRecordComesBackWithItsFieldsAndKeyKinds) {
  Ticker t;
  t.m_iTickerId = 5;
  t.m_Title = "News";
  t.m_Message = "msg";
  t.m_Type = "hot";
  const json tc = RoundTrip(t);
  EXPECT_EQ(tc["type"], "hot");
  EXPECT_EQ(tc["tickerId"], "5");  // ints as "%d" text
  const Ticker t2 = Ticker::decode(tc);
  EXPECT_EQ(t2.m_Type, "hot");
  EXPECT_EQ(t2.m_iTickerId, 5);
  EXPECT_EQ(t2.m_Message, "msg");
  // The URL was never set, and it comes back as absent, not as empty text.
  EXPECT_FALSE(t2.m_URL);

  GameInfo g;
  g.m_sellId = 1001;
  g.m_frimboVXGId = 5;
  g.m_productId = 2002;
  g.m_title = "Zibs";
  g.m_bundleId = "b";
  g.m_isChallengeable = true;
  const json gc = RoundTrip(g);
  // GameInfo stores its numbers as integers, whereas NewsFeed_Content below stores m_productId and
  // m_sellId as text. The kind belongs to the record, not to the key name, so changing either one
  // breaks reading.
  EXPECT_TRUE(gc["m_sellId"].is_number_integer());
  EXPECT_TRUE(gc["m_productId"].is_number_integer());
  EXPECT_TRUE(gc["m_isChallengeable"].is_boolean());
  const GameInfo g2 = GameInfo::decode(gc);
  EXPECT_EQ(g2.m_sellId, 1001);
  EXPECT_EQ(g2.m_frimboVXGId, 5);
  EXPECT_TRUE(g2.m_isChallengeable);
  EXPECT_EQ(g2.description(), "GameInfo sellId(1001) bundleId(b) title(Zibs)");

  NewsFeed_Content c;
  c.m_newsFeedId = "501";
  c.m_productId = 3;
  c.m_sellId = 4;
  c.m_owner = "77";
  c.m_createdDate = 1400000000;
  c.m_challengeable = true;
  c.m_actionLinks = std::vector<NewsFeed_ActionLink>{{1, std::string("play"), std::string("qz1001://play")}};
  const json cc = RoundTrip(c);
  EXPECT_EQ(cc["m_productId"], "3");
  EXPECT_EQ(cc["m_sellId"], "4");
  EXPECT_TRUE(cc["m_challengeable"].is_boolean());
  const NewsFeed_Content c2 = NewsFeed_Content::decode(cc);
  // The text "3" is turned back into the number 3 on decoding.
  EXPECT_EQ(c2.m_productId, 3);
  EXPECT_EQ(c2.m_createdDate, 1400000000.0);
  ASSERT_TRUE(c2.m_actionLinks);
  ASSERT_EQ(c2.m_actionLinks->size(), 1u);
  EXPECT_EQ((*c2.m_actionLinks)[0].m_link, "qz1001://play");
  // 1400000000 counts seconds from 1970 in UTC, which gives 2014-05-13 16:53:20. Fields that were
  // never set print as (null).
  EXPECT_EQ(c2.description(),
            "newsFeedId(501) productId(3) sellId(4) createdDate(2014-05-13 16:53:20 +0000) owner(77) "
            "display((null)) "
            "cat((null)) msg((null))");

  Banner b;
  b.m_iBannerId = 9;
  // The explicit length of 3 is needed: the first byte is zero, and without a length the string
  // would end there and be empty. The 0xFF byte also shows that image data passes through as raw
  // bytes, not as UTF-8 text.
  b.m_ImgData = std::string("\x00\x01\xFF", 3);
  EXPECT_EQ(Banner::decode(RoundTrip(b)).m_ImgData, b.m_ImgData);

  LogoMessage l;
  l.m_messageType = "halvex_logo_dynamic";
  l.m_requiredLoginStatusToView = 2;
  EXPECT_EQ(LogoMessage::decode(RoundTrip(l)).m_requiredLoginStatusToView, 2);
  RegistrationMessage r;
  r.m_type = 5;
  r.m_URL = "u";
  EXPECT_EQ(RegistrationMessage::decode(RoundTrip(r)).m_type, 5);
  OptionalRegistrationField f;
  f.m_screenType = 3;
  f.m_label = "City";
  EXPECT_EQ(OptionalRegistrationField::decode(RoundTrip(f)).m_screenType, 3);
  NewsFeed feed;
  // Nested records go through the same archive; two equal entries stay two, as nothing merges
  // duplicates.
  feed.m_newsFeed = {c, c};
  EXPECT_EQ(NewsFeed::decode(RoundTrip(feed)).m_newsFeed.size(), 2u);
}

TEST(ServiceRecords, MissingOrWronglyTypedKeysReadAsAbsentAndSubclassesCopyAsTheBase) {
  // No "m_actionLinks" gives no list at all; wrong kinds read as null, 0 or false.
  const json odd = {{"$class", "NewsFeed_Content"}, {"m_productId", json::array()}, {"m_title", 5},
                    {"m_createdDate", "yesterday"}, {"m_challengeable", "yes"},     {"m_sellId", "12abc"}};
  const NewsFeed_Content c = NewsFeed_Content::decode(odd);
  EXPECT_FALSE(c.m_actionLinks);
  EXPECT_EQ(c.m_productId, 0);
  EXPECT_EQ(c.m_sellId, 12);
  EXPECT_FALSE(c.m_title);
  EXPECT_FALSE(c.m_createdDate);
  EXPECT_FALSE(c.m_challengeable);
  // The text "7" gives 0 here because GameInfo expects an integer and does not parse text, unlike
  // m_sellId of NewsFeed_Content above.
  EXPECT_EQ(GameInfo::decode(json{{"m_sellId", "7"}, {"m_isChallengeable", json::object()}}).m_sellId, 0);
  // Even an archive whose root is an array is accepted and gives a record with default values.
  EXPECT_EQ(Banner::decode(json::array()).m_iBannerId, 0);
  // Unreadable bytes give a null JSON value instead of an exception.
  EXPECT_TRUE(UnarchiveRecordData("not an archive").is_null());

  QZMTX_Banner sub;
  sub.m_Title = "t";
  const json coded = UnarchiveRecordData(ArchiveRecord(sub));
  EXPECT_EQ(coded["$class"], "QZMTX_Banner");
  // The decoder restores the subclass named under "$class", while copy() returns a plain Banner by
  // value with the fields carried over.
  const auto decoded = DecodeBannerArchive(coded);
  EXPECT_STREQ(decoded->className(), "QZMTX_Banner");
  const Banner plain = decoded->copy();
  EXPECT_STREQ(plain.className(), "Banner");
  EXPECT_EQ(plain.m_Title, "t");
  EXPECT_STREQ(DecodeTickerArchive(QZMTX_Ticker().encode())->className(), "QZMTX_Ticker");
}

// Builds a message whose title is "T" plus the id, which the copy test relies on. A null url
// leaves the field unset, and sub selects the subclass behind the same base pointer, so
// className() is the way to tell them apart.
std::shared_ptr<IAMessage> Message(int id, const char* url, bool sub = false) {
  std::shared_ptr<IAMessage> m = sub ? std::make_shared<QZMTX_Message>() : std::make_shared<IAMessage>();
  m->messageId = id;
  m->title = "T" + std::to_string(id);
  m->message = "text";
  if (url) m->url = url;
  m->but1 = "No";
  m->but2 = "Yes";
  return m;
}

TEST(UserRecord, RoundTripKeepsTheRecordButNotTheHardwareIdOrThePassword) {
  QZMTX_UserInfo u;
  u.m_QZUID = "555";
  u.m_iHWID = 77;
  u.m_iAppProdId = 2002;
  u.m_iAppSellId = 1001;
  u.m_iVXGId = 12;
  u.m_LangCode = "nl";
  // A distinctive text, so that searching the archive for it cannot match anything else.
  u.m_Password = "hunter2-secret";
  u.m_bMarketOpt = true;
  u.m_bUserRegistered = true;
  u.m_bAppLoggingDisabled = true;
  u.m_ItemsLastUpdatedTime = 1400000000.5;
  u.m_TrackingData = {{"10000-1-1", {{"type", 10000}}}};
  u.m_EventsCounter = {{"10000", "3"}};
  u.m_DisabledEvents = {30019};
  // One message of the subclass with a url and one base message without: the pair covers both the
  // class change and the absent field after decoding.
  u.m_Messages = {Message(1, "http://127.0.0.1/a", true), Message(2, nullptr)};
  u.m_ExcludedMessageIds = {"9"};
  u.m_Country = "FR";
  u.m_AgeGateDateOfBirthYearMonth = "2000-01";

  // The raw bytes are searched, not the decoded JSON, so the password would be found under
  // whatever key it was written.
  const std::string bytes = host::archiveData(u.className(), u.encode());
  EXPECT_EQ(bytes.find("passcode"), std::string::npos);
  EXPECT_EQ(bytes.find("hunter2-secret"), std::string::npos);
  const json coded = UnarchiveRecordData(bytes);
  EXPECT_EQ(coded["$class"], "QZMTX_UserInfo");
  EXPECT_EQ(coded["hwid"], "77");  // written, never read back
  // Flags of this record are stored as text, true being "1", unlike the JSON booleans of GameInfo.
  EXPECT_EQ(coded["marketOpt"], "1");

  // The archive names QZMTX_UserInfo, but this decoder builds the base class regardless. The
  // messages inside follow the same rule: the first went in as QZMTX_Message and comes out as
  // IAMessage.
  const auto back = CoreUserInfo::decode(coded);
  EXPECT_STREQ(back->className(), "CoreUserInfo");
  EXPECT_EQ(back->m_iHWID, 0);
  EXPECT_EQ(back->m_QZUID, "555");
  EXPECT_EQ(back->m_iAppSellId, 1001);
  EXPECT_EQ(back->m_iVXGId, 12);
  EXPECT_TRUE(back->m_bMarketOpt);
  EXPECT_TRUE(back->m_bUserRegistered);
  EXPECT_TRUE(back->m_bAppLoggingDisabled);
  EXPECT_FALSE(back->m_bUserLoggingDisabled);
  // The half second must survive, so the time may not be cut to whole seconds on the way.
  EXPECT_DOUBLE_EQ(back->m_ItemsLastUpdatedTime, 1400000000.5);
  EXPECT_EQ(back->m_TrackingData, u.m_TrackingData);
  EXPECT_EQ(back->m_EventsCounter, u.m_EventsCounter);
  EXPECT_EQ(back->m_DisabledEvents, u.m_DisabledEvents);
  EXPECT_EQ(back->m_ExcludedMessageIds, u.m_ExcludedMessageIds);
  EXPECT_EQ(back->m_AgeGateDateOfBirthYearMonth, "2000-01");
  EXPECT_FALSE(back->m_Password);
  ASSERT_EQ(back->m_Messages.size(), 2u);
  EXPECT_STREQ(back->m_Messages[0]->className(), "IAMessage");
  EXPECT_EQ(back->m_Messages[0]->url, "http://127.0.0.1/a");
  EXPECT_EQ(back->m_Messages[1]->idText(), "2");
  EXPECT_FALSE(back->m_Messages[1]->url);

  // An old archive that holds a password: it is read, but never written again.
  json old = coded;
  old["passcode"] = "old-secret";
  const auto loaded = CoreUserInfo::decode(old);
  EXPECT_EQ(loaded->m_Password, "old-secret");
  EXPECT_EQ(host::archiveData("CoreUserInfo", loaded->encode()).find("old-secret"), std::string::npos);

  // Wrong kinds under the keys read as absent.
  const auto odd = CoreUserInfo::decode({{"qzuid", 5},
                                         {"messages", "x"},
                                         {"excludedMessages", {json::object(), "3"}},
                                         {"registered", json::array()}});
  // The number 5 is not converted to text; the id is left unset.
  EXPECT_FALSE(odd->m_QZUID);
  EXPECT_TRUE(odd->m_Messages.empty());
  // A list is filtered element by element: the object is dropped and "3" is kept, so one bad entry
  // does not cost the others.
  EXPECT_EQ(odd->m_ExcludedMessageIds, std::vector<std::string>{"3"});
  EXPECT_FALSE(odd->m_bUserRegistered);
}

// After copying, every container of the copy is changed and the source must stay as it was.
TEST(UserRecord, ACopySharesNoContainerAndIsAlwaysTheBaseClass) {
  auto u = std::make_shared<QZMTX_UserInfo>();
  u->m_Messages = {Message(1, nullptr, true)};
  u->m_ExcludedMessageIds = {"4"};
  u->m_TrackingData = {{"k", "v"}};
  auto c = u->copy();
  EXPECT_STREQ(c->className(), "CoreUserInfo");
  ASSERT_EQ(c->m_Messages.size(), 1u);
  // The messages are held by shared pointers, so copying the vector alone would leave both records
  // pointing at the same objects. Different addresses show that each message was cloned; the title
  // change below would otherwise appear in the source as well.
  EXPECT_NE(c->m_Messages[0].get(), u->m_Messages[0].get());
  EXPECT_STREQ(c->m_Messages[0]->className(), "IAMessage");
  c->m_Messages.push_back(Message(2, nullptr));
  c->m_Messages[0]->title = "changed";
  c->m_ExcludedMessageIds.push_back("5");
  c->m_TrackingData["k2"] = "v2";
  EXPECT_EQ(u->m_Messages.size(), 1u);
  EXPECT_EQ(u->m_Messages[0]->title, "T1");
  EXPECT_EQ(u->m_ExcludedMessageIds.size(), 1u);
  EXPECT_EQ(u->m_TrackingData.size(), 1u);
}

// An id is refused if it is in the excluded list or already held, so m_Messages keeps at most one
// message per id added this way.
TEST(UserRecord, AddMessageIgnoresExcludedAndListedIds) {
  CoreUserInfo u;
  u.m_ExcludedMessageIds = {"3"};
  u.addMessage(Message(3, nullptr));
  EXPECT_TRUE(u.m_Messages.empty());
  u.addMessage(Message(4, nullptr));
  // Same id as the line before but with a url: it is dropped and does not update the held message,
  // which is why the first entry still has no url below.
  u.addMessage(Message(4, "http://127.0.0.1/x"));
  u.addMessage(Message(5, nullptr));
  ASSERT_EQ(u.m_Messages.size(), 2u);
  EXPECT_FALSE(u.m_Messages[0]->url);
  EXPECT_EQ(u.m_Messages[1]->idText(), "5");
}

}  // namespace
