#pragma once
// The social requests the core builds itself (each queues one request state and returns
// its id; the answer comes as that state's events), the Facebook login, the more-games
// gallery entry and the links that open the maker's other games.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "online/social/IdentityUserProfile.h"

using DirectText = std::optional<std::string>;

int IsUidAnon(const DirectText& userId);
int GetIPLocation();
// 65 when the session knows the achievement types, else 67 (which asks for them first).
int GetFriendAchievementsPrivate(const DirectText& userId);
// One sell id: state 45 with it; any other count: 46 with a JSON body.
int GetGameInfoPrivate(const std::vector<std::string>& sellIds);
// Comma-separated lists; empty parts before the first value are dropped.
int GetRegistrationMessages(const DirectText& messageTypes);
int GetOptionalRegistrationFields(const DirectText& screenTypes);
int GetHalvexDisabledMessagePrivate();
int GetLogoMessagesPrivate(const DirectText& messageType);
int GetTorrikIdsPrivate(const std::vector<std::string>& userIds);
int TorrikGetUser(const DirectText& application, const DirectText& applicationUserId);
int TorrikPostUser(const DirectText& application, const DirectText& applicationUserId,
                   const DirectText& authMethod, const DirectText& authParams);
int TorrikGetToken(const DirectText& userId, const DirectText& torrikUserId, const DirectText& authMethod,
                   const DirectText& authParams);
int IsAppUserPrivate(const std::vector<std::string>& userIds);
int GetUserProfilePrivate(const DirectText& accountId);
// Sends the profile's changes and updates the cached record of the current user at once.
int ChangeUserProfile(const IdentityUserProfile& profile);
int GetPostStoryPrivacySettings();
// Category label to on/off.
int ChangePostStoryPrivacySettings(const nlohmann::json& settings);
int GetZentariIdsPrivate(const std::vector<std::string>& accountIds);
int SetOwnedGamePrivate();
int InviteFacebookFriend(const DirectText& friendId, const DirectText& templateTypeCode,
                         const nlohmann::json& overrideValues);
// Without a target: event 90 on the next pass, the id freed once it is delivered.
int SendPushNotification(const DirectText& targetUserId, const DirectText& templateCode,
                         const nlohmann::json& overrideValues, const nlohmann::json& customParams);

// Starts a Facebook login under the id returned; before the director has given the
// Facebook application id, the login waits for the director's reply.
int FacebookLogin();
// The session's Facebook login is valid; false without a session.
bool IsFacebookConnected();

// Opens the more-games gallery; it reports leaving as event 34 under the id returned.
int ShowMoreGames(const DirectText& context);

bool IsCurrentGame(int sellId, int productId);
// Whether the system can open the game's link (by sell id, else by product id); false
// for an id below 1 without asking.
bool CanOpenGame(int sellId, int productId);
// The query every launch link carries: this game's product id and the source text.
std::string GameLaunchQuery(const std::string& sourceUI);
// A negative id stands for this game's. A null extra query is left out.
bool LaunchGameFromFeed(int sellId, int productId, const DirectText& sourceUI, const DirectText& extraQuery);
// For this game the game listener hears 142 at once and nothing is opened; a game that
// cannot be opened is reported as 143.
bool InitiateChallenge(const DirectText& initiatorUserId, const DirectText& targetUserId, int sellId,
                       int productId, const DirectText& sourceUI);
// The challenge query is the caller's and goes as given; 144 / 145.
bool AcceptChallenge(const DirectText& challengeQuery, int sellId, int productId, const DirectText& sourceUI);
